// Port layout decoding from the subsystem ID, and the single-BAR split.
#include <gtest/gtest.h>

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "ports/slots.h"
#include "driver/run_state.h"
#include "fake_platform.h"

namespace {

struct LayoutCase {
    uint16_t subsystem;
    int16_t serial, parallel, serialStart, parallelStart;
};

void Decode(uint16_t subsystem, uint16_t device = 0x5102)
{
    g_Run.VendorId = CARD_VENDOR_ID;
    g_Run.DeviceId = device;
    DecodePortLayout(&g_Run.Func, CARD_VENDOR_ID, device, subsystem);
}

void ExpectLayout(const LayoutCase& c)
{
    SCOPED_TRACE(::testing::Message() << "subsystem 0x" << std::hex << c.subsystem);
    ResetFake();
    Decode(c.subsystem);
    EXPECT_EQ(g_Run.Func.SerialCount, c.serial);
    EXPECT_EQ(g_Run.Func.ParallelCount, c.parallel);
    EXPECT_EQ(g_Run.Func.SerialBarStart, c.serialStart);
    EXPECT_EQ(g_Run.Func.ParallelBarStart, c.parallelStart);
}

// Positions a function has: a parallel port takes two of them.
constexpr int kPositions = 6;
constexpr uint8_t kParallelFirst = 0x12;  // announced 2 + 1, built as 1 + 1

bool IsValidCountByte(int serial, int parallel)
{
    return (serial != 0 || parallel != 0) && serial + 2 * parallel <= kPositions;
}

TEST(LayoutTest, EveryCountByteDecodesToItsCountsOrOneSerialPort)
{
    for (int low = 0; low <= 0xFF; low++) {
        SCOPED_TRACE(::testing::Message() << "count byte 0x" << std::hex << low);
        int serial = low & 0x0F, parallel = low >> 4;
        if (!IsValidCountByte(serial, parallel))
            serial = 1, parallel = 0;
        else if (low == kParallelFirst)
            serial = 1;
        ResetFake();
        Decode((uint16_t)(0x3000 | low));
        EXPECT_EQ(g_Run.Func.SerialCount, serial);
        EXPECT_EQ(g_Run.Func.ParallelCount, parallel);
    }
}

// Every port inside the function's positions, none on another's, each
// parallel pair on an even position; the parallel ports follow the serial
// ones from the next even position unless the pair comes first.
TEST(LayoutTest, PositionsFitWithoutOverlapAndParallelPairsEven)
{
    for (int low = 0; low <= 0xFF; low++) {
        SCOPED_TRACE(::testing::Message() << "count byte 0x" << std::hex << low);
        ResetFake();
        Decode((uint16_t)(0x3000 | low));
        int taken[kPositions] = {};
        auto take = [&](int position) {
            ASSERT_GE(position, 0);
            ASSERT_LT(position, kPositions);
            taken[position]++;
        };
        for (int k = 0; k < g_Run.Func.SerialCount; k++)
            take(PortPosition(&g_Run.Func, PORT_COM, (int16_t)k));
        for (int k = 0; k < g_Run.Func.ParallelCount; k++) {
            int16_t position = PortPosition(&g_Run.Func, PORT_LPT, (int16_t)k);
            EXPECT_EQ(position % 2, 0);
            take(position);
            take(position + 1);
        }
        for (int count : taken)
            EXPECT_LE(count, 1);
        if (g_Run.Func.ParallelCount > 0 && low != kParallelFirst)
            EXPECT_EQ(g_Run.Func.ParallelBarStart, (g_Run.Func.SerialCount + 1) & ~1);
        if (low != kParallelFirst)
            EXPECT_EQ(g_Run.Func.SerialBarStart, 0);
    }
}

TEST(LayoutTest, PlacementOfMixedLayouts)
{
    const LayoutCase cases[] = {
        {0x3011, 1, 1, 0, 2},  // one free position before the pair
        {0x3012, 1, 1, 2, 0},  // the pair first, the serial port behind it
        {0x3013, 3, 1, 0, 4}, {0x3014, 4, 1, 0, 4}, {0x3021, 1, 2, 0, 2},
        {0x3022, 2, 2, 0, 2}, {0x3030, 0, 3, 0, 0}, {0x3006, 6, 0, 0, 0},
    };
    for (const LayoutCase& c : cases)
        ExpectLayout(c);
}

TEST(LayoutTest, InvalidCountBytesFallBackToOneSerialPort)
{
    for (uint16_t low : {0x00, 0x07, 0x0F, 0x15, 0x1F, 0x23, 0x31, 0x40, 0xFF})
        ExpectLayout({(uint16_t)(0x3000 | low), 1, 0, 0, 0});
}

TEST(LayoutTest, OtherTypesIgnoreTheLowBits)
{
    ExpectLayout({0x1FFF, 1, 0, 0, 0});
    ExpectLayout({0x2123, 0, 1, 0, 0});
    ExpectLayout({0x3F12, 1, 1, 2, 0});  // bits 8-11 do not spoil the override
    ExpectLayout({0x0012, 0, 0, 0, 0});  // the override is type 0x3000 only
    ExpectLayout({0x4002, 0, 0, 0, 0});
    ExpectLayout({0xF030, 0, 0, 0, 0});
}

TEST(LayoutTest, SingleIoBarBecomesEightWindows)
{
    ResetFake();
    g_Run.Func.IoBarCount = 1;
    g_Run.Func.IoBase[0] = 0xFFE0;
    Decode(0x0000);  // whatever the layout type
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(g_Run.Func.IoBase[i], (uint16_t)(0xFFE0 + 8 * i)) << i;
    EXPECT_EQ(g_Run.Func.IoBarCount, 1);
}

TEST(LayoutTest, NoSplitWithoutExactlyOneBarOrForForeignDevices)
{
    ResetFake();
    g_Run.Func.IoBarCount = 0;
    g_Run.Func.IoBase[0] = 0xE000;
    Decode(0x3002);
    EXPECT_EQ(g_Run.Func.IoBase[1], 0);

    ResetFake();
    g_Run.Func.IoBarCount = 1;
    g_Run.Func.IoBase[0] = 0xE000;
    Decode(0x3002, 0x5106);
    EXPECT_EQ(g_Run.Func.IoBase[1], 0);
    EXPECT_EQ(g_Run.Func.SerialCount, 0);
}

}  // namespace
