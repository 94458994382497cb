// Port layout decoding from the subsystem ID, and the single-BAR split.
#include <gtest/gtest.h>

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "core_state.h"
#include "fake_platform.h"

namespace {

struct LayoutCase {
    uint16_t subsystem;
    int16_t serial, parallel, serialStart, parallelStart;
};

void Decode(uint16_t subsystem, uint16_t device = 0x5102)
{
    g_FuncIdentity.g_VendorId = CARD_VENDOR_ID;
    g_FuncIdentity.g_DeviceId = device;
    DecodePortLayout(&g_Res, CARD_VENDOR_ID, device, subsystem);
}

void ExpectLayout(const LayoutCase& c)
{
    SCOPED_TRACE(::testing::Message() << "subsystem 0x" << std::hex << c.subsystem);
    ResetFake();
    Decode(c.subsystem);
    EXPECT_EQ(g_Res.g_SerialCount, c.serial);
    EXPECT_EQ(g_Res.g_ParallelCount, c.parallel);
    EXPECT_EQ(g_Res.g_SerialBarStart, c.serialStart);
    EXPECT_EQ(g_Res.g_ParallelBarStart, c.parallelStart);
}

TEST(LayoutTest, EveryValidCountByte)
{
    const LayoutCase cases[] = {
        {0x3001, 1, 0, 0, 0}, {0x3002, 2, 0, 0, 0}, {0x3003, 3, 0, 0, 0}, {0x3004, 4, 0, 0, 0},
        {0x3005, 5, 0, 0, 0}, {0x3006, 6, 0, 0, 0}, {0x3010, 0, 1, 0, 0}, {0x3011, 1, 1, 0, 2},
        {0x3012, 1, 1, 2, 0}, {0x3013, 3, 1, 0, 4}, {0x3014, 4, 1, 0, 4}, {0x3020, 0, 2, 0, 0},
        {0x3021, 1, 2, 0, 2}, {0x3022, 2, 2, 0, 2}, {0x3030, 0, 3, 0, 0},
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
    g_Res.g_IoBarCount = 1;
    g_Res.g_IoBase[0] = 0xFFE0;
    Decode(0x0000);  // whatever the layout type
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(g_Res.g_IoBase[i], (uint16_t)(0xFFE0 + 8 * i)) << i;
    EXPECT_EQ(g_Res.g_IoBarCount, 1);
}

TEST(LayoutTest, NoSplitWithoutExactlyOneBarOrForForeignDevices)
{
    ResetFake();
    g_Res.g_IoBarCount = 0;
    g_Res.g_IoBase[0] = 0xE000;
    Decode(0x3002);
    EXPECT_EQ(g_Res.g_IoBase[1], 0);

    ResetFake();
    g_Res.g_IoBarCount = 1;
    g_Res.g_IoBase[0] = 0xE000;
    Decode(0x3002, 0x5106);
    EXPECT_EQ(g_Res.g_IoBase[1], 0);
    EXPECT_EQ(g_Res.g_SerialCount, 0);
}

}  // namespace
