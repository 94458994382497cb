// Machine file loader: TOML through toml++, every key checked against the
// format, every problem reported with the line it is on.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "sim/toml_library.h"

#include "sim/hex.h"
#include "sim/input_file.h"
#include "sim/machine_schema.h"
#include "sim/printable_text.h"
#include "sim/toml_prescan.h"
#include "sim/sim.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// toml++ source positions are 1-based; Load treats a line of 0 as none known.
int LineOf(const toml::node& n)
{
    return static_cast<int>(n.source().begin.line);
}
int LineOf(const toml::key& k)
{
    return static_cast<int>(k.source().begin.line);
}

// The number of the text's last line (1 for an empty text).
int LastLine(const std::string& text)
{
    // Example: "a\nb\n" has two line ends and ends with one, so 2; "a\nb" gives 1 + 1 = 2; ""
    // gives 1.
    const auto line_ends = std::count(text.begin(), text.end(), '\n');
    const bool ends_with_line_end = !text.empty() && text.back() == '\n';
    return static_cast<int>(line_ends) + (ends_with_line_end ? 0 : 1);
}

// Callers check isxdigit first; a to f in either case give 10 to 15.
unsigned HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// Most parts of one dotted key or table header. A machine file needs two
// ([[function.port]]); many thousand exhaust the parser's stack, so a file
// nesting deeper than this is refused before it is parsed.
constexpr int kMaxKeyParts = 64;

// An I/O BAR decodes a power of two from 4 to 256 bytes.
constexpr int64_t kMinIoBarSize = 4;
// Int refuses sizes above this as out of range before the power-of-two test runs.
constexpr int64_t kMaxIoBarSize = 256;

// Load prescans and parses the text, then LoadPciBios, LoadBda and LoadFunction (with LoadPort and
// LoadConfigDump) fill one Machine; path_ is the only state, and every failure throws MachineError
// with it and a line.
class Loader {
public:
    explicit Loader(std::string path) : path_(std::move(path)) {}

    Machine Load(const std::string& text);

private:
    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw MachineError(path_, line, message);
    }

    // Only names are checked here; the value of each allowed key is checked by the code that reads
    // it.
    void CheckKeys(const toml::table& t, KeyTable table, const std::string& where) const
    {
        const std::vector<std::string_view> allowed = KeyNames(table);
        for (auto&& [k, v] : t) {
            (void)v;
            if (std::find(allowed.begin(), allowed.end(), k.str()) == allowed.end())
                Fail(LineOf(k), "unknown key " + Quoted(std::string(k.str())) + " in " + where);
        }
    }

    // is_integer refuses floats and other types. hex_range picks how the bounds print: Word
    // reports 70000 as out of range 0x0..0xFFFF, Byte reports 300 as out of range 0..255.
    int64_t Int(const toml::node& n, std::string_view key, int64_t lo, int64_t hi,
                bool hex_range) const
    {
        auto v = n.value_exact<int64_t>();
        if (!n.is_integer() || !v)
            Fail(LineOf(n), std::string(key) + " must be an integer");
        if (*v < lo || *v > hi) {
            std::string range =
                hex_range ? Hex(static_cast<uint64_t>(lo)) + ".." + Hex(static_cast<uint64_t>(hi))
                          : std::to_string(lo) + ".." + std::to_string(hi);
            Fail(LineOf(n),
                 std::string(key) + " " + std::to_string(*v) + " is out of range " + range);
        }
        return *v;
    }
    uint8_t Byte(const toml::node& n, std::string_view key) const
    {
        return static_cast<uint8_t>(Int(n, key, 0, 0xFF, false));
    }
    uint16_t Word(const toml::node& n, std::string_view key) const
    {
        return static_cast<uint16_t>(Int(n, key, 0, 0xFFFF, true));
    }
    bool Bool(const toml::node& n, std::string_view key) const
    {
        if (!n.is_boolean())
            Fail(LineOf(n), std::string(key) + " must be true or false");
        return *n.value<bool>();
    }
    std::string String(const toml::node& n, std::string_view key) const
    {
        if (!n.is_string())
            Fail(LineOf(n), std::string(key) + " must be a string");
        return *n.value<std::string>();
    }
    const toml::array& Array(const toml::node& n, std::string_view key) const
    {
        if (!n.is_array())
            Fail(LineOf(n), std::string(key) + " must be an array");
        return *n.as_array();
    }
    const toml::table& Table(const toml::node& n, std::string_view key) const
    {
        // For pci_bios the message reads "pci_bios must be a table ([pci_bios])".
        if (!n.is_table())
            Fail(LineOf(n), std::string(key) + " must be a table ([" + std::string(key) + "])");
        return *n.as_table();
    }
    // [[name]]: an array of tables.
    const toml::array& TableArray(const toml::node& n, std::string_view name) const
    {
        if (!n.is_array_of_tables())
            Fail(LineOf(n),
                 std::string(name) + " must be written as [[" + std::string(name) + "]] tables");
        return *n.as_array();
    }

    void LoadPciBios(const toml::table& t, Machine& m) const;
    void LoadBda(const toml::table& t, Machine& m) const;
    PciFunction LoadFunction(const toml::table& t) const;
    Port LoadPort(const toml::table& t) const;
    void LoadConfigDump(const toml::node& n, PciFunction& f) const;

    std::string path_;
};

