// Slot tables: snapshot, free-slot search, deletion, claim and write-back.
#include <gtest/gtest.h>

#include "discovery/func_setup.h"
#include "driver/options.h"
#include "driver/run_state.h"
#include "fake_platform.h"
#include "ports/slots.h"

namespace {

class SlotsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
    // Fills the BIOS data area words in the order COM1 to COM4, LPT1, LPT2, with the seventh word
    // left at 0, then takes the snapshot that the tests inspect.
    void Bios(uint16_t com1, uint16_t com2, uint16_t com3, uint16_t com4, uint16_t lpt1,
              uint16_t lpt2 = 0)
    {
        const uint16_t words[] = {com1, com2, com3, com4, lpt1, lpt2, 0};
        for (int i = 0; i < 7; i++)
            g_Fake.bda[i] = words[i];
        SnapshotBiosPorts(&g_Run.Slots);
    }
};

TEST_F(SlotsTest, SnapshotListsComBeforeLptAndKeepsModeRequests)
{
    // Of this slot state set before the snapshot, the LPT mode request should survive it, and the
    // COM base in slot 6 should not.
    g_Run.Slots.LptSlots[1].ModeRequested = 1;
    g_Run.Slots.LptSlots[1].LptMode = 3;
    g_Run.Slots.ComSlots[6].IoBase = 0x1234;  // nothing survives but the mode requests
    Bios(0x3F8, 0, 0x3E8, 0, 0x378);
    EXPECT_EQ(FakeOutput(), "COM1 exists\r\nCOM3 exists\r\nLPT1 exists\r\n");
    EXPECT_EQ(g_Run.Slots.ComSlots[0].Preexisting, 1);
    EXPECT_EQ(g_Run.Slots.ComSlots[2].IoBase, 0x3E8);
    EXPECT_EQ(g_Run.Slots.ComSlots[6].IoBase, 0);
    EXPECT_EQ(g_Run.Slots.LptSlots[1].ModeRequested, 1);
    EXPECT_EQ(g_Run.Slots.LptSlots[1].LptMode, 3);
    // The snapshot reads no further than byte offset 0x0C, which is the seventh word that Bios
    // sets.
    for (uint16_t offset : g_Fake.bdaOffsetsTouched)
        EXPECT_LE(offset, 0x0C);
}

TEST_F(SlotsTest, NextFreeSlotWalksPastOccupiedSlotsToTheEnd)
{
    Bios(0x3F8, 0, 0x3E8, 0, 0);
    // COM1 and COM3 are taken, so the first free COM slot is index 1.
    EXPECT_EQ(NextFreeSlot(&g_Run.Slots, PORT_COM), 1);
    g_Run.Slots.ComSlots[1].IoBase = 0x2F8;
    g_Run.Slots.NextComSlot = 2;
    // Starting from NextComSlot 2, the search skips the occupied slot 2 and returns 3. Each pass
    // then fills that slot and advances the cursor, up to slot 9.
    for (int16_t expected = 3; expected < 10; expected++) {
        EXPECT_EQ(NextFreeSlot(&g_Run.Slots, PORT_COM), expected);
        g_Run.Slots.ComSlots[expected].IoBase = 0x1000;
        g_Run.Slots.NextComSlot++;
    }
    // With all ten COM slots taken, the search fails. The loop left NextComSlot at 9, so this
    // failing call is what moves it to 10.
    EXPECT_EQ(NextFreeSlot(&g_Run.Slots, PORT_COM), -1);
    EXPECT_EQ(g_Run.Slots.NextComSlot, 10);
    EXPECT_EQ(NextFreeSlot(&g_Run.Slots, PORT_LPT), 0);
    EXPECT_EQ(NextFreeSlot(&g_Run.Slots, 7), -1);
}

