// Where a card function's serial and parallel ports sit, read from its
// subsystem ID: the hardware the simulator places behind the BARs of a card
// function that comes from a dump. The layout is the installer's own
// decoding (discovery/layout.h); the check of that decoding is an
// independent rule in tests/sim/card_layout_test.cpp, compared over every
// subsystem ID.
#ifndef TARVOKIN_SIM_CARD_LAYOUT_H
#define TARVOKIN_SIM_CARD_LAYOUT_H

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim.h"

namespace sim {

// Ports as positions among the function's usable I/O bases: serial port k at
// serial_start + k, parallel port k at parallel_start + 2k with its ECP block
// at the position after it.
struct CardLayout {
    int serial_count = 0;
    int parallel_count = 0;
    int serial_start = 0;
    int parallel_start = 0;
};

// The installer's layout of a card function; nothing for a function that is
// not one.
std::optional<CardLayout> DecodeCardLayout(uint16_t vendor, uint16_t device, uint16_t subsystem);

// The port devices of `f` as its layout and BARs place them (none for a
// function that is not a card function), with loopback plugs or none.
std::vector<Port> CardPorts(const PciFunction& f, bool loopback);

}  // namespace sim

#endif
