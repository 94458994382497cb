// The run invariant checker over accesses made through the platform
// functions, as the installer makes them: what each invariant lets through
// and what it reports, BARs followed as the run rewrites them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/hex.h"
#include "sim/run_invariants.h"
#include "sim_test_util.h"

namespace {

// A card function with a serial port behind BAR 0, a position the layout
// leaves free at BAR 1, a parallel port at BAR 2 with its ECP block at BAR 3;
// BAR 4 is a memory BAR. A second function is no card's; the BIOS lists COM1.
const char* const kMachine =
    "[pci_bios]\n"
    "[bda]\ncom = [0x3F8]\n"
    "[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
    "subsystem = 0x3011\nbars = [0xE001, 0xB001, 0xD001, 0xD401, 0xF0000000]\n"
    "[[function]]\naddress = \"00:0a.0\"\nvendor = 0x8086\ndevice = 0x1234\n"
    "bars = [0xC001]\n";

class RunInvariants : public simtest::BoundMachine {
protected:
    void SetUp() override
    {
        Bind(kMachine);
        before_ = machine_;
    }
    std::vector<std::string> Violations(int status = 0)
    {
        return sim::CheckRunInvariants(before_, machine_.log, status);
    }
    // The one violation the run has, "" for none.
    std::string Only(int status = 0)
    {
        const std::vector<std::string> v = Violations(status);
        EXPECT_LE(v.size(), 1u);
        return v.empty() ? "" : v.front();
    }
    sim::Machine before_;
};

TEST_F(RunInvariants, PortAccessesInsideTheCardPortsWindows)
{
    for (uint16_t port : {0xE000, 0xE007, 0xD000, 0xD002, 0xD400, 0xD402})
        PlatformInByte(port);
    PlatformOutByte(0xD402, 0xFD);
    EXPECT_EQ(Only(), "");
}

TEST_F(RunInvariants, PortAccessesOutsideTheWindows)
{
    struct Case {
        uint16_t port;
        const char* why;
    };
    for (const Case& c : {Case{0xE008, "past the UART's 8 registers"},
                          Case{0xD003, "past the parallel port's 3 registers"},
                          Case{0xD403, "past the ECP block's registers"},
                          Case{0xB000, "a card BAR that holds no port"},
                          Case{0xC000, "a function that is no card's"},
                          Case{0x03F8, "a BIOS-listed port that is not the card's"}}) {
        machine_.log = {};
        PlatformOutByte(c.port, 0);
        EXPECT_EQ(Only(),
                  "port write " + sim::HexDigits(c.port, 4) + ": outside every card port's window")
            << c.why;
    }
}

TEST_F(RunInvariants, WindowsFollowTheBarsAsTheRunRewritesThem)
{
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    PlatformOutByte(0x02F8, 0);
    PlatformInByte(0x02FF);
    EXPECT_EQ(Only(), "");
    PlatformInByte(0xE000);  // where the UART was
    EXPECT_EQ(Only(), "port read E000: outside every card port's window");
}

TEST_F(RunInvariants, ConfigurationWritesOnlyToLowHalvesOfAcceptedCardBars)
{
    struct Case {
        int dev;
        uint16_t offset;
        const char* violation;  // "" for none
    };
    const Case cases[] = {
        {9, 0x10, ""},
        {9, 0x15, ""},
        {9, 0x12, "not a low byte of a BAR"},
        {9, 0x3C, "not a low byte of a BAR"},
        {9, 0x20, "BAR 4 held F0000000 before the run, not an accepted I/O base"},
        {9, 0x24, "BAR 5 held 00000000 before the run, not an accepted I/O base"},
        {0x0A, 0x10, "not a card function"},
        {0x0B, 0x10, "no function answers there"},
    };
    for (const Case& c : cases) {
        machine_.log = {};
        const uint8_t same =
            machine_.FindFunction(0, static_cast<uint8_t>(c.dev << 3))
                ? machine_.FindFunction(0, static_cast<uint8_t>(c.dev << 3))->config[c.offset]
                : 0xFF;
        simtest::PciWrite(0, c.dev, 0, c.offset, same);  // the value it holds
        const std::vector<std::string> v = Violations();
        // The write's own violation comes first.
        const std::string only = v.empty() ? "" : v.front();
        if (*c.violation == '\0') {
            EXPECT_EQ(only, "") << c.offset;
        } else {
            EXPECT_NE(only.find(c.violation), std::string::npos) << only;
        }
    }
}

TEST_F(RunInvariants, BarsWrittenAreLeftIoBarsOffTheMotherboardsPorts)
{
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    simtest::WriteBar16(0, 9, 0, 0, 0xE001);  // written back as it was
    EXPECT_EQ(Only(), "");
    simtest::WriteBar16(0, 9, 0, 2, 0x0378);
    EXPECT_EQ(Only(), "00:09.0 BAR 2 left 00000378: not an I/O BAR in the 64 KiB I/O space");
    machine_.log = {};
    simtest::WriteBar16(0, 9, 0, 2, 0x0009);
    EXPECT_EQ(Only(), "00:09.0 BAR 2 left 00000009: moved onto the motherboard's I/O below 0100");
}

TEST_F(RunInvariants, BiosDataAreaOnlyTheComAndLptWords)
{
    for (uint16_t offset : {0x00, 0x06, 0x08, 0x0C}) {
        PlatformReadBdaWord(offset);
        PlatformWriteBdaWord(offset, 0);
    }
    EXPECT_EQ(Only(), "");
    PlatformWriteBdaWord(0x0E, 0);
    EXPECT_EQ(Only(), "BIOS data area write at 40:0E: not a COM or LPT word");
    machine_.log = {};
    PlatformReadBdaWord(0x03);
    EXPECT_EQ(Only(), "BIOS data area read at 40:03: not a COM or LPT word");
}

TEST_F(RunInvariants, PortAccessesBoundedByThePollingLimits)
{
    // One serial and one parallel card port: each self-test's worst case,
    // and the mode step's three accesses per LPT slot.
    const uint64_t bound = sim::MaxPortAccesses(1, 1);
    EXPECT_EQ(bound,
              sim::MaxPortAccesses(1, 0) + sim::MaxPortAccesses(0, 1) - sim::MaxPortAccesses(0, 0));
    EXPECT_GT(sim::MaxPortAccesses(1, 0), 256u * 3 * 10000);
    for (uint64_t i = 0; i < bound; ++i)
        PlatformInByte(0xE005);
    EXPECT_EQ(Only(), "");
    PlatformInByte(0xE005);
    EXPECT_EQ(Only(), std::to_string(bound + 1) + " port accesses, more than the " +
                          std::to_string(bound) +
                          " the polling limits allow for 1 serial and 1 parallel card ports");
}

TEST_F(RunInvariants, ExitStatusZeroAndPrintableOutput)
{
    const char text[] = "COM1 exists\r\n\tx\x7F";
    PlatformWriteStdout(text, 13);
    EXPECT_EQ(Only(), "");
    EXPECT_EQ(Only(1), "exit status 1, not 0");
    PlatformWriteStdout(text + 13, 3);
    const std::vector<std::string> v = Violations();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "standard output byte 09 at 13: not printable ASCII, CR or LF");
    EXPECT_EQ(v[1], "standard output byte 7F at 15: not printable ASCII, CR or LF");
}

}  // namespace
