// A machine file of the machine as a run left it (--save), written through
// toml++'s formatter: a second run starts from it as a second run on the
// same PC without a restart would.
#include <filesystem>
#include <sstream>

#include "sim/toml_library.h"

#include "sim/hex.h"
#include "sim/machine_schema.h"
#include "sim/printable_text.h"
#include "sim/sim.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// Inserts an integer that the machine file shows in hexadecimal.
void InsertHex(toml::table& t, std::string_view key, int64_t value)
{
    t.insert(key, value);
    t.get(key)->as_integer()->flags(toml::value_flags::format_as_hexadecimal);
}

toml::array HexArray(const std::vector<int64_t>& values)
{
    toml::array a;
    for (int64_t v : values)
        a.push_back(v);
    for (toml::node& n : a)
        n.as_integer()->flags(toml::value_flags::format_as_hexadecimal);
    return a;
}

// Inserts an integer shown as `key` says.
void InsertInt(toml::table& t, const MachineKey& key, int64_t value)
{
    if (key.hex)
        InsertHex(t, key.name, value);
    else
        t.insert(key.name, value);
}

// Offsets that the named fields of a [[function]] cover.
bool NamedFieldByte(int offset)
{
    for (const MachineKey& k : kMachineKeys)
        if (k.table == KeyTable::kFunction && offset >= k.offset && offset < k.offset + k.width)
            return true;
    return false;
}

// The configuration space as the `config` key's hex dump lines.
std::string ConfigDump(const PciFunction& f)
{
    constexpr int kRow = 16;  // bytes per line, as lspci prints them
    std::string text;
    for (int row = 0; row < PCI_CONFIG_SIZE; row += kRow) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02x:", row);
        text += buf;
        for (int i = 0; i < kRow; ++i) {
            std::snprintf(buf, sizeof buf, " %02x", f.config[row + i]);
            text += buf;
        }
        text += "\n";
    }
    return text;
}

// The dump path as seen from the folder of the saved file.
std::string DumpPathFrom(const PciBios& b, const std::string& save_path)
{
    if (fs::path(b.dump).is_absolute())
        return b.dump;
    std::error_code ec;
    fs::path dump = fs::absolute(b.dump_path, ec);
    fs::path dir = fs::absolute(fs::path(save_path), ec).parent_path();
    fs::path canonical_dir = fs::weakly_canonical(dir, ec);
    fs::path rel = fs::weakly_canonical(dump, ec).lexically_relative(canonical_dir);
    // A path that climbs all the way to the root says no more than the
    // absolute one.
    size_t depth = 0, climbs = 0;
    for (const fs::path& part : canonical_dir.relative_path())
        depth += !part.empty();
    for (const fs::path& part : rel) {
        if (part != "..")
            break;
        ++climbs;
    }
    if (rel.empty() || climbs >= depth)
        return dump.lexically_normal().string();
    return rel.generic_string();
}

toml::table PciBiosTable(const PciBios& b, const std::string& save_path)
{
    toml::table t;
    for (const MachineKey& k : kMachineKeys) {
        if (auto* flag = std::get_if<bool PciBios::*>(&k.bios_field))
            t.insert(k.name, b.*(*flag));
        else if (auto* byte = std::get_if<uint8_t PciBios::*>(&k.bios_field))
            InsertInt(t, k, b.*(*byte));
        else if (auto* word = std::get_if<uint16_t PciBios::*>(&k.bios_field))
            InsertInt(t, k, b.*(*word));
    }
    toml::array fail_calls;
    if (b.fail_read_byte)
        fail_calls.push_back("read_byte");
    if (b.fail_write_byte)
        fail_calls.push_back("write_byte");
    if (!fail_calls.empty())
        t.insert("fail_calls", std::move(fail_calls));
    if (b.junk_registers)
        t.insert("junk_registers", true);
    if (!b.dump.empty())
        t.insert("dump", DumpPathFrom(b, save_path));
    return t;
}

toml::table BdaTable(const Machine& m)
{
    toml::table t;
    for (const MachineKey& k : kMachineKeys) {
        if (k.table != KeyTable::kBda)
            continue;
        std::vector<int64_t> words;
        for (int i = 0; i < k.width; ++i)
            words.push_back(m.BdaWord(static_cast<uint16_t>(k.offset + 2 * i)));
        t.insert(k.name, HexArray(words));
    }
    return t;
}

