#include "discovery/card_table.h"

FuncIdentity g_FuncIdentity;

const CardEntry g_CardTable[CARD_TABLE_ROWS] = {
    {CARD_VENDOR_ID, CARD_DEVICE_FIRST, 0, 0, 0, 0, 0},
    {CARD_VENDOR_ID, CARD_DEVICE_FIRST + 1, 0, 0, 0, 0, 0},
    {CARD_VENDOR_ID, CARD_DEVICE_FIRST + 2, 0, 0, 0, 0, 0},
    {CARD_VENDOR_ID, CARD_DEVICE_FIRST + 3, 0, 0, 0, 0, 0},
    {CARD_VENDOR_ID, CARD_DEVICE_LAST, 0, 0, 0, 0, 0},
};

const char* const g_VendorNames[] = {"Brenmark Semiconductor"};
const uint16_t g_VendorNameCount = sizeof(g_VendorNames) / sizeof(g_VendorNames[0]);

int16_t IsAcceptedCardFunction(uint16_t vendorId, uint16_t deviceId)
{
    return vendorId == CARD_VENDOR_ID && deviceId >= CARD_DEVICE_FIRST &&
           deviceId <= CARD_DEVICE_LAST;
}

uint16_t LookupCardEntry()
{
    // The subsystem vendor's low byte picks the name; one name so far.
    g_FuncIdentity.g_VendorNameIdx = (uint8_t)g_FuncIdentity.g_SubVendorId;
    if (g_FuncIdentity.g_VendorNameIdx >= g_VendorNameCount)
        g_FuncIdentity.g_VendorNameIdx = 0;
    for (uint16_t row = 0; row < CARD_TABLE_ROWS; row++) {
        if (g_CardTable[row].deviceId == g_FuncIdentity.g_DeviceId)
            return row;
    }
    return CARD_TABLE_ROWS;
}
