// The simulated PCI BIOS (interrupt 0x1A, AH = 0xB1) and BIOS data area, as
// the platform functions present them, with fault injection, call counts
// and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim_test_util.h"

using simtest::PciRead;
using simtest::PciWrite;

namespace {

// One AX=B101 presence call: the machine text, then the registers expected back.
struct PresenceCase {
    const char* name;
    const char* machine;
    uint16_t ax, bx, cx, dx;
    uint8_t carry;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const PresenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Presence : public simtest::BoundMachine,
                 public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(Presence, Registers)
{
    const PresenceCase& c = GetParam();
    Bind(c.machine);
    // Each register starts with a distinct marker, so a register the call should leave alone is
    // seen to stay.
    PciBiosRegs r{};
    r.ax = 0xB101;
    r.bx = 0x1111;
    r.cx = 0x2222;
    r.dx = 0x3333;
    r.di = 0x4444;
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, c.ax);
    EXPECT_EQ(r.bx, c.bx);
    EXPECT_EQ(r.cx, c.cx);  // CH is left alone
    EXPECT_EQ(r.dx, c.dx);
    EXPECT_EQ(r.di, 0x4444);
    EXPECT_EQ(r.carry, c.carry);
    EXPECT_EQ(sim::CountCalls(machine_.log).present, 1u);
}

// Decoding "defaults": AH=00 is success, AL=01 is the mechanism, BX=0210 is major 2 and minor
// 0x10, CL is last bus 0 under the kept CH 0x22, and DX is the signature 0x4350. In "all_fields",
// mechanism 2, major 3 and last_bus 3 give AX=0002, BX=0300 and CX=2203.
const PresenceCase kPresenceCases[] = {
    {"defaults", "[pci_bios]\n", 0x0001, 0x0210, 0x2200, 0x4350, 0},
    {"all_fields", "[pci_bios]\nlast_bus = 3\nmajor = 3\nminor = 0\nmechanism = 2\n", 0x0002,
     0x0300, 0x2203, 0x4350, 0},
    {"carry_fault", "[pci_bios]\ncarry = true\n", 0x0001, 0x0210, 0x2200, 0x4350, 1},
    {"signature_fault", "[pci_bios]\nsignature = 0x4351\n", 0x0001, 0x0210, 0x2200, 0x4351, 0},
    {"status_fault", "[pci_bios]\nstatus = 0x81\n", 0x8101, 0x0210, 0x2200, 0x4350, 0},
    // Not answered: AX and the rest stay, carry set.
    {"no_pci_bios", "", 0xB101, 0x1111, 0x2222, 0x3333, 1},
    {"present_false", "[pci_bios]\npresent = false\n", 0xB101, 0x1111, 0x2222, 0x3333, 1},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, Presence, ::testing::ValuesIn(kPresenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first function fails config accesses at 0x2C and 0x3C and has two BARs. The second, on bus
// 1, device 0x1F, function 7, drops writes to its BARs.
const char* const kOneCard = "[pci_bios]\n"
                             "[[function]]\n"
                             "address = \"00:09.0\"\n"
                             "vendor = 0x6A5C\n"
                             "device = 0x5102\n"
                             "irq_line = 10\n"
                             "bars = [0xE001, 0xE101]\n"
                             "fail_offsets = [0x2C, 0x3C]\n"
                             "[[function]]\n"
                             "address = \"01:1f.7\"\n"
                             "vendor = 0x1234\n"
                             "device = 0x5678\n"
                             "bar_writes = \"ignore\"\n"
                             "bars = [0xC001]\n";

class PciBiosCalls : public simtest::BoundMachine {
protected:
    void SetUp() override { Bind(kOneCard); }
};

TEST_F(PciBiosCalls, ReadByteOfPresentAndAbsentFunctions)
{
    // Offset 0 is the low byte of vendor 0x6A5C.
    auto r = PciRead(0, 9, 0, 0x00);
    EXPECT_EQ(r.value, 0x5C);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(r.carry, 0);
    EXPECT_EQ(PciRead(1, 0x1F, 7, 0x02).value, 0x78);  // bus and devfn decoded from BX
    // Another function number, another device, another bus and an unlisted bus all read 0xFF with
    // success status.
    for (auto [bus, dev, fn] : {std::tuple{0, 9, 1}, {0, 8, 0}, {1, 9, 0}, {2, 0x1F, 7}}) {
        auto absent = PciRead(bus, dev, fn, 0x00);
        EXPECT_EQ(absent.value, 0xFF);
        EXPECT_EQ(absent.ah, 0);
    }
}

TEST_F(PciBiosCalls, FailOffsetsFailReadsAndWrites)
{
    // A listed fail offset gives AH=87 and reads as 0xFF.
    auto r = PciRead(0, 9, 0, 0x3C);
    EXPECT_EQ(r.value, 0xFF);
    EXPECT_EQ(r.ah, 0x87);
    EXPECT_EQ(PciRead(0, 9, 0, 0x3D).ah, 0);  // only the listed offsets
    EXPECT_EQ(PciWrite(0, 9, 0, 0x2C, 0x00), 0x87);
    // The byte keeps the value it was loaded with, 0x5C.
    EXPECT_EQ(machine_.functions[0].config[0x2C], 0x5C);  // not stored
    EXPECT_EQ(PciWrite(0, 9, 0, 0x2D, 0x00), 0);
}

TEST_F(PciBiosCalls, RegisterBeyondConfigSpaceFails)
{
    // 0x100 is one past the 256-byte configuration space.
    EXPECT_EQ(PciRead(0, 9, 0, 0x100).ah, 0x87);
    EXPECT_EQ(PciWrite(0, 9, 0, 0x100, 1), 0x87);
}

TEST_F(PciBiosCalls, WritesAreStoredAndReadBack)
{
    EXPECT_EQ(PciWrite(0, 9, 0, 0x10, 0xF9), 0);
    EXPECT_EQ(PciWrite(0, 9, 0, 0x11, 0x02), 0);
    EXPECT_EQ(PciRead(0, 9, 0, 0x10).value, 0xF9);
    // BAR 0 was 0xE001, stored as bytes 01 E0 00 00. The two writes make them F9 02 00 00, which
    // gives 0x2F9.
    EXPECT_EQ(machine_.functions[0].Bar(0), 0x2F9u);
    EXPECT_EQ(PciWrite(0, 3, 0, 0x10, 0x55), 0);  // nobody there: accepted, lost
    EXPECT_EQ(PciRead(0, 3, 0, 0x10).value, 0xFF);
}

TEST_F(PciBiosCalls, IgnoredBarWritesKeepBarsOnly)
{
    // 0x10 to 0x27 are the six BAR dwords.
    for (int reg = 0x10; reg < 0x28; ++reg)
        EXPECT_EQ(PciWrite(1, 0x1F, 7, reg, 0xAA), 0) << reg;
    const sim::PciFunction& f = machine_.functions[1];
    EXPECT_EQ(f.Bar(0), 0xC001u);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(f.Bar(i), 0u);
    // Bytes just outside the BAR range, 0x0F and 0x28, are still stored.
    EXPECT_EQ(PciWrite(1, 0x1F, 7, 0x0F, 0x12), 0);
    EXPECT_EQ(PciWrite(1, 0x1F, 7, 0x28, 0x34), 0);
    EXPECT_EQ(f.config[0x0F], 0x12);
    EXPECT_EQ(f.config[0x28], 0x34);
}

TEST_F(PciBiosCalls, UnknownFunctionIsNotSupported)
{
    PciBiosRegs r{};
    // The answer keeps AL=09, puts 0x81 in AH and sets carry.
    r.ax = 0xB109;  // read word: not offered
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, 0x8109);
    EXPECT_EQ(r.carry, 1);
}

TEST_F(PciBiosCalls, EveryCallIsCounted)
{
    PciBiosRegs r{};
    r.ax = 0xB101;
    PlatformPciBios(&r);
    for (int i = 0; i < 5; ++i)
        PciRead(0, 9, 0, i);
    PciRead(0, 9, 0, 0x3C);  // failed reads count too
    PciRead(3, 0, 0, 0);     // and reads of absent functions
    PciWrite(0, 9, 0, 0x2C, 0);
    PciWrite(0, 9, 0, 0x40, 0);
    EXPECT_EQ(sim::CountCalls(machine_.log).present, 1u);
    // read_byte is 7: five from the loop, one failed and one absent. write_byte is 2: the failed
    // 0x2C and the 0x40 write.
    EXPECT_EQ(sim::CountCalls(machine_.log).read_byte, 7u);
    EXPECT_EQ(sim::CountCalls(machine_.log).write_byte, 2u);
}

// Whole subfunctions failing, and junk in the result bytes a call does not
// define: the defined bytes stay right.
class FaultyPciBios : public simtest::BoundMachine {};

TEST_F(FaultyPciBios, FailedSubfunctionsAnswerNotSupported)
{
    // fail_calls makes the whole named subfunction answer 0x81, while other subfunctions still
    // work.
    Bind("[pci_bios]\nfail_calls = [\"write_byte\"]\n[[function]]\naddress = \"00:09.0\"\n"
         "vendor = 0x6A5C\ndevice = 0x5102\nbars = [0xE001]\n");
    EXPECT_EQ(PciRead(0, 9, 0, 0x10).value, 0x01);
    EXPECT_EQ(PciWrite(0, 9, 0, 0x10, 0xF9), 0x81);
    EXPECT_EQ(machine_.functions[0].Bar(0), 0xE001u);  // not stored
    // Binding again replaces the machine, so this one fails reads only.
    Bind("[pci_bios]\nfail_calls = [\"read_byte\"]\n[[function]]\naddress = \"00:09.0\"\n"
         "vendor = 0x6A5C\ndevice = 0x5102\n");
    PciBiosRegs r{};
    r.ax = 0xB108;
    r.bx = simtest::Bx(0, 9, 0);
    r.cx = 0x1234;
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, 0x8108);
    EXPECT_EQ(r.carry, 1);
    EXPECT_EQ(r.cx, 0x1234);  // left as the caller loaded it
    EXPECT_EQ(PciWrite(0, 9, 0, 0x10, 0xF9), 0);
    EXPECT_EQ(sim::CountCalls(machine_.log).read_byte, 1u);  // failed calls still count
}

TEST_F(FaultyPciBios, JunkOnlyInUndefinedBytes)
{
    // junk_registers fills the result bytes a call does not define with 0xA5. Here that is CH for
    // B101, and AL and CH for B108 (CL carries 0x5C).
    Bind("[pci_bios]\nlast_bus = 3\njunk_registers = true\n[[function]]\naddress = \"00:09.0\"\n"
         "vendor = 0x6A5C\ndevice = 0x5102\n");
    PciBiosRegs r{};
    r.ax = 0xB101;
    PlatformPciBios(&r);
    EXPECT_EQ(r.cx, 0xA503);  // CL = last bus
    EXPECT_EQ(r.ax, 0x0001);
    EXPECT_EQ(r.dx, 0x4350);
    r = {};
    r.ax = 0xB108;
    r.bx = simtest::Bx(0, 9, 0);
    PlatformPciBios(&r);
    EXPECT_EQ(r.cx, 0xA55C);
    EXPECT_EQ(r.ax, 0x00A5);
    EXPECT_EQ(r.carry, 0);
    r = {};
    r.ax = 0xB10B;
    r.bx = simtest::Bx(0, 9, 0);
    // For a write, DI holds the register offset and CL the byte, so 0x0B goes to offset 0x3C while
    // AL still gets junk.
    r.di = 0x3C;
    r.cx = 0x0B;
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, 0x00A5);
    EXPECT_EQ(machine_.functions[0].config[0x3C], 0x0B);
}

