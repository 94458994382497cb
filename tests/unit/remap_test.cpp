// Remap and parallel base swap on a card that does not take a BAR value:
// the faults a machine file cannot describe (a write that fails while the
// register still reads, a BAR that keeps its size bits, one BAR of a pair
// that stays).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/run_state.h"
#include "discovery/card_table.h"
#include "discovery/layout.h"
#include "driver/custom_base.h"
#include "driver/options.h"
#include "fake_platform.h"
#include "pci/pci_bios.h"
#include "pci/pci_config_regs.h"
#include "ports/remap.h"
#include "ports/slots.h"

namespace {

const uint16_t kAddress = 9 << 3;  // 00:09.0

class RemapTest : public ::testing::Test {
protected:
    PciConfigImage image = {};

    void SetUp() override
    {
        ResetFake();
        g_Run.OptAdd = g_Run.OptRemap = g_Run.OptVerbose = 1;
    }

    // A card function at 00:09.0 whose I/O BARs 0.. hold bars, as the setup
    // leaves it: image, bases and the layout of the subsystem ID; the BIOS
    // lists COM1 and LPT1 at lpt1.
    void Function(const std::vector<uint32_t>& bars, uint16_t subsystem, uint16_t lpt1 = 0)
    {
        for (size_t i = 0; i < bars.size(); i++) {
            SetImageDword(image, PciBarOffset((uint16_t)i), bars[i]);
            g_Run.Func.IoBase[i] = IoBaseOf(bars[i]);
            g_Run.Func.IoBarNum[i] = (uint16_t)i;
        }
        g_Fake.config[kAddress].assign(image, image + PCI_CONFIG_SIZE);
        g_Run.Func.IoBarCount = (int16_t)bars.size();
        g_Run.Func.FuncIrq = 10;
        DecodePortLayout(&g_Run.Func, CARD_VENDOR_ID, CARD_DEVICE_FIRST + 1, subsystem);
        g_Fake.bda[0] = 0x3F8;
        g_Fake.bda[4] = lpt1;
        SnapshotBiosPorts(&g_Run.Slots);
        FakeOutput();  // the snapshot's lines are not looked at
        g_Fake.output.clear();
        g_Fake.pciCalls.clear();
    }

    void Remap() { RemapToLegacyBases(&g_Run.Func, &g_Run.Slots, 0, 9, 0, image); }

    uint16_t CardBar(uint16_t bar)
    {
        const std::vector<uint8_t>& space = g_Fake.config[kAddress];
        return ImageWord(space.data(), PciBarOffset(bar));
    }