toml::table PortTable(const Port& p)
{
    toml::table t;
    t.insert("bar", p.bar);
    InsertHex(t, "offset", p.offset);
    t.insert("kind", PortKindName(p.Kind()));
    if (const UartModel* u = p.As<UartModel>()) {
        t.insert("plug", u->loopback ? "loopback" : "none");
        for (const UartFault& f : kUartFaults)
            if (u->*f.flag)
                t.insert(f.name, true);
    } else if (const ParallelModel* l = p.As<ParallelModel>()) {
        t.insert("plug", l->loopback ? "loopback" : "none");
        InsertHex(t, "idle_status", l->idle_status);
    } else if (const EcpModel* e = p.As<EcpModel>()) {
        InsertHex(t, "ecr", e->ecr);
    }
    return t;
}

// `with_config`: the whole configuration space goes along as `config`.
toml::table FunctionTable(const PciFunction& f, bool with_config)
{
    toml::table t;
    t.insert("address", f.Address());
    for (const MachineKey& k : kMachineKeys)
        if (IsConfigField(k))
            InsertInt(t, k, k.width == 2 ? f.Word(k.offset) : f.config[k.offset]);
    std::vector<int64_t> bars;
    for (int i = 0; i < PCI_BAR_COUNT; ++i)
        bars.push_back(f.Bar(i));
    t.insert("bars", HexArray(bars));

    bool other_bytes = false;
    for (int i = 0; i < PCI_CONFIG_SIZE; ++i)
        if (!NamedFieldByte(i) && f.config[i] != 0)
            other_bytes = true;
    if (with_config || other_bytes)
        t.insert("config", ConfigDump(f));
    if (f.fail_offsets.any()) {
        std::vector<int64_t> offsets;
        for (int i = 0; i < PCI_CONFIG_SIZE; ++i)
            if (f.fail_offsets.test(static_cast<size_t>(i)))
                offsets.push_back(i);
        t.insert("fail_offsets", HexArray(offsets));
    }
    t.insert("bar_writes", f.ignore_bar_writes ? "ignore" : "accept");
    if (f.bar_sizes != decltype(f.bar_sizes){}) {
        toml::array sizes;
        for (uint16_t size : f.bar_sizes)
            sizes.push_back(int64_t{size});
        t.insert("bar_sizes", std::move(sizes));
    }
    if (!f.ports.empty()) {
        toml::array ports;
        for (const Port& p : f.ports)
            ports.push_back(PortTable(p));
        t.insert("port", std::move(ports));
    }
    return t;
}

}  // namespace

std::string SavedMachineProblem(const Machine& m, const std::string& save_path)
{
    if (!m.pci_bios || m.pci_bios->dump.empty())
        return "";
    const std::string dump = DumpPathFrom(*m.pci_bios, save_path);
    if (IsUtf8(dump))
        return "";
    return "the dump path '" + PrintableText(dump) +
           "' is not UTF-8, and a machine file holds UTF-8 text only";
}

std::string SavedMachineToml(const Machine& m, const std::string& save_path)
{
    toml::table root;
    if (!m.description.empty())
        root.insert("description", m.description);
    if (m.pci_bios)
        root.insert("pci_bios", PciBiosTable(*m.pci_bios, save_path));
    root.insert("bda", BdaTable(m));

    // The [[function]] entries, then what the run wrote to dump functions
    // and the port hardware given to them, as entries that replace them.
    toml::array functions;
    for (const PciFunction& f : m.functions)
        functions.push_back(FunctionTable(f, f.had_config));
    for (const PciFunction* f : m.DumpFunctionsToKeep())
        functions.push_back(FunctionTable(*f, true));
    if (!functions.empty())
        root.insert("function", std::move(functions));

    std::ostringstream out;
    // The path as one printable line: a comment ends at a line end and
    // holds UTF-8 only.
    out << "# The machine of " << PrintableText(m.path) << " as a tarvokin-sim run left it.\n\n";
    out << toml::toml_formatter(root, toml::toml_formatter::default_flags &
                                          ~toml::format_flags::indentation)
        << "\n";
    return out.str();
}

}  // namespace sim