TEST(NoPciBios, CallsAreNotAnsweredButCounted)
{
    // With no [pci_bios] table, calls leave every register as loaded and set carry, yet they are
    // still counted. The write does not reach config[0].
    sim::Machine m =
        simtest::Load("[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n");
    sim::SimSetMachine(&m);
    PciBiosRegs r{};
    r.ax = 0xB108;
    r.bx = simtest::Bx(0, 9, 0);
    r.cx = 0x1234;
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, 0xB108);
    EXPECT_EQ(r.cx, 0x1234);
    EXPECT_EQ(r.carry, 1);
    r = PciBiosRegs{};
    r.ax = 0xB10B;
    r.bx = simtest::Bx(0, 9, 0);
    PlatformPciBios(&r);
    EXPECT_EQ(r.ax, 0xB10B);
    EXPECT_EQ(m.functions[0].config[0], 0x5C);
    EXPECT_EQ(sim::CountCalls(m.log).read_byte, 1u);
    EXPECT_EQ(sim::CountCalls(m.log).write_byte, 1u);
    // Unbind, so that later tests do not use this local machine.
    sim::SimSetMachine(nullptr);
}

// ---- BIOS data area --------------------------------------------------------------

class Bda : public simtest::BoundMachine {
protected:
    // COM words sit at 0x00 to 0x06 and LPT words at 0x08 to 0x0C.
    void SetUp() override { Bind("[bda]\ncom = [0x3F8, 0, 0x3E8, 0]\nlpt = [0x378, 0x278, 0]\n"); }
};

