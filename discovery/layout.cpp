#include "discovery/layout.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"

int16_t g_KnownCard;
int16_t g_SerialCount;
int16_t g_ParallelCount;
int16_t g_SerialBarStart;
int16_t g_ParallelBarStart;
int16_t g_ParallelSkip;

enum LayoutType {
    LAYOUT_ONE_SERIAL = 0x1000,
    LAYOUT_ONE_PARALLEL = 0x2000,
    LAYOUT_COUNTS_IN_LOW_BYTE = 0x3000,
};

#define LAYOUT_PARALLEL_FIRST 0x12  // low byte handled as parallel pair, then serial

static const CardEntry* FindCardEntry(uint16_t vendorId, uint16_t deviceId)
{
    for (const CardEntry& entry : g_CardTable) {
        if (entry.vendorId == vendorId && entry.deviceId == deviceId)
            return &entry;
    }
    return 0;
}

static int16_t RoundUpToEven(int16_t value)
{
    return (int16_t)((value + 1) & ~1);
}

// Serial and parallel counts announced by a type 0x3000 low byte; an
// invalid pair falls back to one serial port.
static void CountsFromLowByte(uint8_t lowByte, int16_t* serial, int16_t* parallel)
{
    int16_t s = lowByte & 0x0F;
    int16_t p = (lowByte >> 4) & 0x0F;
    if ((s == 0 && p == 0) || s + 2 * p > 6) {
        s = 1;
        p = 0;
    }
    *serial = s;
    *parallel = p;
}

static void SplitSingleBar()
{
    for (int16_t i = 1; i < IO_BASE_ENTRIES; i++)
        g_IoBase[i] = (uint16_t)(g_IoBase[0] + 8 * i);
}

static void ApplyCounts(int16_t serial, int16_t parallel, int16_t serialStart)
{
    int16_t parallelStart = parallel > 0 ? serial : 0;
    g_SerialBarStart = RoundUpToEven(serialStart);
    g_ParallelBarStart = RoundUpToEven(parallelStart);
    g_SerialCount = serial;
    g_ParallelCount = parallel;
    g_ParallelSkip = 0;
    if (g_ParallelBarStart > serial && parallel > 0)
        g_ParallelSkip = (int16_t)(g_ParallelBarStart - serial);
}

void DecodePortLayout(uint16_t vendorId, uint16_t deviceId, uint16_t subSystemId)
{
    g_KnownCard = g_SerialCount = g_ParallelCount = 0;
    g_ParallelSkip = g_SerialBarStart = g_ParallelBarStart = 0;
    if (!IsAcceptedCardFunction(g_VendorId, g_DeviceId))
        return;
    const CardEntry* entry = FindCardEntry(vendorId, deviceId);
    if (!entry)
        return;
    g_KnownCard = 1;

    int16_t serial = (int16_t)entry->serialCount;
    int16_t parallel = (int16_t)entry->parallelCount;
    int16_t serialStart = (int16_t)entry->serialBarStart;
    uint16_t type = subSystemId & 0xF000;
    if (type == LAYOUT_ONE_SERIAL) {
        serial = 1, parallel = 0, serialStart = 0;
    } else if (type == LAYOUT_ONE_PARALLEL) {
        serial = 0, parallel = 1, serialStart = 0;
    } else if (type == LAYOUT_COUNTS_IN_LOW_BYTE) {
        CountsFromLowByte((uint8_t)subSystemId, &serial, &parallel);
        serialStart = 0;
    }
    ApplyCounts(serial, parallel, serialStart);

    if (type == LAYOUT_COUNTS_IN_LOW_BYTE && (uint8_t)subSystemId == LAYOUT_PARALLEL_FIRST) {
        g_SerialCount = 1;
        g_ParallelCount = 1;
        g_SerialBarStart = 2;
        g_ParallelBarStart = 0;
        g_ParallelSkip = 0;
    }
    if (g_IoBarCount == 1)
        SplitSingleBar();
}
