// Identity of the function at hand, the supported card functions and the
// vendor names.
#ifndef TARVOKIN_DISCOVERY_CARD_TABLE_H
#define TARVOKIN_DISCOVERY_CARD_TABLE_H

#include <stdint.h>

#define CARD_VENDOR_ID 0x6A5C
#define CARD_DEVICE_FIRST 0x5101  // accepted device IDs: FIRST..LAST
#define CARD_DEVICE_LAST 0x5105
#define CARD_DEVICE_SKIPPED 0x5106     // passed over by the scan
#define CARD_SUBSYSTEM_SKIPPED 0xDEAD  // with FIRST or LAST: passed over
#define CARD_TABLE_ROWS 5

// FuncIdentity: the last function the scan examined; all ones (no
// function) until the first.
struct FuncIdentity {
    uint16_t g_VendorId = 0xFFFF;
    uint16_t g_DeviceId = 0xFFFF;
    uint16_t g_SubVendorId = 0xFFFF;
    uint16_t g_SubSystemId = 0xFFFF;
    uint16_t g_ClassCode = 0xFFFF;
    uint8_t g_RevisionId = 0xFF;
    uint16_t g_VendorNameIdx = 0;
};

extern FuncIdentity g_FuncIdentity;

// Counts and positions are small: bytes keep the table at 10 bytes a row.
struct CardEntry {
    uint16_t vendorId;
    uint16_t deviceId;
    uint8_t serialCount;
    uint8_t parallelCount;
    uint8_t reserved;
    uint8_t serialBarStart;
    uint8_t parallelBarStart;
};

extern const CardEntry g_CardTable[CARD_TABLE_ROWS];
extern const char* const g_VendorNames[];
extern const uint16_t g_VendorNameCount;

// 1 for the card vendor's device IDs 0x5101-0x5105.
int16_t IsAcceptedCardFunction(uint16_t vendorId, uint16_t deviceId);

// Index of the first card table row with g_DeviceId, or CARD_TABLE_ROWS;
// sets g_VendorNameIdx from the low byte of g_SubVendorId (0 when that is
// past the vendor names).
uint16_t LookupCardEntry();

#endif
