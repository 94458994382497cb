// The custom base file reader: which numbers it takes as bases, and how an
// unusable one ends the read.
#include <gtest/gtest.h>

#include <string>

#include "driver/run_state.h"
#include "driver/custom_base.h"
#include "driver/options.h"
#include "fake_platform.h"

namespace {

const int kItemsPerRow = USER_COM_BASES + USER_LPT_BASES;
const int kItems = USER_BASE_ROWS * kItemsPerRow;
const uint16_t kFiller = 0x0200;  // a usable base for every item

uint16_t Entry(int index)
{
    int row = index / kItemsPerRow;
    int item = index % kItemsPerRow;
    if (item < USER_COM_BASES)
        return g_Run.UserComBarAddr[row][item];
    return g_Run.UserLptBarAddr[row][item - USER_COM_BASES];
}

// Reads a file of 28 numbers, `number` at `index` and kFiller elsewhere,
// under -add -file.
void ReadFileWith(int index, const std::string& number)
{
    ResetFake();
    g_Run.OptAdd = g_Run.OptFile = g_Run.OptRemap = 1;
    g_Fake.baseFileExists = true;
    for (int i = 0; i < kItems; i++)
        g_Fake.baseFile += (i == index ? number : "200") + (i % kItemsPerRow == 6 ? "\r\n" : " ");
    ReadCustomBaseFile();
}

struct BaseCase {
    const char* what;
    int index;  // in the file, 0-27: row index / 7, item index % 7 (0-3 serial, 4-6 parallel)
    const char* number;
    uint16_t value;
    bool usable;
};

TEST(CustomBaseTest, TakesUsableBasesAndRefusesTheFirstUnusableOne)
{
    const BaseCase cases[] = {
        {"0000: the port would vanish", 0, "0000", 0x0000, false},
        {"0008: DMA controller registers", 1, "0008", 0x0008, false},
        {"00FF: the last motherboard port", 2, "ff", 0x00FF, false},
        {"0100 serial", 3, "100", 0x0100, true},
        {"FFF8 serial: its eight registers end at FFFF", 0, "FFF8", 0xFFF8, true},
        {"FFF9 serial: wraps past FFFF", 3, "fff9", 0xFFF9, false},
        {"0100 parallel", 4, "0100", 0x0100, true},
        {"FBF8 parallel: its second block ends at FFFF", 6, "FBF8", 0xFBF8, true},
        {"FBF9 parallel: its second block wraps", 4, "FBF9", 0xFBF9, false},
        {"FFF8 parallel: its second block would be 03F8", 5, "fff8", 0xFFF8, false},
        {"odd base 02F9", 1, "2f9", 0x02F9, true},
        {"-8 reads as FFF8, serial", 2, "-8", 0xFFF8, true},
        {"-8 reads as FFF8, parallel", 11, "-8", 0xFFF8, false},
        {"fourth row, last item", kItems - 1, "8", 0x0008, false},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadFileWith(c.index, c.number);
        EXPECT_EQ(g_Run.OptRemap, 1);
        if (c.usable) {
            EXPECT_EQ(FakeOutput(), "");
            EXPECT_EQ(g_Run.OptFile, 1);
            EXPECT_EQ(Entry(c.index), c.value);
            continue;
        }
        char message[96];
        snprintf(message, sizeof(message),
                 "\nError in vlconfig.cfg file: %04X is no usable I/O base. -f option ignored\n\n",
                 c.value);
        EXPECT_EQ(FakeOutput(), message);
        EXPECT_EQ(g_Run.OptFile, 0);
        // Entries before the refused number keep what was read; it and every
        // later one keep their start value, 0. With OptFile cleared, none is
        // read.
        for (int i = 0; i < kItems; i++)
            EXPECT_EQ(Entry(i), i < c.index ? kFiller : 0) << "entry " << i;
    }
}

TEST(CustomBaseTest, NoCustomBaseIsNeverChecked)
{
    for (const char* number : {"0DEF", "0def", "def", "DEF"}) {
        SCOPED_TRACE(number);
        for (int index = 0; index < kItems; index++) {
            ReadFileWith(index, number);
            EXPECT_EQ(FakeOutput(), "") << "at " << index;
            EXPECT_EQ(Entry(index), USER_BASE_UNSET) << "at " << index;
        }
    }
}

}  // namespace
