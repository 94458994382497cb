// The card's identity, stated once: its vendor, the device IDs of its
// functions and the vendor names.
#ifndef TARVOKIN_DISCOVERY_CARD_TABLE_H
#define TARVOKIN_DISCOVERY_CARD_TABLE_H

#include <stdint.h>

#define CARD_VENDOR_ID 0x6A5C
#define CARD_DEVICE_FIRST 0x5101  // accepted device IDs: FIRST..LAST
#define CARD_DEVICE_LAST 0x5105
#define CARD_DEVICE_SKIPPED 0x5106     // passed over by the scan
#define CARD_SUBSYSTEM_SKIPPED 0xDEAD  // with FIRST or LAST: passed over

// 1 for the card vendor's device IDs CARD_DEVICE_FIRST..CARD_DEVICE_LAST.
int16_t IsAcceptedCardFunction(uint16_t vendorId, uint16_t deviceId);

// The vendor name the low byte of a subsystem vendor ID picks; the first
// name when that is past the names.
const char* CardVendorName(uint16_t subVendorId);

#endif
