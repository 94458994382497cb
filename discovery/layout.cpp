#include "discovery/layout.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "ports/slots.h"

// Every valid count byte: serial count s (bits 0-3) and parallel count p
// (bits 4-7), not both 0, with s + 2p <= 6 (a parallel port takes two
// positions). Parallel ports follow the serial ports from the next even
// position; for 0x12 the parallel pair comes first and the one serial port
// follows it.
const PortLayout g_PortLayouts[PORT_LAYOUT_COUNT] = {
    // byte serial parallel serialStart parallelStart
    {0x01, 1, 0, 0, 0}, {0x02, 2, 0, 0, 0}, {0x03, 3, 0, 0, 0}, {0x04, 4, 0, 0, 0},
    {0x05, 5, 0, 0, 0}, {0x06, 6, 0, 0, 0}, {0x10, 0, 1, 0, 0}, {0x11, 1, 1, 0, 2},
    {0x12, 1, 1, 2, 0}, {0x13, 3, 1, 0, 4}, {0x14, 4, 1, 0, 4}, {0x20, 0, 2, 0, 0},
    {0x21, 1, 2, 0, 2}, {0x22, 2, 2, 0, 2}, {0x30, 0, 3, 0, 0},
};

#define LAYOUT_ONE_SERIAL_BYTE 0x01    // the layout of type LAYOUT_ONE_SERIAL
#define LAYOUT_ONE_PARALLEL_BYTE 0x10  // the layout of type LAYOUT_ONE_PARALLEL

// The row of a count byte; an invalid byte gives one serial port.
static const PortLayout* FindLayout(uint8_t countByte)
{
    for (const PortLayout& layout : g_PortLayouts) {
        if (layout.CountByte == countByte)
            return &layout;
    }
    return &g_PortLayouts[0];
}

static void ApplyLayout(FuncResources* res, const PortLayout& layout)
{
    res->SerialCount = layout.SerialCount;
    res->ParallelCount = layout.ParallelCount;
    res->SerialBarStart = layout.SerialBarStart;
    res->ParallelBarStart = layout.ParallelBarStart;
}

static void SplitSingleBar(FuncResources* res)
{
    for (int16_t i = 1; i < IO_BASE_ENTRIES; i++)
        res->IoBase[i] = (uint16_t)(res->IoBase[0] + IO_WINDOW_SIZE * i);
}

void DecodePortLayout(FuncResources* res, uint16_t vendorId, uint16_t deviceId,
                      uint16_t subSystemId)
{
    res->SerialCount = res->ParallelCount = 0;
    res->SerialBarStart = res->ParallelBarStart = 0;
    if (!IsAcceptedCardFunction(vendorId, deviceId))
        return;
    uint16_t type = subSystemId & LAYOUT_TYPE_MASK;
    uint8_t countByte = (uint8_t)subSystemId;
    if (type == LAYOUT_ONE_SERIAL)
        countByte = LAYOUT_ONE_SERIAL_BYTE;
    else if (type == LAYOUT_ONE_PARALLEL)
        countByte = LAYOUT_ONE_PARALLEL_BYTE;
    if (type == LAYOUT_ONE_SERIAL || type == LAYOUT_ONE_PARALLEL ||
        type == LAYOUT_COUNTS_IN_LOW_BYTE)
        ApplyLayout(res, *FindLayout(countByte));
    if (res->IoBarCount == 1)
        SplitSingleBar(res);
}

int16_t PortPosition(const FuncResources* res, int16_t kind, int16_t n)
{
    if (kind == PORT_COM)
        return (int16_t)(res->SerialBarStart + n);
    return (int16_t)(res->ParallelBarStart + 2 * n);
}
