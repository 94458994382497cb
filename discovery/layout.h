// Which of a card function's I/O bases are serial and which parallel ports.
#ifndef TARVOKIN_DISCOVERY_LAYOUT_H
#define TARVOKIN_DISCOVERY_LAYOUT_H

#include <stdint.h>

#include "discovery/func_setup.h"

// The I/O window of one card port; a single I/O BAR holds eight of them.
#define IO_WINDOW_SIZE 8

// Layout types, bits 12-15 of the subsystem ID; any other type has no ports.
#define LAYOUT_TYPE_MASK 0xF000

enum LayoutType {
    LAYOUT_ONE_SERIAL = 0x1000,
    LAYOUT_ONE_PARALLEL = 0x2000,
    LAYOUT_COUNTS_IN_LOW_BYTE = 0x3000,  // serial count bits 0-3, parallel 4-7
};

// Counts and positions of one layout the subsystem ID can announce.
struct PortLayout {
    uint8_t CountByte;  // low byte of a LAYOUT_COUNTS_IN_LOW_BYTE subsystem ID
    uint8_t SerialCount;
    uint8_t ParallelCount;
    uint8_t SerialBarStart;
    uint8_t ParallelBarStart;
};

// Every valid count byte, the first one also standing for an invalid byte.
#define PORT_LAYOUT_COUNT 15
extern const PortLayout g_PortLayouts[PORT_LAYOUT_COUNT];

// Writes the layout fields of res from the subsystem ID of a card function
// (none for any other); splits a single I/O BAR into eight 8-byte windows.
void DecodePortLayout(FuncResources* res, uint16_t vendorId, uint16_t deviceId,
                      uint16_t subSystemId);

// Position in IoBase of port n (from 0) of a kind (PORT_COM, PORT_LPT):
// the base; a parallel port's second block is at the position after it.
int16_t PortPosition(const FuncResources* res, int16_t kind, int16_t n);

#endif
