#include "pci/pci_bridge.h"

#include "pci/pci_bios.h"
#include "pci/pci_bios_call.h"
#include "pci/pci_config_regs.h"

#define ISA_ALIAS_BITS 0x300u  // address bits 9-8: the 768 ports above each 1K block's first 256
#define IO_BLOCK_SHIFT 12      // a window's ends are 4K blocks

int IsPciBridgeHeader(const uint8_t* header)
{
    return (header[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) == PCI_HEADER_LAYOUT_BRIDGE;
}

// Whether the port's 4K block lies in the I/O window: the base and limit
// registers hold its first and last block in bits 7-4. (A 32-bit window's
// upper address bits are 0 on a PC, whose I/O space ends at 64K.)
static int InIoWindow(const uint8_t* header, uint16_t port)
{
    uint8_t block = (uint8_t)(port >> IO_BLOCK_SHIFT);
    return block >= (header[PCI_CFG_IO_BASE] >> 4) && block <= (header[PCI_CFG_IO_LIMIT] >> 4);
}

int BridgePassesPort(const uint8_t* header, uint16_t port)
{
    if (!(header[PCI_CFG_COMMAND] & PCI_COMMAND_IO_SPACE))
        return 0;
    if (header[PCI_CFG_PROG_IF] == PCI_PROG_IF_SUBTRACTIVE &&
        ImageWord(header, PCI_CFG_CLASS_DEVICE) == PCI_CLASS_PCI_BRIDGE)
        return 1;
    if ((header[PCI_CFG_BRIDGE_CONTROL] & PCI_BRIDGE_ISA_ENABLE) && (port & ISA_ALIAS_BITS))
        return 0;
    return InIoWindow(header, port);
}

// Reads the header of the bridge whose secondary bus is `bus`, the first in
// address order; 0 when there is none. PC firmware numbers the buses so
// that a bridge's own bus lies below its secondary bus: only those buses
// are searched, which also ends every climb.
static int FindBridgeTo(uint8_t bus, uint8_t* header, uint8_t* bridgeBus)
{
    for (uint8_t b = 0; b < bus; b++) {
        for (uint16_t devfn = 0; devfn < PCI_DEVICE_COUNT * PCI_FUNCTION_COUNT; devfn++) {
            uint8_t device = PciAddressDevice(devfn), function = PciAddressFunction(devfn);
            if (PciReadConfigBlock(b, device, function, header + PCI_CFG_HEADER_TYPE,
                                   PCI_CFG_HEADER_TYPE, 1) == 1 &&
                IsPciBridgeHeader(header) &&
                PciReadConfigBlock(b, device, function, header, 0, PCI_BRIDGE_HEADER_SIZE) ==
                    PCI_BRIDGE_HEADER_SIZE &&
                header[PCI_CFG_SECONDARY_BUS] == bus) {
                *bridgeBus = b;
                return 1;
            }
        }
    }
    return 0;
}

int PortsReachBus(uint8_t bus, uint16_t first, uint16_t last)
{
    uint8_t header[PCI_BRIDGE_HEADER_SIZE];
    while (bus != 0) {
        uint8_t bridgeBus;
        if (!FindBridgeTo(bus, header, &bridgeBus))
            return 1;
        if (!BridgePassesPort(header, first) || !BridgePassesPort(header, last))
            return 0;
        bus = bridgeBus;
    }
    return 1;
}