// Plain keys come from the kMachineKeys table: the pointer-to-member type held in bios_field picks
// the parser, bool through Bool, uint8_t through Byte, uint16_t through Word.
void Loader::LoadPciBios(const toml::table& t, Machine& m) const
{
    CheckKeys(t, KeyTable::kPciBios, "[pci_bios]");
    PciBios b;
    for (const MachineKey& k : kMachineKeys) {
        const toml::node* n = k.table == KeyTable::kPciBios ? t.get(k.name) : nullptr;
        if (!n)
            continue;
        if (auto* flag = std::get_if<bool PciBios::*>(&k.bios_field))
            b.*(*flag) = Bool(*n, k.name);
        else if (auto* byte = std::get_if<uint8_t PciBios::*>(&k.bios_field))
            b.*(*byte) = Byte(*n, k.name);
        else if (auto* word = std::get_if<uint16_t PciBios::*>(&k.bios_field))
            b.*(*word) = Word(*n, k.name);
    }
    // Each entry sets one flag; a repeated entry is harmless and an empty array leaves both false.
    if (auto* n = t.get("fail_calls")) {
        for (const toml::node& c : Array(*n, "fail_calls")) {
            const std::string call = String(c, "fail_calls entry");
            if (call == "read_byte") {
                b.fail_read_byte = true;
            } else if (call == "write_byte") {
                b.fail_write_byte = true;
            } else {
                Fail(LineOf(c),
                     "unknown fail_calls entry " + Quoted(call) + " (read_byte or write_byte)");
            }
        }
    }
    if (auto* n = t.get("junk_registers"))
        b.junk_registers = Bool(*n, "junk_registers");
    if (auto* n = t.get("dump")) {
        b.dump = String(*n, "dump");
        if (b.dump.empty())
            Fail(LineOf(*n), "dump must name a file");
        // A relative dump path is taken from the machine file's directory: "pcs/a.toml" naming
        // "d.txt" looks for "pcs/d.txt". lexically_normal folds "." and ".." textually, without
        // touching the file system.
        fs::path p(b.dump);
        if (p.is_relative())
            p = fs::path(path_).parent_path() / p;
        b.dump_path = p.lexically_normal().string();
        const std::string problem = InputFileProblem(b.dump_path);
        // A missing file gets its own message showing the path looked for; any other problem, such
        // as a directory, is reported as it is.
        if (problem == kNoSuchFile)
            Fail(LineOf(*n),
                 "dump file '" + b.dump + "' not found (looked for " + b.dump_path + ")");
        if (!problem.empty())
            Fail(LineOf(*n), "dump file '" + b.dump + "' (" + b.dump_path + "): " + problem);
        try {
            // Every failure inside the dump is reported at the machine file's dump line, with the
            // dump's own line added when it has one (e.line > 0).
            m.dump_functions = ReadPciDump(b.dump_path);
        } catch (const DumpError& e) {
            const std::string where = e.line > 0 ? " line " + std::to_string(e.line) : "";
            Fail(LineOf(*n), "dump file '" + b.dump + "'" + where + ": " + e.message);
        }
    }
    m.pci_bios = b;
}

