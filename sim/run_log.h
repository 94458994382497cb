// What one run did to the PC, access by access: every PCI configuration
// write, BIOS data area access and I/O port access in the order it happened,
// and the bytes the installer printed. The invariant checker reads it.
#ifndef TARVOKIN_SIM_RUN_LOG_H
#define TARVOKIN_SIM_RUN_LOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

struct Machine;

struct RunAccess {
    enum class What : uint8_t { kConfigWrite, kBdaRead, kBdaWrite, kIn, kOut };
    What what = What::kIn;
    // Configuration write: the PCI address (bus << 8 | devfn); BIOS data
    // area: the word offset; I/O: the port.
    uint16_t where = 0;
    uint16_t offset = 0;  // configuration write: the register (DI)
    uint8_t value = 0;    // the byte written or read (low byte of a BDA word)
    // Configuration write: the function's byte at `offset` after the write,
    // or kNoFunction when no function answers there.
    int16_t stored = 0;
};

inline constexpr int16_t kNoFunction = -1;

struct RunLog {
    std::vector<RunAccess> accesses;
    std::string output;  // standard output, byte for byte
};

// Where the platform records the run (nullptr = nowhere).
void SimSetRunLog(RunLog* log);
RunLog* SimGetRunLog();

// Records one PCI BIOS call of the installer: `before` as it was made, on
// `machine` as the call left it. Only configuration writes are kept.
void LogPciBiosCall(RunLog* log, Machine& machine, const PciBiosRegs& before);

}  // namespace sim

#endif
