// The --trace lines: one per PCI BIOS call, BIOS data area access and I/O
// port access.
#include "sim/trace.h"

#include <string>

#include "pci/pci_bios_call.h"
#include "sim/sim.h"

namespace sim {

namespace {

// `before` as the installer made the call, `after` as the machine's BIOS
// answered it.
void TracePciBios(FILE* sink, bool answered, const PciBiosRegs& before, const PciBiosRegs& after)
{
    // The bus, device and function in BX as the installer set it, formatted for the read and write
    // lines; the other calls do not print it.
    const std::string address = PciAddressText(
        PciAddressBus(before.bx), PciAddressDevice(before.bx), PciAddressFunction(before.bx));
    // Chosen by the function code in `before`: `after` holds the BIOS's answer, not the request.
    switch (before.ax) {
    case PCI_BIOS_PRESENT:
        // The presence check prints the returned registers whether or not the call was answered.
        std::fprintf(sink, "pci B101 -> AX=%04X BX=%04X CX=%04X DX=%04X CF=%u\n", after.ax,
                     after.bx, after.cx, after.dx, after.carry);
        return;
    case PCI_READ_CONFIG_BYTE:
        if (!answered) {
            // DI holds the configuration register's offset; an unanswered read has no byte or AH
            // to show.
            std::fprintf(sink, "pci read %s %02X -> not answered\n", address.c_str(), before.di);
        } else {
            std::fprintf(sink, "pci read %s %02X -> %02X AH=%02X\n", address.c_str(), before.di,
                         PciResultByte(&after), PciResultAh(&after));
        }
        return;
    case PCI_WRITE_CONFIG_BYTE:
        if (!answered) {
            // The byte shown is the one the installer passed in `before`, not one read back.
            std::fprintf(sink, "pci write %s %02X <- %02X not answered\n", address.c_str(),
                         before.di, PciResultByte(&before));
        } else {
            std::fprintf(sink, "pci write %s %02X <- %02X AH=%02X\n", address.c_str(), before.di,
                         PciResultByte(&before), PciResultAh(&after));
        }
        return;
    // Any other function code is shown as AX in hex, with AH and the carry only when answered.
    default:
        if (!answered) {
            std::fprintf(sink, "pci %04X -> not answered\n", before.ax);
        } else {
            std::fprintf(sink, "pci %04X -> AH=%02X CF=%u\n", before.ax, PciResultAh(&after),
                         after.carry);
        }
    }
}

}  // namespace

// Records of the BIOS data area and PCI BIOS calls return after their one line; port reads and
// writes break out instead, so an unanswered one gets a second line, "io none", naming the same
// port.
void TraceAccess(FILE* sink, const RunAccess& a)
{
    switch (a.what) {
    case RunAccess::What::kPciBios: TracePciBios(sink, a.answered, a.before, a.after); return;
    case RunAccess::What::kBdaRead:
        std::fprintf(sink, "bda read 0x%02X -> 0x%04X\n", a.where, a.value);
        return;
    case RunAccess::What::kBdaWrite:
        std::fprintf(sink, "bda write 0x%02X <- 0x%04X\n", a.where, a.value);
        return;
    case RunAccess::What::kIn:
        std::fprintf(sink, "io in 0x%04X -> 0x%02X\n", a.where, a.value);
        break;
    case RunAccess::What::kOut:
        std::fprintf(sink, "io out 0x%04X <- 0x%02X\n", a.where, a.value);
        break;
    case RunAccess::What::kEcr: return;
    }
    if (!a.answered)
        std::fprintf(sink, "io none 0x%04X\n", a.where);
}

}  // namespace sim
