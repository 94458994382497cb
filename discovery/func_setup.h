// Per-function setup: IRQ and I/O bases, layout, remap, report, ports.
#ifndef TARVOKIN_DISCOVERY_FUNC_SETUP_H
#define TARVOKIN_DISCOVERY_FUNC_SETUP_H

#include <stdint.h>

#include "pci/pci_bios.h"
#include "pci/pci_config_regs.h"

#define IO_BASE_ENTRIES 8
#define BAR_COUNT PCI_BAR_COUNT

// FuncResources of the card function being handled (with the layout fields).
extern uint8_t g_IrqLine;
extern uint16_t g_FuncIrq;
extern int16_t g_IoBarCount;
extern uint16_t g_IoBase[IO_BASE_ENTRIES];
extern uint16_t g_IoBarNum[BAR_COUNT];

// Zeroes all of FuncResources, layout fields included.
void ClearFuncResources();

void SetupCardFunction(uint8_t bus, uint8_t device, uint8_t function, PciConfigImage image);
void ReportFuncResources(const PciConfigImage image);

#endif