void Loader::LoadBda(const toml::table& t, Machine& m) const
{
    CheckKeys(t, KeyTable::kBda, "[bda]");
    for (const MachineKey& k : kMachineKeys) {
        const toml::node* n = k.table == KeyTable::kBda ? t.get(k.name) : nullptr;
        if (!n)
            continue;
        const toml::array& a = Array(*n, k.name);
        // width here is the number of table slots; entry i is the word at offset + 2 * i, and
        // slots past the array keep what the machine already holds.
        if (static_cast<int>(a.size()) > k.width)
            Fail(LineOf(*n), std::string(k.name) + " has " + std::to_string(a.size()) +
                                 " entries, at most " + std::to_string(k.width));
        for (size_t i = 0; i < a.size(); ++i)
            m.SetBdaWord(static_cast<uint16_t>(k.offset + 2 * i), Word(a[i], k.name));
    }
}

void Loader::LoadConfigDump(const toml::node& n, PciFunction& f) const
{
    // Each row sets bytes from its own offset on, one after another, so rows may skip or overlap
    // and a later byte replaces an earlier one. Every error points at the config key's line and
    // names the row, blank rows counted.
    std::string text = String(n, "config");
    std::istringstream in(text);
    std::string row;
    int row_number = 0;
    while (std::getline(in, row)) {
        ++row_number;
        auto bad = [&](const std::string& what) {
            Fail(LineOf(n), "config row " + std::to_string(row_number) + ": " + what);
        };
        size_t i = 0;
        while (i < row.size() && std::isspace(static_cast<unsigned char>(row[i])))
            ++i;
        if (i == row.size())
            continue;
        size_t colon = row.find(':', i);
        if (colon == std::string::npos || colon == i)
            bad("expected 'OFFSET: hh hh ...'");
        unsigned offset = 0;
        for (size_t k = i; k < colon; ++k) {
            if (!std::isxdigit(static_cast<unsigned char>(row[k])))
                bad("offset " + Quoted(row.substr(i, colon - i)) + " is not hexadecimal");
            offset = offset * 16 + HexDigit(row[k]);
            // Checked after each digit, so a long offset is refused before the unsigned value
            // could overflow.
            if (offset >= PCI_CONFIG_SIZE)
                bad("offset beyond 0xFF");
        }
        std::istringstream bytes(row.substr(colon + 1));
        std::string token;
        while (bytes >> token) {
            if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
                !std::isxdigit(static_cast<unsigned char>(token[1])))
                bad(Quoted(token) + " is not a two-digit hex byte");
            // A row may not carry bytes past the last config offset, wherever it began.
            if (offset >= PCI_CONFIG_SIZE)
                bad("bytes run beyond offset 0xFF");
            f.config[offset++] = static_cast<uint8_t>(HexDigit(token[0]) * 16 + HexDigit(token[1]));
        }
    }
    // Set even when the text holds no bytes, which leaves every byte as the function started.
    f.had_config = true;
}

