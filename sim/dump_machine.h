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

// The PC that the dump at `dump_path` describes; throws MachineError when it
// cannot be read.
Machine MachineFromDump(const std::string& dump_path, const DumpMachineOptions& options);

// Number of card functions among the dump functions of `m`.
size_t CardFunctionCount(const Machine& m);

// Parses a comma-separated list of hexadecimal bases ("3F8,2F8", "none" for
// an empty table) of at most `slots` entries; on failure returns false and
// says why in `error`.
bool ParseBaseList(const std::string& text, size_t slots, std::vector<uint16_t>* bases,
                   std::string* error);

}  // namespace sim

#endif