TEST_F(Bda, PortWordsReadAndWritten)
{
    EXPECT_EQ(PlatformReadBdaWord(0x00), 0x3F8);
    EXPECT_EQ(PlatformReadBdaWord(0x02), 0);
    EXPECT_EQ(PlatformReadBdaWord(0x04), 0x3E8);
    EXPECT_EQ(PlatformReadBdaWord(0x08), 0x378);
    EXPECT_EQ(PlatformReadBdaWord(0x0A), 0x278);
    PlatformWriteBdaWord(0x02, 0x2F8);
    PlatformWriteBdaWord(0x0C, 0x3BC);
    EXPECT_EQ(PlatformReadBdaWord(0x02), 0x2F8);
    // BdaWord reads the machine's image directly, without the platform function.
    EXPECT_EQ(machine_.BdaWord(0x0C), 0x3BC);
    EXPECT_EQ(PlatformReadBdaWord(0x00), 0x3F8);  // neighbours untouched
}

TEST_F(Bda, OtherOffsetsServedFromAZeroedImage)
{
    EXPECT_EQ(PlatformReadBdaWord(0x10), 0);
    EXPECT_EQ(PlatformReadBdaWord(0x0E), 0);
    PlatformWriteBdaWord(0x10, 0xBEEF);
    EXPECT_EQ(PlatformReadBdaWord(0x10), 0xBEEF);
    // The word at 0xFF runs past the end of the image, and reads as 0.
    EXPECT_EQ(PlatformReadBdaWord(0xFF), 0);  // half outside the image
    PlatformWriteBdaWord(0x1234, 0xFFFF);     // outside: dropped
    EXPECT_EQ(PlatformReadBdaWord(0x1234), 0);
    EXPECT_EQ(PlatformReadBdaWord(0x0C), 0);
}

