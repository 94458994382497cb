/*
 * Recognises the card's functions by vendor and device ID range, and names a vendor from the low
 * byte of a subsystem vendor ID.
 */
#include "discovery/card_table.h"

static const char* const kVendorNames[] = {"Brenmark Semiconductor"};

int16_t IsAcceptedCardFunction(uint16_t vendorId, uint16_t deviceId)
{
    return vendorId == CARD_VENDOR_ID && deviceId >= CARD_DEVICE_FIRST &&
           deviceId <= CARD_DEVICE_LAST;
}

const char* CardVendorName(uint16_t subVendorId)
{
    uint8_t index = (uint8_t)subVendorId;
    // Any low byte past the table falls back to entry 0, so the index stays within kVendorNames.
    if (index >= sizeof(kVendorNames) / sizeof(kVendorNames[0]))
        index = 0;
    return kVendorNames[index];
}
