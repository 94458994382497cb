// Moving the current card function's ports to legacy or custom bases by
// rewriting its I/O base address registers.
#ifndef TARVOKIN_PORTS_REMAP_H
#define TARVOKIN_PORTS_REMAP_H

#include <stdint.h>

#include "discovery/func_setup.h"
#include "pci/pci_bios.h"
#include "ports/slots.h"

void CheckParallelBaseOrder(FuncResources* res, PortSlotTables* tables, uint8_t bus, uint8_t device,
                            uint8_t function, PciConfigImage image);
int16_t SwapIoBars(FuncResources* res, uint8_t bus, uint8_t device, uint8_t function,
                   PciConfigImage image, uint16_t first, uint16_t second);
// Moves the function's ports; the function setup calls it under -remap
// (which -file sets too).
void RemapToLegacyBases(FuncResources* res, PortSlotTables* tables, uint8_t bus, uint8_t device,
                        uint8_t function, PciConfigImage image);

#endif