    // (register, byte) of every configuration write, in order.
    std::vector<std::pair<uint16_t, uint8_t>> Writes()
    {
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        for (const FakePciCall& call : g_Fake.pciCalls) {
            if (call.ax == PCI_WRITE_CONFIG_BYTE)
                writes.push_back({call.di, call.value});
        }
        return writes;
    }
};

TEST_F(RemapTest, HalfWrittenBarIsWrittenBackAndTheNextPortTakesTheNextNumber)
{
    Function({0xE001, 0xE101}, 0x3002);
    // The low byte's write fails while it still reads: only the high byte
    // changes, the card would decode 0x0201.
    g_Fake.failingWrites.insert({kAddress, 0x10});
    Remap();
    EXPECT_EQ(FakeOutput(), "    SerialPort1 left at 0xE000: the card did not take 0x02F8\n"
                            "    SerialPort2 remapped to COM3 at 0x03E8\n");
    EXPECT_EQ(CardBar(0), 0xE001);
    EXPECT_EQ(ImageDword(image, PciBarOffset(0)), 0xE001u);
    EXPECT_EQ(g_Run.Func.IoBase[0], 0xE000);
    EXPECT_EQ(CardBar(1), 0x03E9);
    EXPECT_EQ(g_Run.Func.IoBase[1], 0x03E8);
    // Port 1's BAR, written back at once, then port 2's.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x10, 0xF9}, {0x11, 0x02}, {0x10, 0x01}, {0x11, 0xE0}, {0x14, 0xE9}, {0x15, 0x03}};
    EXPECT_EQ(Writes(), expected);
}

TEST_F(RemapTest, BarThatKeepsItsSizeBitsDoesNotTakeAnUnalignedFileBase)
{
    Function({0xE001, 0xE101}, 0x3002);
    g_Run.OptFile = 1;
    g_Run.UserComBarAddr[0][0] = 0x2A5;
    g_Run.UserComBarAddr[0][1] = 0x2A8;
    g_Fake.fixedBits[{kAddress, 0x10}] = 0x07;  // an 8-byte window
    g_Fake.fixedBits[{kAddress, 0x14}] = 0x07;
    Remap();
    EXPECT_EQ(FakeOutput(), "    SerialPort1 left at 0xE000: the card did not take 0x02A5\n"
                            "    SerialPort2 remapped to COM3 at 0x02A8\n");
    EXPECT_EQ(CardBar(0), 0xE001);
    EXPECT_EQ(CardBar(1), 0x02A9);
}

TEST_F(RemapTest, ParallelPortMovesOnlyWhenBothBarsTakeTheirValues)
{
    Function({0xE001, 0xE401}, 0x3010, 0xE000);
    g_Fake.fixedBits[{kAddress, 0x14}] = 0xFF;  // the second block's BAR stays
    g_Fake.fixedBits[{kAddress, 0x15}] = 0xFF;
    Remap();
    EXPECT_EQ(FakeOutput(), "    ParallelPort1 left at 0xE000: the card did not take 0x0378\n");
    EXPECT_EQ(CardBar(0), 0xE001);  // the first BAR was written back
    EXPECT_EQ(CardBar(1), 0xE401);
    EXPECT_EQ(ImageDword(image, PciBarOffset(0)), 0xE001u);
    EXPECT_EQ(ImageDword(image, PciBarOffset(1)), 0xE401u);
    EXPECT_EQ(g_Run.Func.IoBase[0], 0xE000);
    EXPECT_EQ(g_Run.Func.IoBase[1], 0xE400);
    // The BIOS's LPT1 entry of the port is not deleted: the port stays.
    EXPECT_EQ(g_Fake.bda[4], 0xE000);
    EXPECT_EQ(g_Run.Slots.LptSlots[0].IoBase, 0xE000);
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x10, 0x79}, {0x11, 0x03}, {0x14, 0x79}, {0x15, 0x07},   // 0x378 and 0x778
        {0x10, 0x01}, {0x11, 0xE0}, {0x14, 0x01}, {0x15, 0xE4}};  // both written back
    EXPECT_EQ(Writes(), expected);
}

TEST_F(RemapTest, SwapWritesBothBarsBackWhenEitherStays)
{
    // A parallel pair in the wrong order, its higher base listed as LPT1.
    Function({0xE401, 0xE001}, 0x3010, 0xE400);
    g_Fake.fixedBits[{kAddress, 0x15}] = 0xFF;
    CheckParallelBaseOrder(&g_Run.Func, &g_Run.Slots, 0, 9, 0, image);
    EXPECT_EQ(FakeOutput(), "");  // no "Changed" line
    EXPECT_EQ(CardBar(0), 0xE401);
    EXPECT_EQ(CardBar(1), 0xE001);
    EXPECT_EQ(ImageDword(image, PciBarOffset(0)), 0xE401u);
    EXPECT_EQ(ImageDword(image, PciBarOffset(1)), 0xE001u);
    EXPECT_EQ(g_Run.Func.IoBase[0], 0xE400);
    EXPECT_EQ(g_Run.Func.IoBase[1], 0xE000);
    EXPECT_EQ(g_Fake.bda[4], 0);     // deleted before the swap, as for any refusal
    EXPECT_EQ(Writes().size(), 8u);  // both BARs, then both back
    EXPECT_EQ(SwapIoBars(&g_Run.Func, 0, 9, 0, image, 0, 1), 0);
}

}  // namespace
