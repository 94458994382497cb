// What one run did to the PC, access by access: every PCI BIOS call, BIOS
// data area access and I/O port access in the order it happened, each in
// full, and the bytes the installer printed. The trace lines, the call
// counters, the change list and the invariant checker all read this one
// record, so they cannot disagree.
#ifndef TARVOKIN_SIM_RUN_LOG_H
#define TARVOKIN_SIM_RUN_LOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// `stored` of a configuration write that no function answers.
inline constexpr int16_t kNoFunction = -1;

struct RunAccess {
    // kEcr follows the kOut it belongs to: one ECP block's ECR took that
    // write (one record per block the write reached).
    enum class What : uint8_t { kPciBios, kBdaRead, kBdaWrite, kIn, kOut, kEcr };
    What what = What::kIn;
    // PCI BIOS call: a PCI BIOS answered it. I/O: a device decodes the port.
    bool answered = false;
    // Configuration write of a BAR byte, and kEcr: the BAR number (-1: none).
    int8_t bar = -1;
    // Configuration write: the function's byte at DI after the write, or
    // kNoFunction when no function answers there.
    int16_t stored = kNoFunction;
    // BIOS data area: the word offset. I/O and kEcr: the port.
    uint16_t where = 0;
    // BIOS data area: the word read or the word the installer wrote. I/O:
    // the byte. kEcr: the ECP block's offset in its BAR window.
    uint16_t value = 0;
    // kEcr: the PCI address (bus << 8 | devfn) of the block's function.
    uint16_t function = 0;
    // Configuration write of a BAR byte: the BAR before and after. BIOS
    // data area write: the word before and after. kEcr: the ECR before and
    // after.
    uint32_t old_value = 0, new_value = 0;
    // PCI BIOS call: the registers as the installer made it and as the
    // BIOS left them.
    PciBiosRegs before{}, after{};

    bool IsConfigWrite() const;
};

struct RunLog {
    std::vector<RunAccess> accesses;
    std::string output;  // standard output, byte for byte
};

// What the state file counts: PCI BIOS calls by subfunction, port accesses.
struct Counters {
    uint64_t present = 0;
    uint64_t read_byte = 0;
    uint64_t write_byte = 0;
    uint64_t io_reads = 0;
    uint64_t io_writes = 0;
};

Counters CountCalls(const RunLog& log);

}  // namespace sim

#endif
