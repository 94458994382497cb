#include "discovery/layout.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "ports/slots.h"

// Every valid count byte: serial count s (bits 0-3) and parallel count p
// (bits 4-7), not both 0, with s + 2p <= 6 (a parallel port takes two
// positions). Parallel ports follow the serial ports from the next even
// position, the positions skipped in between counted in parallelSkip; for
// 0x12 the parallel pair comes first and the one serial port follows it.
static const PortLayout kLayouts[] = {
    // byte serial parallel serialStart parallelStart skip
    {0x01, 1, 0, 0, 0, 0}, {0x02, 2, 0, 0, 0, 0}, {0x03, 3, 0, 0, 0, 0}, {0x04, 4, 0, 0, 0, 0},
    {0x05, 5, 0, 0, 0, 0}, {0x06, 6, 0, 0, 0, 0}, {0x10, 0, 1, 0, 0, 0}, {0x11, 1, 1, 0, 2, 1},
    {0x12, 1, 1, 2, 0, 0}, {0x13, 3, 1, 0, 4, 1}, {0x14, 4, 1, 0, 4, 0}, {0x20, 0, 2, 0, 0, 0},
    {0x21, 1, 2, 0, 2, 1}, {0x22, 2, 2, 0, 2, 0}, {0x30, 0, 3, 0, 0, 0},
};

#define LAYOUT_ONE_SERIAL_BYTE 0x01    // the layout of type LAYOUT_ONE_SERIAL
#define LAYOUT_ONE_PARALLEL_BYTE 0x10  // the layout of type LAYOUT_ONE_PARALLEL

// The row of a count byte; an invalid byte gives one serial port.
static const PortLayout* FindLayout(uint8_t countByte)
{
    for (const PortLayout& layout : kLayouts) {
        if (layout.countByte == countByte)
            return &layout;
    }
    return &kLayouts[0];
}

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

// The layout of a card table row's own counts, for subsystem IDs that
// announce none: parallel ports from the even position after the serial ones.
static void ApplyCardEntry(FuncResources* res, const CardEntry& entry)
{
    int16_t serial = (int16_t)entry.serialCount;
    int16_t parallel = (int16_t)entry.parallelCount;
    res->g_SerialBarStart = RoundUpToEven((int16_t)entry.serialBarStart);
    res->g_ParallelBarStart = RoundUpToEven(parallel > 0 ? serial : 0);
    res->g_SerialCount = serial;
    res->g_ParallelCount = parallel;
    if (res->g_ParallelBarStart > serial && parallel > 0)
        res->g_ParallelSkip = (int16_t)(res->g_ParallelBarStart - serial);
}

static void ApplyLayout(FuncResources* res, const PortLayout& layout)
{
    res->g_SerialCount = layout.serialCount;
    res->g_ParallelCount = layout.parallelCount;
    res->g_SerialBarStart = layout.serialBarStart;
    res->g_ParallelBarStart = layout.parallelBarStart;
    res->g_ParallelSkip = layout.parallelSkip;
}

static void SplitSingleBar(FuncResources* res)
{
    for (int16_t i = 1; i < IO_BASE_ENTRIES; i++)
        res->g_IoBase[i] = (uint16_t)(res->g_IoBase[0] + IO_WINDOW_SIZE * i);
}

void DecodePortLayout(FuncResources* res, uint16_t vendorId, uint16_t deviceId,
                      uint16_t subSystemId)
{
    res->g_KnownCard = res->g_SerialCount = res->g_ParallelCount = 0;
    res->g_ParallelSkip = res->g_SerialBarStart = res->g_ParallelBarStart = 0;
    if (!IsAcceptedCardFunction(vendorId, deviceId))
        return;
    const CardEntry* entry = FindCardEntry(vendorId, deviceId);
    if (!entry)
        return;
    res->g_KnownCard = 1;

    uint16_t type = subSystemId & LAYOUT_TYPE_MASK;
    if (type == LAYOUT_ONE_SERIAL || type == LAYOUT_ONE_PARALLEL ||
        type == LAYOUT_COUNTS_IN_LOW_BYTE) {
        uint8_t countByte = (uint8_t)subSystemId;
        if (type == LAYOUT_ONE_SERIAL)
            countByte = LAYOUT_ONE_SERIAL_BYTE;
        else if (type == LAYOUT_ONE_PARALLEL)
            countByte = LAYOUT_ONE_PARALLEL_BYTE;
        ApplyLayout(res, *FindLayout(countByte));
    } else {
        ApplyCardEntry(res, *entry);
    }
    if (res->g_IoBarCount == 1)
        SplitSingleBar(res);
}

int16_t PortPosition(const FuncResources* res, int16_t kind, int16_t n)
{
    if (kind == PORT_COM)
        return (int16_t)(res->g_SerialBarStart + n);
    return (int16_t)(res->g_ParallelBarStart + 2 * n);
}