Port Loader::LoadPort(const toml::table& t) const
{
    Port p;
    // The table's header line is used for errors about keys that are missing.
    p.line = LineOf(t);
    CheckKeys(t, KeyTable::kPort, "[[function.port]]");
    const toml::node* kind = t.get("kind");
    if (!kind)
        Fail(p.line, "port without kind (uart, parallel or ecp)");
    std::string k = String(*kind, "kind");
    if (k == "uart") {
        p.model = UartModel{};
    } else if (k == "parallel") {
        p.model = ParallelModel{};
    } else if (k == "ecp") {
        p.model = EcpModel{};
    } else {
        Fail(LineOf(*kind), "unknown kind " + Quoted(k) + " (uart, parallel or ecp)");
    }
    const toml::node* bar = t.get("bar");
    if (!bar)
        Fail(p.line, "port without bar");
    // bar must name one of the PCI_BAR_COUNT BARs; offset, when given, is any 16-bit value.
    p.bar = static_cast<int>(Int(*bar, "bar", 0, PCI_BAR_COUNT - 1, false));
    if (auto* n = t.get("offset"))
        p.offset = Word(*n, "offset");

    if (auto* n = t.get("plug")) {
        // The kind is checked before the value, so an ecp port is refused even with a valid plug.
        // As gives null for the other model, so only the matching one is set, and "none" sets
        // loopback false.
        if (p.Kind() == PortKind::kEcp)
            Fail(LineOf(*n), "plug is not for ecp ports");
        std::string plug = String(*n, "plug");
        if (plug != "loopback" && plug != "none")
            Fail(LineOf(*n), "unknown plug " + Quoted(plug) + " (loopback or none)");
        const bool loopback = plug == "loopback";
        if (UartModel* u = p.As<UartModel>())
            u->loopback = loopback;
        if (ParallelModel* l = p.As<ParallelModel>())
            l->loopback = loopback;
    }
    // Each kUartFaults entry names a bool member of UartModel; any of them on a port of another
    // kind fails with that kind named.
    for (const UartFault& f : kUartFaults) {
        const toml::node* n = t.get(f.name);
        if (!n)
            continue;
        UartModel* u = p.As<UartModel>();
        if (!u)
            Fail(LineOf(*n), std::string(f.name) + " is only for uart ports, not " + k);
        u->*f.flag = Bool(*n, f.name);
    }
    if (auto* n = t.get("idle_status")) {
        ParallelModel* l = p.As<ParallelModel>();
        if (!l)
            Fail(LineOf(*n), "idle_status is only for parallel ports, not " + k);
        l->idle_status = Byte(*n, "idle_status");
    }
    if (auto* n = t.get("ecr")) {
        EcpModel* e = p.As<EcpModel>();
        if (!e)
            Fail(LineOf(*n), "ecr is only for ecp ports, not " + k);
        e->ecr = Byte(*n, "ecr");
    }
    return p;
}

