// PCI-to-PCI bridges: which ports a bridge passes from its primary bus to
// its secondary one, read from its configuration header, and whether a port
// range reaches a bus through every bridge in front of it. The simulated PC
// decodes port I/O with the same rule.
#ifndef TARVOKIN_PCI_PCI_BRIDGE_H
#define TARVOKIN_PCI_PCI_BRIDGE_H

#include <stdint.h>

// Whether `header` (at least PCI_BRIDGE_HEADER_SIZE bytes of configuration
// space) is a PCI-to-PCI bridge's.
int IsPciBridgeHeader(const uint8_t* header);

// Whether the bridge passes port I/O at `port` to its secondary bus: I/O
// space enabled, and inside its I/O window (of each 1K block only the first
// 256 ports with ISA enable set); every port when it decodes subtractively.
// VGA forwarding is left out: no serial or parallel port sits at the VGA
// ports, so a port there counts as not passed.
int BridgePassesPort(const uint8_t* header, uint16_t port);

// Whether ports first..last reach `bus` from the processor: every bridge in
// front of it (found through the PCI BIOS on the buses below it) must pass
// both ends. A bus no bridge leads to counts as reached, as bus 0.
int PortsReachBus(uint8_t bus, uint16_t first, uint16_t last);

#endif
