// The simulated PC that tarvokin-sim runs the installer core against: the
// machine model, its loader, the state and save writers and the runner.
#ifndef TARVOKIN_SIM_SIM_H
#define TARVOKIN_SIM_SIM_H

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// A machine file problem: what() is "FILE:LINE: message" ("FILE: message"
// when no line applies).
class MachineError : public std::runtime_error {
public:
    MachineError(const std::string& file, int line, const std::string& message);
    std::string file;
    int line;
    std::string message;
};

enum class PortKind { kUart, kParallel, kEcp };

const char* PortKindName(PortKind kind);

// 16550 registers and the bytes on their way through a loopback plug.
struct UartRegs {
    uint8_t dll = 0, dlm = 0, ier = 0, fcr = 0, lcr = 0, mcr = 0, scr = 0;
    std::deque<uint8_t> in_flight;  // written, visible at the next LSR read
    std::deque<uint8_t> rx;         // receive FIFO
};

// Hardware behind one I/O BAR window of a function.
struct Port {
    int line = 0;  // line of its [[function.port]] header
    int bar = 0;
    uint16_t offset = 0;
    PortKind kind = PortKind::kUart;
    bool loopback = false;  // plug = "loopback"

    // uart faults
    bool stuck_dsr = false, no_ri = false, no_dcd = false, no_cts = false;
    bool rx_always_ready = false, corrupt_data = false;
    // parallel: status read with no plug
    uint8_t idle_status = 0x7F;
    // ecp: ECR value until the first write; after that the last one written
    uint8_t ecr = 0x35;
    std::vector<uint8_t> ecr_writes;

    UartRegs uart;
    uint8_t lpt_data = 0;
    uint8_t lpt_control = 0;

    // Number of consecutive I/O ports the device decodes.
    int Size() const { return kind == PortKind::kUart ? 8 : 3; }
    uint8_t Read(int reg);
    void Write(int reg, uint8_t value);

private:
    uint8_t ModemStatus() const;
    uint8_t LineStatus();
    uint8_t ParallelStatus() const;
};

// One PCI function: its 256-byte configuration space and what sits behind it.
struct PciFunction {
    int line = 0;  // line of its [[function]] header (0 for dump functions)
    uint8_t bus = 0, dev = 0, fn = 0;
    std::array<uint8_t, 256> config{};
    std::bitset<256> fail_offsets;
    bool ignore_bar_writes = false;
    bool had_config = false;  // the machine file gave a `config` dump
    std::vector<Port> ports;

    uint8_t DevFn() const { return static_cast<uint8_t>(dev << 3 | fn); }
    uint16_t Word(int offset) const;
    uint32_t Bar(int index) const;
    std::string Address() const;  // "bb:dd.f", lower-case hex as lspci prints it
};

struct PciBios {
    bool present = true;
    uint8_t last_bus = 0;
    uint8_t major = 2;
    uint8_t minor = 0x10;
    uint8_t mechanism = 1;
    bool carry = false;
    uint16_t signature = 0x4350;
    uint8_t status = 0;
    std::string dump;       // as written in the machine file ("" = none)
    std::string dump_path;  // resolved against the machine file's folder
};

struct Counters {
    uint64_t present = 0;
    uint64_t read_byte = 0;
    uint64_t write_byte = 0;
    uint64_t io_reads = 0;
    uint64_t io_writes = 0;
};

inline constexpr int kBdaComWords = 4;
inline constexpr int kBdaLptWords = 3;

struct Machine {
    std::string path;  // the machine file it came from
    std::string description;
    std::optional<PciBios> pci_bios;  // empty = a PC without a PCI BIOS
    std::array<uint8_t, 256> bda{};   // segment 0x40, offsets 0x00..0xFF
    std::vector<PciFunction> functions;       // [[function]] entries, file order
    std::vector<PciFunction> dump_functions;  // domain 0 functions of the dump
    Counters counters;

    // The function at bus / devfn: a [[function]] before a dump function.
    PciFunction* FindFunction(uint8_t bus, uint8_t devfn);

    uint16_t BdaWord(uint16_t offset) const;
    void SetBdaWord(uint16_t offset, uint16_t value);

    // Port I/O through the devices' current windows (no counting, no trace).
    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);
};

// Reads and checks a machine file; throws MachineError.
Machine LoadMachine(const std::string& path);
// The same for machine text that did not come from disk; `path` names it in
// messages and anchors a relative dump path.
Machine LoadMachineText(const std::string& text, const std::string& path);

// Domain 0 functions of a pciutils hex dump, each with all 256 bytes (0xFF
// where the dump gives none). Throws std::runtime_error with libpci's message.
std::vector<PciFunction> ReadPciDump(const std::string& path);

// Parses "BB:DD.F" (hex); false when malformed or out of range.
bool ParsePciAddress(const std::string& text, uint8_t* bus, uint8_t* dev, uint8_t* fn);

// The state file text (JSON, trailing newline).
std::string StateJson(const Machine& machine, int exit_status);
// A machine file describing `machine` as it stands, to be written at
// `save_path` (a relative dump path is rewritten to resolve from there).
std::string SavedMachineToml(const Machine& machine, const std::string& save_path);

// The machine the platform functions act on (nullptr = none).
void SimSetMachine(Machine* machine);
Machine* SimGetMachine();
// Where --trace lines go (nullptr = no trace).
void SimSetTrace(FILE* sink);

// Runs the installer once on `machine` with argv = "Tarvokin" + words and
// returns its exit status (what TarvokinMain returned or PlatformExit got).
int RunInstaller(Machine& machine, const std::vector<std::string>& words);

}  // namespace sim

#endif
