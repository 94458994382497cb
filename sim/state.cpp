// What a run leaves behind: the state file (JSON) and a machine file that
// starts a second run from the machine as the first one left it.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/sim.h"

namespace fs = std::filesystem;

namespace sim {

std::string StateJson(const Machine& m, int exit_status) {
    using nlohmann::ordered_json;
    ordered_json state;
    state["exit_status"] = exit_status;

    ordered_json com = ordered_json::array(), lpt = ordered_json::array();
    for (int i = 0; i < kBdaComWords; ++i) com.push_back(m.BdaWord(static_cast<uint16_t>(2 * i)));
    for (int i = 0; i < kBdaLptWords; ++i)
        lpt.push_back(m.BdaWord(static_cast<uint16_t>(0x08 + 2 * i)));
    state["bda"] = {{"com", com}, {"lpt", lpt}};

    ordered_json functions = ordered_json::array();
    ordered_json ecr = ordered_json::array();
    for (const PciFunction& f : m.functions) {
        ordered_json bars = ordered_json::array();
        for (int i = 0; i < 6; ++i) bars.push_back(f.Bar(i));
        functions.push_back({{"address", f.Address()}, {"bars", bars}});
        for (const Port& p : f.ports) {
            if (p.kind != PortKind::kEcp) continue;
            ecr.push_back({{"address", f.Address()},
                           {"bar", p.bar},
                           {"offset", p.offset},
                           {"value", p.ecr},
                           {"writes", p.ecr_writes}});
        }
    }
    state["functions"] = functions;
    state["ecr"] = ecr;
    state["pci_bios_calls"] = {{"present", m.counters.present},
                               {"read_byte", m.counters.read_byte},
                               {"write_byte", m.counters.write_byte}};
    state["io"] = {{"reads", m.counters.io_reads}, {"writes", m.counters.io_writes}};
    return state.dump(2) + "\n";
}

namespace {

std::string Hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// A TOML basic string.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// Offsets that the named fields of a [[function]] cover.
bool NamedFieldByte(int offset) {
    return offset <= 0x03 || offset == 0x08 || offset == 0x0A || offset == 0x0B ||
           offset == 0x0E || (offset >= 0x10 && offset < 0x28) ||
           (offset >= 0x2C && offset < 0x30) || offset == 0x3C || offset == 0x3D;
}

// The dump path as seen from the folder of the saved file.
std::string DumpPathFrom(const PciBios& b, const std::string& save_path) {
    if (fs::path(b.dump).is_absolute()) return b.dump;
    std::error_code ec;
    fs::path dump = fs::absolute(b.dump_path, ec);
    fs::path dir = fs::absolute(fs::path(save_path), ec).parent_path();
    fs::path canonical_dir = fs::weakly_canonical(dir, ec);
    fs::path rel = fs::weakly_canonical(dump, ec).lexically_relative(canonical_dir);
    // A path that climbs all the way to the root says no more than the
    // absolute one.
    size_t depth = 0, climbs = 0;
    for (const fs::path& part : canonical_dir.relative_path()) depth += !part.empty();
    for (const fs::path& part : rel) {
        if (part != "..") break;
        ++climbs;
    }
    if (rel.empty() || climbs >= depth) return dump.lexically_normal().string();
    return rel.generic_string();
}

void WriteFunction(std::ostringstream& out, const PciFunction& f) {
    out << "\n[[function]]\n";
    out << "address          = " << Quoted(f.Address()) << "\n";
    out << "vendor           = " << Hex(f.Word(0x00), 4) << "\n";
    out << "device           = " << Hex(f.Word(0x02), 4) << "\n";
    out << "subsystem_vendor = " << Hex(f.Word(0x2C), 4) << "\n";
    out << "subsystem        = " << Hex(f.Word(0x2E), 4) << "\n";
    out << "revision         = " << Hex(f.config[0x08], 2) << "\n";
    out << "class            = " << Hex(f.Word(0x0A), 4) << "\n";
    out << "header_type      = " << Hex(f.config[0x0E], 2) << "\n";
    out << "irq_line         = " << unsigned{f.config[0x3C]} << "\n";
    out << "irq_pin          = " << unsigned{f.config[0x3D]} << "\n";
    out << "bars             = [";
    for (int i = 0; i < 6; ++i) out << (i ? ", " : "") << Hex(f.Bar(i), 8);
    out << "]\n";

    bool other_bytes = false;
    for (int i = 0; i < 256; ++i)
        if (!NamedFieldByte(i) && f.config[i] != 0) other_bytes = true;
    if (f.had_config || other_bytes) {
        out << "config = \"\"\"\n";
        for (int row = 0; row < 256; row += 16) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02x:", row);
            out << buf;
            for (int i = 0; i < 16; ++i) {
                std::snprintf(buf, sizeof buf, " %02x", f.config[row + i]);
                out << buf;
            }
            out << "\n";
        }
        out << "\"\"\"\n";
    }
    if (f.fail_offsets.any()) {
        out << "fail_offsets     = [";
        bool first = true;
        for (unsigned i = 0; i < 256; ++i) {
            if (!f.fail_offsets.test(i)) continue;
            out << (first ? "" : ", ") << Hex(i, 2);
            first = false;
        }
        out << "]\n";
    }
    out << "bar_writes       = " << Quoted(f.ignore_bar_writes ? "ignore" : "accept") << "\n";

