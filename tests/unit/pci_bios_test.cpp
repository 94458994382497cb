// PCI BIOS services: presence answers and the block transfers' counting.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "driver/run_state.h"
#include "pci/pci_bios.h"

namespace {

class PciBiosTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
    // A function at bus 0, device 9, function 0 with config bytes 0..255 = k.
    static constexpr uint16_t kAddress = 9 << 3;
    void AddFunction()
    {
        // Each byte equals its offset, so a value read shows which register it came from.
        std::vector<uint8_t> space(256);
        for (int k = 0; k < 256; k++)
            space[k] = (uint8_t)k;
        g_Fake.config[kAddress] = space;
    }
};

struct PresenceCase {
    const char* name;
    bool carry;
    uint16_t signature;
    uint8_t status;
    uint8_t expected;
};

TEST_F(PciBiosTest, PresenceNeedsClearCarrySignatureAndStatusZero)
{
    // Only the first case passes. Each other case changes exactly one field from it.
    const PresenceCase cases[] = {
        {"good", false, PCI_SIGNATURE_LOW, 0, 1},
        {"carry set", true, PCI_SIGNATURE_LOW, 0, 0},
        {"other signature", false, 0x4351, 0, 0},
        {"status not zero", false, PCI_SIGNATURE_LOW, PCI_FUNC_NOT_SUPPORTED, 0},
    };
    for (const PresenceCase& c : cases) {
        ResetFake();
        // Presetting 7 shows that a failed check leaves PciLastBus alone, while a success copies
        // the fake's 3.
        g_Run.PciLastBus = 7;  // left over from an earlier check
        g_Fake.carry = c.carry;
        g_Fake.signature = c.signature;
        g_Fake.status = c.status;
        g_Fake.lastBus = 3;
        EXPECT_EQ(PciBiosPresent(), c.expected) << c.name;
        EXPECT_EQ(g_Run.PciLastBus, c.expected ? 3 : 7) << c.name;
    }
}

TEST_F(PciBiosTest, PresenceStoresLastBus)
{
    g_Fake.lastBus = 5;
    ASSERT_EQ(PciBiosPresent(), 1);
    EXPECT_EQ(g_Run.PciLastBus, 5);
}

TEST_F(PciBiosTest, BlockTransfersRefusedWithoutAnyCall)
{
    AddFunction();
    uint8_t buffer[256] = {};
    g_Run.PciLastBus = 0;
    // Calls are refused for a count of 0, for a range past 0xFFFF (0xFFF0 + 0x20 = 0x10010) and
    // for a bus above PciLastBus. None of them reaches the BIOS.
    EXPECT_EQ(PciReadConfigBlock(0, 9, 0, buffer, 0, 0), 0);          // count 0
    EXPECT_EQ(PciReadConfigBlock(0, 9, 0, buffer, 0xFFF0, 0x20), 0);  // wraps past 0xFFFF
    EXPECT_EQ(PciReadConfigBlock(1, 9, 0, buffer, 0, 4), 0);          // bus above the last
    EXPECT_EQ(PciWriteConfigBlock(1, 9, 0, buffer, 0x10, 2), 0);
    EXPECT_EQ(PciWriteConfigBlock(0, 9, 0, buffer, 0x10, 0), 0);
    EXPECT_TRUE(g_Fake.pciCalls.empty());
    g_Run.PciLastBus = 1;
    // Bus 1 has no configuration entry, so its reads give 0xFF, but the calls succeed and all 4
    // bytes count.
    EXPECT_EQ(PciReadConfigBlock(1, 9, 0, buffer, 0, 4), 4);  // the last bus itself is scanned
}

TEST_F(PciBiosTest, BlockReadCountsGoodBytesAndKeepsOffsets)
{
    AddFunction();
    g_Fake.failing.insert({kAddress, 0x11});
    g_Fake.failing.insert({kAddress, 0x13});
    uint8_t buffer[8] = {};
    // Eight bytes are read from 0x10 and two of them fail, giving 6. A failed byte keeps its slot,
    // so buffer[2] still holds register 0x12 and nothing shifts.
    EXPECT_EQ(PciReadConfigBlock(0, 9, 0, buffer, 0x10, 8), 6);
    EXPECT_EQ(buffer[0], 0x10);
    EXPECT_EQ(buffer[1], 0xFF);  // CL of the failed call
    EXPECT_EQ(buffer[2], 0x12);
    EXPECT_EQ(buffer[4], 0x14);
    EXPECT_EQ(buffer[7], 0x17);
}

