// The simulated PC that tarvokin-sim runs the installer core against: the
// machine model, its loader, the state and save writers and the runner.
#ifndef TARVOKIN_SIM_SIM_H
#define TARVOKIN_SIM_SIM_H

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "pci/pci_bios_call.h"
#include "pci/pci_config_regs.h"
#include "ports/bda_layout.h"
#include "sim/changes.h"
#include "sim/port_models.h"
#include "sim/run_log.h"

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

// PCI addresses bus << 8 | device << 3 | function, as the PCI BIOS takes them in BX.
inline constexpr size_t kPciAddresses = 0x10000;
inline constexpr size_t kPciBuses = 0x100;

// "bb:dd.f", lower-case hex as lspci prints a domain 0 function.
std::string PciAddressText(uint8_t bus, uint8_t dev, uint8_t fn);

// One PCI function: its 256-byte configuration space and what sits behind it.
struct PciFunction {
    int line = 0;  // line of its [[function]] header (0 for dump functions)
    uint8_t bus = 0, dev = 0, fn = 0;
    std::array<uint8_t, PCI_CONFIG_SIZE> config{};
    std::bitset<PCI_CONFIG_SIZE> fail_offsets;
    bool ignore_bar_writes = false;
    // Bytes each BAR decodes (0 = any value sticks): the low address bits of
    // a sized BAR read 0 whatever is written, as on real hardware.
    std::array<uint16_t, PCI_BAR_COUNT> bar_sizes{};
    bool had_config = false;  // the machine file gave a `config` dump
    bool written = false;     // the run wrote to its configuration space
    std::vector<Port> ports;

    uint8_t DevFn() const { return static_cast<uint8_t>(dev << 3 | fn); }
    // Its PCI address as one number below kPciAddresses.
    size_t Key() const { return static_cast<size_t>(bus) << 8 | DevFn(); }
    uint16_t Word(int offset) const;
    uint32_t Bar(int index) const;
    std::string Address() const { return PciAddressText(bus, dev, fn); }
};

struct PciBios {
    bool present = true;
    uint8_t last_bus = 0;
    uint8_t major = 2;
    uint8_t minor = 0x10;
    uint8_t mechanism = 1;
    bool carry = false;
    uint16_t signature = PCI_SIGNATURE_LOW;
    uint8_t status = 0;
    bool fail_read_byte = false;   // every configuration read fails (AH = 0x81)
    bool fail_write_byte = false;  // every configuration write fails (AH = 0x81)
    bool junk_registers = false;   // undefined result bytes (CH, AL) hold junk
    std::string dump;              // as written in the machine file ("" = none)
    std::string dump_path;         // resolved against the machine file's folder
};

inline constexpr int kBdaComWords = BDA_COM_WORDS;
inline constexpr int kBdaLptWords = BDA_LPT_WORDS;

struct Machine {
    std::string path;  // the machine file (or dump) it came from
    std::string description;
    std::optional<PciBios> pci_bios;          // empty = a PC without a PCI BIOS
    std::array<uint8_t, 256> bda{};           // segment 0x40, offsets 0x00..0xFF
    std::vector<PciFunction> functions;       // [[function]] entries, file order
    std::vector<PciFunction> dump_functions;  // domain 0 functions of the dump
    RunLog log;  // what the run did, access by access (the platform records it)

    // The function at bus / devfn: a [[function]] before a dump function.
    PciFunction* FindFunction(uint8_t bus, uint8_t devfn);

    uint16_t BdaWord(uint16_t offset) const;
    // Sets a word as the machine starts (not a change of the run).
    void SetBdaWord(uint16_t offset, uint16_t value);
    // A write of the run (the platform records it).
    void WriteBdaWord(uint16_t offset, uint16_t value);

    // A configuration byte written by the run: stored unless it is a BAR
    // byte of a function that ignores BAR writes; the port windows follow
    // the BARs.
    void WriteConfig(PciFunction& f, int offset, uint8_t value);

    // Port I/O through the devices' current windows. Out adds a kEcr
    // record to `log` for each ECP block whose ECR takes the write.
    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);
    // Whether some device answers at `port` (its window holds it and the
    // bridges in front of it pass it).
    bool Decodes(uint16_t port);

    // What answers behind BAR `bar` of the function at PCI address
    // `address` (bus << 8 | devfn): its ports' kinds ("UART", ...), or
    // "nothing".
    std::string WhatAnswers(uint16_t address, int bar) const;

    // Dump functions that the run wrote to, or that carry ports, in address
    // order: what a saved machine must keep of the dump. All of them when
    // the dump came from no file (standard input).
    std::vector<const PciFunction*> DumpFunctionsToKeep() const;
    // Dump functions that the run wrote to, in address order.
    std::vector<const PciFunction*> WrittenDumpFunctions() const;

