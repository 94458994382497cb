#include "sim/bridges.h"

extern "C" {
#include <pci/header.h>
}

#include "pci/pci_config_regs.h"
#include "sim/sim.h"

namespace sim {

namespace {

// A bridge's I/O base and limit registers hold address bits 15:12; the
// window's limit runs to the end of its 4 KB block.
constexpr uint32_t kIoWindowShift = 8;
constexpr uint32_t kIoWindowBlockEnd = 0xFFF;

// Programming interface of a PCI-to-PCI bridge with subtractive decode.
constexpr uint8_t kSubtractiveDecode = 0x01;

// ISA enable: in every 1 KB block only the first 256 ports (the ISA
// addresses) pass; the 768 above them are the ISA cards' aliases.
constexpr uint32_t kIsaAliasBits = 0x300;
constexpr uint32_t kIsaSpaceEnd = 0x10000;

// VGA enable: the VGA registers pass, with their 10-bit aliases unless the
// bridge decodes all 16 bits.
struct PortRange {
    uint32_t first, last;
};
constexpr PortRange kVgaRanges[] = {{0x3B0, 0x3BB}, {0x3C0, 0x3DF}};
constexpr uint32_t kTenBitDecode = 0x3FF;

uint32_t UpperIoBits(const PciFunction& f, int offset)
{
    if ((f.config[PCI_IO_BASE] & PCI_IO_RANGE_TYPE_MASK) != PCI_IO_RANGE_TYPE_32)
        return 0;
    return static_cast<uint32_t>(f.Word(offset)) << 16;
}

bool InIoWindow(const PciFunction& f, uint32_t port)
{
    const uint32_t base =
        UpperIoBits(f, PCI_IO_BASE_UPPER16) |
        static_cast<uint32_t>(f.config[PCI_IO_BASE] & PCI_IO_RANGE_MASK) << kIoWindowShift;
    const uint32_t limit =
        UpperIoBits(f, PCI_IO_LIMIT_UPPER16) |
        static_cast<uint32_t>(f.config[PCI_IO_LIMIT] & PCI_IO_RANGE_MASK)
            << kIoWindowShift |
        kIoWindowBlockEnd;
    return port >= base && port <= limit;
}

bool InVgaRanges(const PciFunction& f, uint32_t port)
{
    const uint16_t control = f.Word(PCI_BRIDGE_CONTROL);
    if (!(control & PCI_BRIDGE_CTL_VGA))
        return false;
    const uint32_t decoded = (control & PCI_BRIDGE_CTL_VGA_16BIT) ? port : port & kTenBitDecode;
    for (const PortRange& r : kVgaRanges)
        if (decoded >= r.first && decoded <= r.last)
            return true;
    return false;
}

}  // namespace

bool IsPciBridge(const PciFunction& f)
{
    return (f.config[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) == PCI_HEADER_TYPE_BRIDGE;
}

uint8_t SecondaryBus(const PciFunction& f)
{
    return f.config[PCI_SECONDARY_BUS];
}

bool BridgePassesIo(const PciFunction& f, uint32_t port)
{
    if (!(f.Word(PCI_COMMAND) & PCI_COMMAND_IO))
        return false;
    if (f.Word(PCI_CLASS_DEVICE) == PCI_CLASS_BRIDGE_PCI && f.config[PCI_CLASS_PROG] == kSubtractiveDecode)
        return true;
    if (InVgaRanges(f, port))
        return true;
    if (!InIoWindow(f, port))
        return false;
    const bool isa_alias = port < kIsaSpaceEnd && (port & kIsaAliasBits) != 0;
    return !((f.Word(PCI_BRIDGE_CONTROL) & PCI_BRIDGE_CTL_NO_ISA) && isa_alias);
}

}  // namespace sim
