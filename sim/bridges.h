// PCI-to-PCI bridges as the simulated PC's I/O decoder sees them: port I/O
// reaches a function behind a bridge only where the bridge passes it on to
// its secondary bus. A port moved outside its bridges' windows is dead, as
// on a real PC.
#ifndef TARVOKIN_SIM_BRIDGES_H
#define TARVOKIN_SIM_BRIDGES_H

#include <cstdint>

namespace sim {

struct PciFunction;

// Whether `f` has a PCI-to-PCI bridge's (type 1) configuration header.
bool IsPciBridge(const PciFunction& f);

// The bus number behind the bridge `f`.
uint8_t SecondaryBus(const PciFunction& f);

// Whether the bridge `f` passes port I/O at `port` from its primary bus to
// its secondary one: with I/O space enabled in its command register, inside
// its I/O window (but for the ISA alias ranges when its ISA enable bit is
// set) or in the VGA ranges when its VGA enable bit is set; a subtractive
// decode bridge passes every port.
bool BridgePassesIo(const PciFunction& f, uint32_t port);

}  // namespace sim

#endif