    for (const Port& p : f.ports) {
        out << "\n[[function.port]]\n";
        out << "bar    = " << p.bar << "\n";
        out << "offset = " << Hex(p.offset, 4) << "\n";
        out << "kind   = " << Quoted(PortKindName(p.kind)) << "\n";
        switch (p.kind) {
            case PortKind::kUart:
                out << "plug   = " << Quoted(p.loopback ? "loopback" : "none") << "\n";
                if (p.stuck_dsr) out << "stuck_dsr = true\n";
                if (p.no_ri) out << "no_ri = true\n";
                if (p.no_dcd) out << "no_dcd = true\n";
                if (p.no_cts) out << "no_cts = true\n";
                if (p.rx_always_ready) out << "rx_always_ready = true\n";
                if (p.corrupt_data) out << "corrupt_data = true\n";
                break;
            case PortKind::kParallel:
                out << "plug   = " << Quoted(p.loopback ? "loopback" : "none") << "\n";
                out << "idle_status = " << Hex(p.idle_status, 2) << "\n";
                break;
            case PortKind::kEcp:
                out << "ecr    = " << Hex(p.ecr, 2) << "\n";
                break;
        }
    }
}

}  // namespace

std::string SavedMachineToml(const Machine& m, const std::string& save_path) {
    std::ostringstream out;
    out << "# The machine of " << m.path << " as a tarvokin-sim run left it.\n";
    if (!m.description.empty()) out << "description = " << Quoted(m.description) << "\n";

    if (m.pci_bios) {
        const PciBios& b = *m.pci_bios;
        out << "\n[pci_bios]\n";
        out << "present   = " << Bool(b.present) << "\n";
        out << "last_bus  = " << unsigned{b.last_bus} << "\n";
        out << "major     = " << unsigned{b.major} << "\n";
        out << "minor     = " << Hex(b.minor, 2) << "\n";
        out << "mechanism = " << unsigned{b.mechanism} << "\n";
        out << "carry     = " << Bool(b.carry) << "\n";
        out << "signature = " << Hex(b.signature, 4) << "\n";
        out << "status    = " << Hex(b.status, 2) << "\n";
        if (!b.dump.empty()) out << "dump      = " << Quoted(DumpPathFrom(b, save_path)) << "\n";
    }

    out << "\n[bda]\ncom = [";
    for (int i = 0; i < kBdaComWords; ++i)
        out << (i ? ", " : "") << Hex(m.BdaWord(static_cast<uint16_t>(2 * i)), 4);
    out << "]\nlpt = [";
    for (int i = 0; i < kBdaLptWords; ++i)
        out << (i ? ", " : "") << Hex(m.BdaWord(static_cast<uint16_t>(0x08 + 2 * i)), 4);
    out << "]\n";

    for (const PciFunction& f : m.functions) WriteFunction(out, f);
    return out.str();
}

}  // namespace sim
