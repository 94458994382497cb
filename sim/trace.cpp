// The --trace lines: one per PCI BIOS call, BIOS data area access and I/O
// port access.
#include "sim/trace.h"

#include <string>

namespace sim {

void TracePciBios(FILE* sink, const Machine& m, const PciBiosRegs& before, const PciBiosRegs& after)
{
    const bool answered = m.pci_bios.has_value();
    const std::string address = PciAddressText(
        PciAddressBus(before.bx), PciAddressDevice(before.bx), PciAddressFunction(before.bx));
    switch (before.ax) {
    case PCI_BIOS_PRESENT:
        std::fprintf(sink, "pci B101 -> AX=%04X BX=%04X CX=%04X DX=%04X CF=%u\n", after.ax,
                     after.bx, after.cx, after.dx, after.carry);
        return;
    case PCI_READ_CONFIG_BYTE:
        if (!answered) {
            std::fprintf(sink, "pci read %s %02X -> not answered\n", address.c_str(), before.di);
        } else {
            std::fprintf(sink, "pci read %s %02X -> %02X AH=%02X\n", address.c_str(), before.di,
                         PciResultByte(&after), PciResultAh(&after));
        }
        return;
    case PCI_WRITE_CONFIG_BYTE:
        if (!answered) {
            std::fprintf(sink, "pci write %s %02X <- %02X not answered\n", address.c_str(),
                         before.di, PciResultByte(&before));
        } else {
            std::fprintf(sink, "pci write %s %02X <- %02X AH=%02X\n", address.c_str(), before.di,
                         PciResultByte(&before), PciResultAh(&after));
        }
        return;
    default:
        if (!answered) {
            std::fprintf(sink, "pci %04X -> not answered\n", before.ax);
        } else {
            std::fprintf(sink, "pci %04X -> AH=%02X CF=%u\n", before.ax, PciResultAh(&after),
                         after.carry);
        }
    }
}

void TraceBdaRead(FILE* sink, uint16_t offset, uint16_t value)
{
    std::fprintf(sink, "bda read 0x%02X -> 0x%04X\n", offset, value);
}

void TraceBdaWrite(FILE* sink, uint16_t offset, uint16_t value)
{
    std::fprintf(sink, "bda write 0x%02X <- 0x%04X\n", offset, value);
}

void TraceIn(FILE* sink, uint16_t port, uint8_t value)
{
    std::fprintf(sink, "io in 0x%04X -> 0x%02X\n", port, value);
}

void TraceOut(FILE* sink, uint16_t port, uint8_t value)
{
    std::fprintf(sink, "io out 0x%04X <- 0x%02X\n", port, value);
}

void TraceNoDevice(FILE* sink, uint16_t port)
{
    std::fprintf(sink, "io none 0x%04X\n", port);
}

}  // namespace sim