// ---- trace -----------------------------------------------------------------------

std::string TraceOf(void (*calls)())
{
    // A temporary file takes the trace. Tracing is turned off before reading back, so no later
    // call adds lines. Only lambdas without captures fit the function pointer.
    FILE* f = std::tmpfile();
    sim::SimSetTrace(f);
    calls();
    sim::SimSetTrace(nullptr);
    std::rewind(f);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    std::fclose(f);
    return text;
}

TEST_F(PciBiosCalls, TraceLines)
{
    // F8 03 is the little-endian word 0x03F8, which the bda read line shows.
    machine_.bda[0] = 0xF8;
    machine_.bda[1] = 0x03;
    std::string text = TraceOf([] {
        PciBiosRegs r{};
        r.ax = 0xB101;
        PlatformPciBios(&r);
        PciRead(0, 9, 0, 0x3C);
        PciRead(0, 9, 0, 0x3D);
        PciWrite(0, 9, 0, 0x10, 0xF9);
        r = PciBiosRegs{};
        r.ax = 0xB10A;
        PlatformPciBios(&r);
        PlatformReadBdaWord(0x00);
        PlatformWriteBdaWord(0x02, 0x2F8);
        PlatformInByte(0x3FD);
        PlatformOutByte(0x3F8, 0x00);
    });
    // An unsupported B10A shows only AH and CF. A port read with nothing behind it gives 0xFF, and
    // each port access is followed by an "io none" line.
    EXPECT_EQ(text, "pci B101 -> AX=0001 BX=0210 CX=0000 DX=4350 CF=0\n"
                    "pci read 00:09.0 3C -> FF AH=87\n"
                    "pci read 00:09.0 3D -> 01 AH=00\n"
                    "pci write 00:09.0 10 <- F9 AH=00\n"
                    "pci B10A -> AH=81 CF=1\n"
                    "bda read 0x00 -> 0x03F8\n"
                    "bda write 0x02 <- 0x02F8\n"
                    "io in 0x03FD -> 0xFF\n"
                    "io none 0x03FD\n"
                    "io out 0x03F8 <- 0x00\n"
                    "io none 0x03F8\n");
}

TEST(NoPciBios, TraceSaysNotAnswered)
{
    sim::Machine m = simtest::Load("");
    sim::SimSetMachine(&m);
    std::string text = TraceOf([] {
        PciBiosRegs r{};
        r.ax = 0xB101;
        PlatformPciBios(&r);
        PciRead(0, 9, 0, 0x00);
        PciWrite(0, 9, 0, 0x10, 0x01);
    });
    sim::SimSetMachine(nullptr);
    // BX, CX and DX stay at the zeros they were loaded with, and AX stays B101.
    EXPECT_EQ(text, "pci B101 -> AX=B101 BX=0000 CX=0000 DX=0000 CF=1\n"
                    "pci read 00:09.0 00 -> not answered\n"
                    "pci write 00:09.0 10 <- 01 not answered\n");
}

}  // namespace
