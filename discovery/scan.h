// The PCI bus scan.
#ifndef TARVOKIN_DISCOVERY_SCAN_H
#define TARVOKIN_DISCOVERY_SCAN_H

#include <stdint.h>

// Walks buses 0..g_PciLastBus (never 255), identifies and sets up every card
// function and prints the device count. Returns 0.
int16_t ScanPciBus();

#endif