private:
    // A device in the I/O decoder: function slot (the [[function]] entries,
    // then the dump functions) and port index; the pair is file order.
    struct DeviceRef {
        uint32_t slot;
        uint32_t port;
        bool operator<(const DeviceRef& o) const
        {
            return slot != o.slot ? slot < o.slot : port < o.port;
        }
    };
    static constexpr uint32_t kNoFunction = UINT32_MAX;

    PciFunction& Slot(uint32_t slot);
    uint32_t SlotOf(const PciFunction& f) const;
    // Builds the address index and the I/O decoder when the function lists
    // have changed since they were built.
    void Index();
    void MapPort(uint32_t slot, uint32_t port_index, uint32_t bar_value, bool add);
    // The devices whose windows hold `port`, file order; nullptr for none.
    const std::vector<DeviceRef>* DevicesAt(uint16_t port);
    // Whether port I/O at `port` reaches bus `bus` through the bridges in
    // front of it (a bus no bridge of the machine leads to: always).
    bool Reaches(uint8_t bus, uint32_t port);
    void MoveWindows(PciFunction& f, int bar, uint32_t old_value);

    size_t indexed_functions_ = SIZE_MAX, indexed_dump_ = SIZE_MAX;
    std::vector<uint32_t> slot_by_address_;  // bus << 8 | devfn -> slot
    std::vector<uint32_t> bridge_to_bus_;    // bus -> slot of the bridge in front of it
    // I/O address -> devices, file order; only addresses some window holds.
    std::unordered_map<uint32_t, std::vector<DeviceRef>> io_decoder_;
};

// Reads and checks a machine file; throws MachineError.
Machine LoadMachine(const std::string& path);
// The same for machine text that did not come from disk; `path` names it in
// messages and anchors a relative dump path.
Machine LoadMachineText(const std::string& text, const std::string& path);

// A dump that cannot be read: `line` is the dump line at fault (0 when no
// one line is, as for libpci's own messages); what() is "line N: message".
class DumpError : public std::runtime_error {
public:
    DumpError(int line, const std::string& message);
    int line;
    std::string message;
};

// Domain 0 functions of a pciutils hex dump, each with all 256 bytes (0xFF
// where the dump gives none). A last line without a newline counts as a
// line. Throws DumpError: with its line for every line libpci's dump reader
// would refuse, misread or let write outside a configuration space (among
// them a function line whose device is above 0x1F or function above 7, an
// address the PCI BIOS cannot name), for a path that is no readable file,
// and with libpci's message.
std::vector<PciFunction> ReadPciDump(const std::string& path);

// What a pciutils dump gives: its domain 0 functions as ReadPciDump reads
// them, how many function lines of any domain have hex rows after them (0
// for text without a dump in it, such as lspci -vv without -xxx), and the
// addresses ("dddd:bb:dd.f", dump order) of the functions of other domains,
// which the PCI BIOS cannot reach and so are left out.
struct PciDump {
    std::vector<PciFunction> functions;
    size_t functions_with_rows = 0;
    std::vector<std::string> left_out;
};

// ReadPciDump for dump text that is not read from a file; throws DumpError.
PciDump ParsePciDump(std::string text);

// Whether `text` holds a pciutils dump: a function line ("00:00.0 Host
// bridge: ...") followed by a hex row ("00: 86 80 ..."). For telling a dump
// given where a machine file belongs.
bool LooksLikePciDump(const std::string& text);

// Parses "BB:DD.F" (hex); false when malformed or out of range.
bool ParsePciAddress(const std::string& text, uint8_t* bus, uint8_t* dev, uint8_t* fn);

// The state file text (JSON, trailing newline); with `with_changes`, the
// run's changes as `changes`.
std::string StateJson(const Machine& machine, int exit_status, bool with_changes = false);
// A machine file describing `machine` as it stands, to be written at
// `save_path` (a relative dump path is rewritten to resolve from there).
std::string SavedMachineToml(const Machine& machine, const std::string& save_path);

// Why SavedMachineToml cannot describe `machine` for `save_path`: its dump
// path as written there is not UTF-8, which TOML text cannot hold; empty
// when it can.
std::string SavedMachineProblem(const Machine& machine, const std::string& save_path);

// The machine the platform functions act on (nullptr = none).
void SimSetMachine(Machine* machine);
Machine* SimGetMachine();
// Where --trace lines go (nullptr = no trace).
void SimSetTrace(FILE* sink);
// Where the platform's notes to the user go (nullptr = nowhere): which base
// file it read where several names differ only in case.
void SimSetNotes(FILE* sink);

// The file the platform opens when the installer opens its base file
// (--base-file); "" = the installer's own name, found as below.
void SimSetBaseFile(const std::string& path);
// Paths of the entries in the folder of `path` whose names equal its file
// name but for ASCII case, as DOS names compare, in byte order (so
// VLCONFIG.CFG before vlconfig.cfg).
std::vector<std::string> NamesButForCase(const std::string& path);
// The file the platform opens for the installer's base file `name`: the
// one SimSetBaseFile named, else the first of NamesButForCase(name) (`name`
// itself when none exists). `names`, when given, gets NamesButForCase's
// list (left empty for SimSetBaseFile's file).
std::string SimBaseFile(const std::string& name, std::vector<std::string>* names = nullptr);

// Runs the installer once on `machine` and returns its exit status (what
// TarvokinMain returned). argv is "Tarvokin" and the words TARVOKIN.COM
// would get on DOS: `words` joined into one command tail (a blank before
// each) and split again by the DOS runtime's splitter, so a word holding a
// blank is two words and an empty word is none; a tail past 126 characters
// is cut there, as DOS would.
int RunInstaller(Machine& machine, const std::vector<std::string>& words);

}  // namespace sim

#endif