TEST_F(SlotsTest, QueriesRejectOutOfRangeIndexesAndBaseOne)
{
    // COM indexes 0 to 9 are valid. Index 10, index -1 and LPT index 3 answer 0 rather than free.
    EXPECT_EQ(IsSlotFree(&g_Run.Slots, PORT_COM, 9), 1);
    EXPECT_EQ(IsSlotFree(&g_Run.Slots, PORT_COM, 10), 0);
    EXPECT_EQ(IsSlotFree(&g_Run.Slots, PORT_COM, -1), 0);
    EXPECT_EQ(IsSlotFree(&g_Run.Slots, PORT_LPT, 3), 0);
    EXPECT_EQ(FindSlotByBase(&g_Run.Slots, PORT_COM, 1), -1);
    EXPECT_EQ(FindSlotByBase(&g_Run.Slots, PORT_LPT, 1), -1);
    Bios(0, 0x2F8, 0, 0, 0, 0x278);
    // 0x2F9 finds the slot that holds 0x2F8, so the lookup is not an exact match. Each table is
    // searched only for its own type.
    EXPECT_EQ(FindSlotByBase(&g_Run.Slots, PORT_COM, 0x2F9), 1);
    EXPECT_EQ(FindSlotByBase(&g_Run.Slots, PORT_LPT, 0x278), 1);
    EXPECT_EQ(FindSlotByBase(&g_Run.Slots, PORT_LPT, 0x2F8), -1);
}

TEST_F(SlotsTest, DeletePortNeedsTheBiosWordToMatch)
{
    Bios(0, 0, 0, 0, 0x378, 0x278);
    g_Run.Slots.NextLptSlot = 3;
    // Because the BIOS word no longer equals the slot's base, the delete leaves the slot alone.
    g_Fake.bda[5] = 0x3BC;  // LPT2 word changed behind the slot's back
    DeletePort(&g_Run.Slots, PORT_LPT, 0x278);
    EXPECT_EQ(g_Run.Slots.LptSlots[1].IoBase, 0x278);
    g_Fake.bda[5] = 0x278;
    // Once the word matches again, 0x279 still finds the 0x278 slot. The slot and the BIOS word
    // are both cleared, and NextLptSlot falls back from 3 to the freed index 1.
    DeletePort(&g_Run.Slots, PORT_LPT, 0x279);
    EXPECT_EQ(g_Run.Slots.LptSlots[1].IoBase, 0);
    EXPECT_EQ(g_Fake.bda[5], 0);
    EXPECT_EQ(g_Run.Slots.NextLptSlot, 1);
    EXPECT_EQ(FakeOutput(), "LPT1 exists\r\nLPT2 exists\r\n");  // no -delete -verbose
}

TEST_F(SlotsTest, DeletePortPrintsOnlyUnderDeleteAndVerbose)
{
    Bios(0, 0, 0x3E8, 0x2E8, 0);
    // Drains the snapshot's lines so that only the delete messages are compared.
    FakeOutput();
    g_Fake.output.clear();
    g_Run.OptDelete = g_Run.OptVerbose = 1;
    DeletePort(&g_Run.Slots, PORT_COM, 0x3E8);
    DeletePort(&g_Run.Slots, PORT_COM, 0x2E8);
    EXPECT_EQ(FakeOutput(), "    Deleting COM3 at  3E8\r\n    Deleting COM4 at  2E8\r\n");
    EXPECT_EQ(g_Fake.bda[2], 0);
    EXPECT_EQ(g_Fake.bda[3], 0);
}

TEST_F(SlotsTest, DeletePortFreesComSlotsWithoutBiosWordsWithoutTouchingTheBda)
{
    g_Run.Slots.ComSlots[6].IoBase = 0xD000;
    g_Run.Slots.ComSlots[6].Irq = 5;
    g_Run.Slots.NextComSlot = 10;
    // Slot 6 lies beyond the four COM words. Deleting it frees the slot and lowers NextComSlot
    // from 10 to 6, while the word at byte 0x0E stays and no access goes past byte 0x06.
    g_Fake.bda[0x0E / 2] = 0xD000;  // the word a naive slot*2 offset would reach
    DeletePort(&g_Run.Slots, PORT_COM, 0xD000);
    EXPECT_EQ(g_Run.Slots.ComSlots[6].IoBase, 0);
    EXPECT_EQ(g_Run.Slots.NextComSlot, 6);
    EXPECT_EQ(g_Fake.bda[0x0E / 2], 0xD000);
    for (uint16_t offset : g_Fake.bdaOffsetsTouched)
        EXPECT_LE(offset, 0x06);
}

