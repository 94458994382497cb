// Per-function setup: IRQ and I/O bases, layout, remap, report, ports.
#ifndef TARVOKIN_DISCOVERY_FUNC_SETUP_H
#define TARVOKIN_DISCOVERY_FUNC_SETUP_H

#include <stdint.h>

#include "pci/pci_bios.h"
#include "pci/pci_config_regs.h"

struct PortSlotTables;

#define IO_BASE_ENTRIES 8
#define BAR_COUNT PCI_BAR_COUNT

// FuncResources: the card function being handled. A position is an index
// into IoBase. The layout fields are written by DecodePortLayout
// (layout.h): serial port k sits at position SerialBarStart + k, parallel
// port k at ParallelBarStart + 2k (its base) and the position after it
// (its second block, 0x400 above).
struct FuncResources {
    uint16_t FuncIrq;
    int16_t IoBarCount;
    // Accepted I/O bases with bit 0 cleared, as taken from the BARs; a port
    // moved to a custom file base holds that base as the file gives it (an
    // odd one stays odd in the output), so the steps after the remap clear
    // bit 0 where they compare or test a base (slots.h, self_test.h).
    uint16_t IoBase[IO_BASE_ENTRIES];
    uint16_t IoBarNum[BAR_COUNT];  // the BAR each base came from
    int16_t SerialCount;
    int16_t ParallelCount;
    int16_t SerialBarStart;
    int16_t ParallelBarStart;
};

// imageComplete: every one of the image's 256 bytes was read. A function
// read only in part gets no I/O base, so a byte that failed to read (and
// stands in the image as 0xFF) never becomes a port base; it is reported
// from the image as read and its ports are left alone.
void SetupCardFunction(FuncResources* res, PortSlotTables* slots, uint8_t bus, uint8_t device,
                       uint8_t function, PciConfigImage image, int imageComplete);
void ReportFuncResources(const PciConfigImage image);

#endif
