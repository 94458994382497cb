// A machine built from a pciutils dump and the command line (--lspci): a PC
// with a PCI BIOS, the dump's functions, port devices behind the card
// functions' BARs and the BIOS COM and LPT tables as given.
#ifndef TARVOKIN_SIM_DUMP_MACHINE_H
#define TARVOKIN_SIM_DUMP_MACHINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct DumpMachineOptions {
    std::vector<uint16_t> com;  // BIOS COM table, slot order
    std::vector<uint16_t> lpt;  // BIOS LPT table, slot order
    bool loopback = false;      // loopback plugs on every card port
};

// What a dump from which no function is read is told (it holds no function
// line followed by hex rows: an empty file, a machine file, lspci -vv
// without -xxx).
inline constexpr const char* kNoDumpFunction =
    "no PCI function read from it; capture the dump with lspci -xxx (or lspci -xxxx)";

// The PC that the dump at `dump_path` describes; throws MachineError when it
// cannot be read or no PCI function is read from it. `left_out`, when
// given, gets the addresses of the functions of domains other than 0 that
// the machine leaves out.
Machine MachineFromDump(const std::string& dump_path, const DumpMachineOptions& options,
                        std::vector<std::string>* left_out = nullptr);

// The same for dump text that is no file's, as standard input: `name` names
// it in messages and as the machine's path, `dump_path` is the file a saved
// machine names as its dump ("" for none: it then keeps every dump
// function).
Machine MachineFromDumpText(const std::string& text, const std::string& name,
                            const std::string& dump_path, const DumpMachineOptions& options,
                            std::vector<std::string>* left_out = nullptr);

// Number of card functions among the dump functions of `m`.
size_t CardFunctionCount(const Machine& m);

// Parses a comma-separated list of hexadecimal bases ("3F8,2F8", "none" for
// an empty table) of at most `slots` entries; on failure returns false and
// says why in `error`.
bool ParseBaseList(const std::string& text, size_t slots, std::vector<uint16_t>* bases,
                   std::string* error);

}  // namespace sim

#endif