TEST_F(PciBiosTest, BlockReadMasksDeviceAndFunction)
{
    AddFunction();
    uint8_t buffer[4];
    // Device 41 and function 8 must end up as device 9, function 0, which is BX 0x48.
    EXPECT_EQ(PciReadConfigBlock(0, 9 + 32, 8, buffer, 0, 4), 4);
    EXPECT_EQ(g_Fake.pciCalls[0].bx, kAddress);
}

TEST_F(PciBiosTest, BlockWriteReadsEachByteBackBeforeTheNext)
{
    AddFunction();
    uint8_t image[256] = {};
    image[0x14] = 0xF9;
    image[0x15] = 0x02;
    // Each byte is written and then read back before the next byte, so two bytes take four calls
    // in that order.
    EXPECT_EQ(PciWriteConfigBlock(0, 9, 0, image, 0x14, 2), 2);
    ASSERT_EQ(g_Fake.pciCalls.size(), 4u);
    const uint16_t expectedAx[] = {PCI_WRITE_CONFIG_BYTE, PCI_READ_CONFIG_BYTE,
                                   PCI_WRITE_CONFIG_BYTE, PCI_READ_CONFIG_BYTE};
    const uint16_t expectedDi[] = {0x14, 0x14, 0x15, 0x15};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(g_Fake.pciCalls[i].ax, expectedAx[i]) << i;
        EXPECT_EQ(g_Fake.pciCalls[i].di, expectedDi[i]) << i;
    }
    EXPECT_EQ(g_Fake.pciCalls[0].value, 0xF9);
    EXPECT_EQ(g_Fake.pciCalls[2].value, 0x02);
    EXPECT_EQ(g_Fake.config[kAddress][0x14], 0xF9);
}

TEST_F(PciBiosTest, BlockWriteCountsOnlySuccessfulWrites)
{
    AddFunction();
    g_Fake.failing.insert({kAddress, 0x10});
    uint8_t image[256] = {};
    // failing blocks both the write and the read of 0x10, so only 0x11 counts. All four calls are
    // still made.
    EXPECT_EQ(PciWriteConfigBlock(0, 9, 0, image, 0x10, 2), 1);
    EXPECT_EQ(g_Fake.pciCalls.size(), 4u);  // a failed write does not stop the loop
}

struct KeptByteCase {
    const char* what;
    uint8_t fixedBits;  // of register 0x10
    bool writeFails;    // register 0x11: the write fails, its read works
    uint8_t low, high;  // the image's bytes for 0x10 and 0x11
    uint16_t expected;
};

TEST_F(PciBiosTest, BlockWriteCountsOnlyBytesReadBackAsWritten)
{
    // The fake's register 0x10 holds 0x10. With fixed bits 0x07, its low three bits stay 000, so
    // 0xA5 reads back as 0xA0 and does not count, while 0xA0 does. With fixed bits 0xFF, 0x10
    // reads back instead of 0xF9. A failed write is not counted even when the read-back already
    // matches.
    const KeptByteCase cases[] = {
        {"both taken", 0x00, false, 0xF9, 0x02, 2},
        {"the card keeps 0x10", 0xFF, false, 0xF9, 0x02, 1},
        {"size bits: 0xA5 reads back 0xA0", 0x07, false, 0xA5, 0x02, 1},
        {"size bits: 0xA0 reads back 0xA0", 0x07, false, 0xA0, 0x02, 2},
        {"failed write of the value already there", 0x00, true, 0xF9, 0x11, 1},
    };
    for (const KeptByteCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFake();
        AddFunction();
        g_Fake.fixedBits[{kAddress, 0x10}] = c.fixedBits;
        if (c.writeFails)
            g_Fake.failingWrites.insert({kAddress, 0x11});
        uint8_t image[256] = {};
        image[0x10] = c.low;
        image[0x11] = c.high;
        EXPECT_EQ(PciWriteConfigBlock(0, 9, 0, image, 0x10, 2), c.expected);
        // The number of calls is the same whatever the card did with the bytes.
        EXPECT_EQ(g_Fake.pciCalls.size(), 4u);  // the same calls whatever the card did
    }
}

}  // namespace