TEST_F(SlotsTest, ClaimTakesOverBiosListedCardBasesOnlyUnderAddRemap)
{
    // Covers all four combinations of the add and remap options, each starting again from SetUp
    // and a new snapshot.
    for (int16_t add = 0; add <= 1; add++) {
        for (int16_t remap = 0; remap <= 1; remap++) {
            SetUp();
            Bios(0x3F8, 0, 0, 0x2E8, 0x378);
            g_Run.OptAdd = add;
            g_Run.OptRemap = remap;
            g_Run.Func.IoBase[0] = 0x2E8;
            g_Run.Func.IoBase[1] = 0x378;
            g_Run.Func.IoBase[2] = 0x778;
            g_Run.Func.SerialCount = 1;  // serial port at 0, parallel port at 1 and 2
            g_Run.Func.ParallelCount = 1;
            g_Run.Func.ParallelBarStart = 1;
            ClaimBiosListedBases(&g_Run.Func, &g_Run.Slots);
            // Only when both options are set do the BIOS entries at card bases (COM4 and LPT1)
            // lose Preexisting, with LPT1 taking the following base 0x778 as its EcpBase. COM1 at
            // 0x3F8 is no card base.
            bool claimed = add && remap;
            EXPECT_EQ(g_Run.Slots.ComSlots[3].Preexisting, claimed ? 0 : 1);
            EXPECT_EQ(g_Run.Slots.ComSlots[3].IoBase, 0x2E8);
            EXPECT_EQ(g_Run.Slots.LptSlots[0].Preexisting, claimed ? 0 : 1);
            EXPECT_EQ(g_Run.Slots.LptSlots[0].EcpBase, claimed ? 0x778 : 0);
            EXPECT_EQ(g_Run.Slots.ComSlots[0].Preexisting, 1);
        }
    }
}

// An LPT entry at a card base that is no parallel port's stays the BIOS's:
// the position after it is no ECP block, so no mode may be written there.
TEST_F(SlotsTest, ClaimLeavesLptEntryAtSerialPort)
{
    Bios(0, 0, 0, 0, 0xE000);
    g_Run.OptAdd = g_Run.OptRemap = 1;
    g_Run.Func.IoBase[0] = 0xE000;
    g_Run.Func.IoBase[1] = 0xE100;
    g_Run.Func.SerialCount = 1;
    ClaimBiosListedBases(&g_Run.Func, &g_Run.Slots);
    EXPECT_EQ(g_Run.Slots.LptSlots[0].Preexisting, 1);
    EXPECT_EQ(g_Run.Slots.LptSlots[0].EcpBase, 0);
}

TEST_F(SlotsTest, WriteBackSkipsPreexistingSlotsAndClearsFreeOnes)
{
    Bios(0x3F8, 0, 0, 0, 0x378);
    g_Fake.bda[1] = 0x1111;  // not the run's to keep: the slot is free and owned
    g_Run.Slots.ComSlots[2].IoBase = 0x3E8;
    g_Run.Slots.ComSlots[5].IoBase = 0xD000;
    // Preexisting slots keep their BIOS words, and the free COM2 word 0x1111 is cleared. Slot 2
    // gets its base written, while slot 5 has no BIOS word, so nothing past byte 0x0C is touched.
    WriteBackBiosPorts(&g_Run.Slots);
    EXPECT_EQ(g_Fake.bda[0], 0x3F8);
    EXPECT_EQ(g_Fake.bda[1], 0);
    EXPECT_EQ(g_Fake.bda[2], 0x3E8);
    EXPECT_EQ(g_Fake.bda[4], 0x378);
    for (uint16_t offset : g_Fake.bdaOffsetsTouched)
        EXPECT_LE(offset, 0x0C);
}

}  // namespace