PciFunction Loader::LoadFunction(const toml::table& t) const
{
    PciFunction f;
    f.line = LineOf(t);
    CheckKeys(t, KeyTable::kFunction, "[[function]]");

    const toml::node* address = t.get("address");
    if (!address)
        Fail(f.line, "function without address");
    std::string a = String(*address, "address");
    if (!ParsePciAddress(a, &f.bus, &f.dev, &f.fn))
        Fail(LineOf(*address),
             "bad address " + Quoted(a) + " (BB:DD.F in hex, device 00..1f, function 0..7)");

    // The config dump is read before the named fields so that they replace its bytes; vendor and
    // device are required only without one.
    const toml::node* config = t.get("config");
    if (config)
        LoadConfigDump(*config, f);
    if (!config && !t.get("vendor"))
        Fail(f.line, "function " + a + " without vendor");
    if (!config && !t.get("device"))
        Fail(f.line, "function " + a + " without device");

    // Low byte first: 0x1234 at offset o stores 0x34 at o and 0x12 at o + 1.
    auto put_word = [&](int offset, uint16_t v) {
        f.config[offset] = static_cast<uint8_t>(v);
        f.config[offset + 1] = static_cast<uint8_t>(v >> 8);
    };
    // A named field: its byte, or its word low byte first.
    auto put_field = [&](const MachineKey& k, uint16_t v) {
        if (k.width == 2)
            put_word(k.offset, v);
        else
            f.config[k.offset] = static_cast<uint8_t>(v);
    };
    // Without a config dump the defaults apply and the subsystem vendor
    // starts as the vendor; with one, only named fields replace its bytes.
    if (!config) {
        // Defaults first, then the vendor into the subsystem vendor, then the loop below: any
        // field named in the table overrides both.
        for (const MachineKey& k : kMachineKeys)
            if (IsConfigField(k) && k.default_value)
                put_field(k, *k.default_value);
        if (auto* n = t.get("vendor"))
            put_word(PCI_CFG_SUBSYSTEM_VENDOR_ID, Word(*n, "vendor"));
    }
    for (const MachineKey& k : kMachineKeys) {
        const toml::node* n = IsConfigField(k) ? t.get(k.name) : nullptr;
        // kWord fields take Word's 0..0xFFFF range, every other type Byte's 0..255.
        if (n)
            put_field(k, k.type == KeyType::kWord ? Word(*n, k.name) : Byte(*n, k.name));
    }
    if (auto* n = t.get("bars")) {
        const toml::array& bars = Array(*n, "bars");
        if (bars.size() > PCI_BAR_COUNT)
            Fail(LineOf(*n), "bars has " + std::to_string(bars.size()) + " entries, at most " +
                                 std::to_string(PCI_BAR_COUNT));
        // Each 32-bit entry fills the four bytes at PciBarOffset(i) as two words: 0xE001 becomes
        // 01 E0 00 00. BARs past the array keep what the config holds.
        for (size_t i = 0; i < bars.size(); ++i) {
            auto v = static_cast<uint32_t>(Int(bars[i], "bars entry", 0, 0xFFFFFFFF, true));
            int o = PciBarOffset(static_cast<uint16_t>(i));
            put_word(o, static_cast<uint16_t>(v));
            put_word(o + 2, static_cast<uint16_t>(v >> 16));
        }
    }
    if (auto* n = t.get("fail_offsets")) {
        // Byte limits each entry to 0..255, an index into fail_offsets; repeats set the same bit.
        for (const toml::node& o : Array(*n, "fail_offsets"))
            f.fail_offsets.set(Byte(o, "fail_offsets entry"));
    }
    if (auto* n = t.get("bar_writes")) {
        std::string w = String(*n, "bar_writes");
        // "accept" leaves ignore_bar_writes as it was.
        if (w == "ignore") {
            f.ignore_bar_writes = true;
        } else if (w != "accept") {
            Fail(LineOf(*n), "unknown bar_writes " + Quoted(w) + " (accept or ignore)");
        }
    }
    if (auto* n = t.get("bar_sizes")) {
        const toml::array& sizes = Array(*n, "bar_sizes");
        if (sizes.size() > PCI_BAR_COUNT)
            Fail(LineOf(*n), "bar_sizes has " + std::to_string(sizes.size()) +
                                 " entries, at most " + std::to_string(PCI_BAR_COUNT));
        for (size_t i = 0; i < sizes.size(); ++i) {
            auto size =
                static_cast<uint16_t>(Int(sizes[i], "bar_sizes entry", 0, kMaxIoBarSize, false));
            // size & (size - 1) is 0 only for powers of two: 8 & 7 is 0 and 8 is kept; 12 & 11 is
            // 8 and 12 fails; 2 fails as below 4; 0 passes.
            if (size != 0 && (size < kMinIoBarSize || (size & (size - 1)) != 0))
                Fail(LineOf(sizes[i]), "bar_sizes entry " + std::to_string(size) +
                                           " is not 0 or a power of two from 4 to 256");
            f.bar_sizes[i] = size;
        }
    }
    if (auto* n = t.get("port")) {
        for (const toml::node& p : TableArray(*n, "function.port"))
            f.ports.push_back(LoadPort(*p.as_table()));
    }
    return f;
}

