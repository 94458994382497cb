// What a run of the installer may never do to the PC, checked on a finished
// simulated run: the machine before it, the log of its accesses, its exit
// status.
//
// - PCI configuration writes go only to the low 16 bits of BARs 0-5 of card
//   functions (the card's vendor and device IDs), only to BARs that
//   held an accepted I/O base before the run; each BAR written is left an
//   I/O BAR in the 64 KiB I/O space, and a BAR the run moved does not land
//   on the motherboard's own I/O below 0x100 (unless the function decoded
//   that window before the run).
// - BIOS data area accesses touch only the COM words (0x00-0x06) and the
//   LPT words (0x08-0x0C).
// - Port I/O stays inside the windows of the card's ports as the BARs stand
//   at that access: 8 UART registers, 3 parallel registers, the ECP block's
//   registers; the ports are where the card layout puts them.
// - The run ends: no more port accesses than the self-tests' polling limits
//   and the mode step allow for the card's ports (MaxPortAccesses).
// - Exit status 0; standard output only printable ASCII, CR and LF.
#ifndef TARVOKIN_SIM_RUN_INVARIANTS_H
#define TARVOKIN_SIM_RUN_INVARIANTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/run_log.h"
#include "sim/sim.h"

namespace sim {

// Every violation of the run, one line each (empty: none). `before` is a
// copy of the machine as the run began.
std::vector<std::string> CheckRunInvariants(const Machine& before, const RunLog& log,
                                            int exit_status);

// The most port accesses a run may make on a PC with these many card serial
// and parallel ports.
uint64_t MaxPortAccesses(uint64_t serial_ports, uint64_t parallel_ports);

}  // namespace sim

#endif
