// The PCI bus scan.
#ifndef TARVOKIN_DISCOVERY_SCAN_H
#define TARVOKIN_DISCOVERY_SCAN_H

#include <stdint.h>

#include "discovery/func_setup.h"
#include "ports/slots.h"

// Walks buses 0..PciLastBus (never 255), identifies and sets up every card
// function (its resources in res, its ports in tables) and prints the device
// count. Returns 0.
int16_t ScanPciBus(FuncResources* res, PortSlotTables* tables);

#endif