Machine Loader::Load(const std::string& text)
{
    // The prescan catches, before the parser sees the text, what toml++ cannot read or would
    // recurse on too deeply; the checks run in this order, so only the first problem found is
    // reported.
    const TomlPrescan scan = PrescanToml(text);
    if (scan.stray_non_ascii_line != 0)
        Fail(scan.stray_non_ascii_line,
             "a non-ASCII character outside a string or comment (TOML allows them only there)");
    if (scan.non_ascii_after_backslash_line != 0)
        Fail(scan.non_ascii_after_backslash_line,
             "a non-ASCII character right after a line-ending backslash and its blanks (the TOML "
             "library cannot read it there; put an ASCII character first)");
    if (scan.control_character_line != 0)
        Fail(scan.control_character_line,
             "a control character (" + Hex(scan.control_character, 2) +
                 ") where TOML allows none (only tab, and CR before LF)");
    if (scan.key_parts > kMaxKeyParts)
        Fail(scan.key_line, "a dotted key of " + std::to_string(scan.key_parts) +
                                " parts; a machine file nests keys at most " +
                                std::to_string(kMaxKeyParts) + " deep");
    toml::table root;
    try {
        // A parse_error carries the library's description and the line it stopped on.
        root = toml::parse(text, path_);
    } catch (const toml::parse_error& e) {
        // Line 0: the library stopped with no character at hand, at the end.
        const int line = static_cast<int>(e.source().begin.line);
        Fail(line > 0 ? line : LastLine(text), std::string(e.description()));
    }
    Machine m;
    m.path = path_;
    // Unknown top-level keys fail before any table is read, so their error comes first.
    CheckKeys(root, KeyTable::kRoot, "the machine file");
    if (auto* n = root.get("description"))
        m.description = String(*n, "description");
    // pci_bios is read before the functions: its dump fills dump_functions, which the code below
    // then prunes.
    if (auto* n = root.get("pci_bios"))
        LoadPciBios(Table(*n, "pci_bios"), m);
    if (auto* n = root.get("bda"))
        LoadBda(Table(*n, "bda"), m);
    // Line of the [[function]] at each PCI address (0: none yet).
    std::vector<int> line_at(kPciAddresses, 0);
    if (auto* n = root.get("function")) {
        for (const toml::node& t : TableArray(*n, "function")) {
            PciFunction f = LoadFunction(*t.as_table());
            // f.Key() indexes line_at by address; a second [[function]] at an address fails and
            // names the first one's line.
            int& line = line_at[f.Key()];
            if (line != 0)
                Fail(f.line, "function " + f.Address() + " is already defined on line " +
                                 std::to_string(line));
            line = f.line;
            m.functions.push_back(std::move(f));
        }
    }
    // A [[function]] replaces a dump function at its address.
    auto& dump = m.dump_functions;
    // Done after every function is read, with line_at serving as the set of defined addresses.
    dump.erase(std::remove_if(dump.begin(), dump.end(),
                              [&](const PciFunction& d) { return line_at[d.Key()] != 0; }),
               dump.end());
    return m;
}

}  // namespace

// Bus may be any 00..FF; device and function are bounded by their masks, so "00:20.0" and
// "00:1f.8" both fail. Every digit is checked before stoul, so stoul cannot throw.
bool ParsePciAddress(const std::string& text, uint8_t* bus, uint8_t* dev, uint8_t* fn)
{
    // Exactly "BB:DD.F", as lspci prints a domain 0 function.
    if (text.size() != 7 || text[2] != ':' || text[5] != '.')
        return false;
    for (int i : {0, 1, 3, 4, 6})
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    unsigned b = static_cast<unsigned>(std::stoul(text.substr(0, 2), nullptr, 16));
    unsigned d = static_cast<unsigned>(std::stoul(text.substr(3, 2), nullptr, 16));
    unsigned f = static_cast<unsigned>(std::stoul(text.substr(6, 1), nullptr, 16));
    if (d > PCI_DEVICE_MASK || f > PCI_FUNCTION_MASK)
        return false;
    *bus = static_cast<uint8_t>(b);
    *dev = static_cast<uint8_t>(d);
    *fn = static_cast<uint8_t>(f);
    return true;
}

Machine LoadMachineText(const std::string& text, const std::string& path)
{
    // The text is loaded as if read from path: path names the file in every error and is the base
    // for a relative dump path.
    return Loader(path).Load(text);
}

Machine LoadMachine(const std::string& path)
{
    std::string text, problem;
    if (!ReadInputFile(path, &text, &problem))
        throw MachineError(path, 0, "cannot read the machine file: " + problem);
    return LoadMachineText(text, path);
}

}  // namespace sim
