// The port hardware behind the functions' I/O BARs: 16550 with and without
// a loopback plug and with its faults, parallel port, ECP block, and how the
// windows follow the BARs.
#include <gtest/gtest.h>

#include <string>

#include "sim_test_util.h"

namespace {

// The loopback check the installer runs on a serial port at `b`; returns
// the verdict text it would print.
std::string SerialLoopback(uint16_t b)
{
    // Programs the 16550 first: LCR bit 7 opens the divisor latch so offsets 0 and 1 take divisor
    // 0x0002, LCR 0x03 closes it with eight data bits, FCR 0x0F enables and clears both FIFOs, and
    // MCR 0 drops every modem output. The LSR and MSR reads after that discard status left from
    // before the check.
    PlatformOutByte(b + 3, 0x80);
    PlatformOutByte(b + 0, 0x02);
    PlatformOutByte(b + 1, 0x00);
    PlatformOutByte(b + 3, 0x03);
    PlatformOutByte(b + 2, 0x0F);
    PlatformOutByte(b + 4, 0x00);
    PlatformInByte(b + 5);
    PlatformInByte(b + 6);
    // Every byte value from 0 to 255 must come back unchanged. Before each send the receiver is
    // drained, and a data-ready bit still set after 10000 reads ends the check; rx_always_ready
    // does that at the very first value. After the send, data ready must appear within 10000 LSR
    // polls, which a port with no plug never does.
    for (int v = 0; v < 256; ++v) {
        int drained = 0;
        while (PlatformInByte(b + 5) & 1) {
            PlatformInByte(b + 0);
            if (++drained == 10000)
                return "LOOPBACK";
        }
        PlatformOutByte(b + 0, static_cast<uint8_t>(v));
        int polls = 0;
        while (!(PlatformInByte(b + 5) & 1))
            if (++polls == 10000)
                return "LOOPBACK";
        // A mismatch ends the check at once; with corrupt_data, value 0 comes back as 0x01, so
        // that case fails on its first byte.
        if (PlatformInByte(b + 0) != v)
            return "LOOPBACK";
    }
    // One step of the modem-line check: the MCR value to write, then two MSR bits, the state each
    // must show, and the verdict returned when it does not.
    struct Phase {
        uint8_t mcr;
        uint8_t bit1;
        bool want1;
        const char* fail1;
        uint8_t bit2;
        bool want2;
        const char* fail2;
    };
    // DTR is tested off and then on against DSR (0x20) and RI (0x40), then RTS off and then on
    // against CTS (0x10) and DCD (0x80). With the loopback plug, MCR 0x01 reads MSR 0x60 and 0x02
    // reads 0x90, which matches every want flag. A DSR that reads set while DTR is off fails the
    // first row.
    const Phase phases[] = {{0x00, 0x20, false, "DTR-DSR", 0x40, false, "DTR-RI"},
                            {0x01, 0x20, true, "DTR-DSR", 0x40, true, "DTR-RI"},
                            {0x00, 0x10, false, "RTS-CTS", 0x80, false, "CD-RTS"},
                            {0x02, 0x10, true, "RTS-CTS", 0x80, true, "CD-RTS"}};
    for (const Phase& p : phases) {
        PlatformOutByte(b + 4, p.mcr);
        uint8_t msr = PlatformInByte(b + 6);
        // Within a row bit1 is checked before bit2, so a port failing both lines reports fail1;
        // rows run in order, so the first failing row gives the verdict.
        if (((msr & p.bit1) != 0) != p.want1)
            return p.fail1;
        if (((msr & p.bit2) != 0) != p.want2)
            return p.fail2;
    }
    // Reached only when all 256 bytes and all four rows matched.
    return "PASSED";
}

// Builds one function at 00:09.0 whose BAR 0 value 0x2F9 has bit 0 set, an I/O BAR whose window
// starts at 0x2F8, with a single uart port at its start. port_keys are appended inside the
// [[function.port]] table, so they configure that port.
std::string UartMachine(const std::string& port_keys)
{
    return "[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
           "bars = [0x2F9]\n"
           "[[function.port]]\nbar = 0\nkind = \"uart\"\n" +
           port_keys;
}

// A named port configuration and the verdict SerialLoopback must return for it; name also becomes
// the test name.
struct UartCase {
    const char* name;
    const char* keys;
    const char* verdict;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const UartCase& c, std::ostream* os)
{
    *os << c.name;
}

class UartLoopbackTest : public simtest::BoundMachine,
                         public ::testing::WithParamInterface<UartCase> {};

TEST_P(UartLoopbackTest, Verdict)
{
    Bind(UartMachine(GetParam().keys));
    // The window sits at 0x2F8: BAR 0 with its I/O bit cleared.
    EXPECT_EQ(SerialLoopback(0x2F8), GetParam().verdict);
}

// Only the loopback plug with no fault passes. The data faults end the byte loop: rx_always_ready
// in the drain, corrupt_data at the compare. Each modem fault lets the data through and fails one
// line: stuck_dsr in the DTR-off row, no_ri in the DTR-on row, and no_cts and no_dcd in the RTS-on
// row.
const UartCase kUartCases[] = {
    {"loopback", "plug = \"loopback\"\n", "PASSED"},
    {"no_plug", "", "LOOPBACK"},
    {"plug_none", "plug = \"none\"\n", "LOOPBACK"},
    {"corrupt_data", "plug = \"loopback\"\ncorrupt_data = true\n", "LOOPBACK"},
    {"rx_always_ready", "plug = \"loopback\"\nrx_always_ready = true\n", "LOOPBACK"},
    {"stuck_dsr", "plug = \"loopback\"\nstuck_dsr = true\n", "DTR-DSR"},
    {"no_ri", "plug = \"loopback\"\nno_ri = true\n", "DTR-RI"},
    {"no_cts", "plug = \"loopback\"\nno_cts = true\n", "RTS-CTS"},
    {"no_dcd", "plug = \"loopback\"\nno_dcd = true\n", "CD-RTS"},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, UartLoopbackTest, ::testing::ValuesIn(kUartCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Uart : public simtest::BoundMachine {};

TEST_F(Uart, DivisorLatchSharesDataAndInterruptEnable)
{
    Bind(UartMachine("plug = \"loopback\"\n"));
    PlatformOutByte(0x2FB, 0x80);
    PlatformOutByte(0x2F8, 0x0C);
    PlatformOutByte(0x2F9, 0x01);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x0C);
    EXPECT_EQ(PlatformInByte(0x2F9), 0x01);
    // The LCR reads back whatever was written to it, DLAB bit included.
    EXPECT_EQ(PlatformInByte(0x2FB), 0x80);
    PlatformOutByte(0x2FB, 0x03);
    EXPECT_EQ(PlatformInByte(0x2FB), 0x03);
    EXPECT_EQ(PlatformInByte(0x2F9), 0x00);      // IER, not DLM
    EXPECT_EQ(PlatformInByte(0x2FD) & 0x01, 0);  // the divisor write sent nothing
    PlatformOutByte(0x2FB, 0x80);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x0C);  // latch kept
}

TEST_F(Uart, WrittenByteArrivesAtTheNextLineStatusRead)
{
    Bind(UartMachine("plug = \"loopback\"\n"));
    // 0x60 is LSR bits 5 and 6, transmit holding register empty and transmitter empty. Bit 0, data
    // ready, joins them as 0x61 while received bytes wait. Both bytes come back in the order sent,
    // and data ready clears only after the second is read.
    EXPECT_EQ(PlatformInByte(0x2FD), 0x60);  // empty, transmitter idle
    PlatformOutByte(0x2F8, 0x41);
    PlatformOutByte(0x2F8, 0x42);
    EXPECT_EQ(PlatformInByte(0x2FD), 0x61);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x41);
    EXPECT_EQ(PlatformInByte(0x2FD), 0x61);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x42);
    EXPECT_EQ(PlatformInByte(0x2FD), 0x60);
}

TEST_F(Uart, FifoControlClearsReceiveFifo)
{
    Bind(UartMachine("plug = \"loopback\"\n"));
    PlatformOutByte(0x2F8, 0x55);
    // This LSR read brings the sent byte into the receive FIFO, so the FCR write with bit 1 set
    // has a byte to clear.
    PlatformInByte(0x2FD);
    PlatformOutByte(0x2FA, 0x03);
    EXPECT_EQ(PlatformInByte(0x2FD) & 1, 0);
}

TEST_F(Uart, ModemLinesThroughThePlug)
{
    Bind(UartMachine("plug = \"loopback\"\n"));
    // MCR bit 0 (DTR) loops to DSR and RI, giving 0x60; bit 1 (RTS) loops to CTS and DCD, giving
    // 0x90; both give 0xF0. Bits 2 and 3 reach no input, so 0x0C reads MSR 0. MCR itself reads
    // back as written.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x00, 0x00}, {0x01, 0x60}, {0x02, 0x90}, {0x03, 0xF0}, {0x0C, 0x00}};
    for (auto [mcr, msr] : cases) {
        PlatformOutByte(0x2FC, mcr);
        EXPECT_EQ(PlatformInByte(0x2FE), msr) << int(mcr);
        EXPECT_EQ(PlatformInByte(0x2FC), mcr);
    }
}

TEST_F(Uart, WithoutPlugNothingComesBack)
{
    // A key that changes nothing, so the port has no plug: raised DTR and RTS show nothing in the
    // MSR, and the sent byte never sets data ready.
    Bind(UartMachine("stuck_dsr = false\n"));
    PlatformOutByte(0x2FC, 0x03);
    EXPECT_EQ(PlatformInByte(0x2FE), 0x00);
    PlatformOutByte(0x2F8, 0x41);
    EXPECT_EQ(PlatformInByte(0x2FD), 0x60);
}

TEST_F(Uart, ReceiverThatAlwaysReportsDataReadsZero)
{
    // Data ready stays set after each data read, and each read returns 0. This is what keeps
    // SerialLoopback's drain loop going until its 10000-read limit.
    Bind(UartMachine("rx_always_ready = true\n"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PlatformInByte(0x2FD) & 1, 1);
        EXPECT_EQ(PlatformInByte(0x2F8), 0x00);
    }
}

TEST_F(Uart, StuckDsrEvenWithoutPlug)
{
    Bind(UartMachine("stuck_dsr = true\n"));
    // DSR reads set with nothing written to the MCR and no plug fitted.
    EXPECT_EQ(PlatformInByte(0x2FE), 0x20);
}

TEST_F(Uart, CorruptDataFlipsBitZero)
{
    Bind(UartMachine("plug = \"loopback\"\ncorrupt_data = true\n"));
    PlatformOutByte(0x2F8, 0x40);
    PlatformOutByte(0x2F8, 0x41);
    // Each sent byte returns with bit 0 inverted: 0x40 arrives as 0x41, and 0x41 as 0x40. The LSR
    // read comes first so both bytes are received before the data reads.
    PlatformInByte(0x2FD);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x41);
    EXPECT_EQ(PlatformInByte(0x2F8), 0x40);
}

// ---- parallel port and ECP block ---------------------------------------------------

const char* const kParallelCard =
    "[[function]]\naddress = \"00:0b.1\"\nvendor = 0x6A5C\ndevice = 0x5104\n"
    "bars = [0xD201, 0xD601]\n"
    "[[function.port]]\nbar = 0\nkind = \"parallel\"\nplug = \"loopback\"\n"
    "[[function.port]]\nbar = 1\nkind = \"ecp\"\n"
    "[[function]]\naddress = \"00:0c.0\"\nvendor = 0x6A5C\ndevice = 0x5104\n"
    "bars = [0xC001]\n"
    "[[function.port]]\nbar = 0\nkind = \"parallel\"\n"
    "[[function.port]]\nbar = 0\noffset = 0x10\nkind = \"parallel\"\nidle_status = 0x87\n"
    "[[function.port]]\nbar = 0\noffset = 0x20\nkind = \"ecp\"\necr = 0x15\n";

// Every test here runs on kParallelCard. Function 00:0b.1 has a looped parallel port in BAR 0
// (window 0xD200) and an ECP block in BAR 1 (0xD600). Function 00:0c.0 has an unplugged parallel
// port at 0xC000, a second one with idle_status 0x87 at +0x10, and an ECP block with ECR 0x15 at
// +0x20, all in one BAR.
class Parallel : public simtest::BoundMachine {
protected:
    void SetUp() override { Bind(kParallelCard); }
};

TEST_F(Parallel, LoopbackPlugJoinsControlToStatus)
{
    // The plug returns control bits 0 and 1 inverted in status bits 4 and 5, and bits 2 and 3
    // unchanged in status bits 6 and 7. Control 0 reads 0x30; 0x01 clears bit 4, giving 0x20; 0x04
    // adds bit 6, giving 0x70; 0x0F gives 0xC0. The low three status bits read 1 throughout.
    const uint8_t expected_high[16] = {0x30, 0x20, 0x10, 0x00, 0x70, 0x60, 0x50, 0x40,
                                       0xB0, 0xA0, 0x90, 0x80, 0xF0, 0xE0, 0xD0, 0xC0};
    for (int i = 0; i < 16; ++i) {
        PlatformOutByte(0xD202, static_cast<uint8_t>(i));
        uint8_t status = PlatformInByte(0xD201);
        EXPECT_EQ(status & 0xF0, expected_high[i]) << i;
        EXPECT_EQ(status & 0x07, 0x07) << i;
    }
}

TEST_F(Parallel, ControlReadsBackWithTopBitsSet)
{
    // Control reads with bits 6 and 7 always set, while bits 0 to 5 hold what was written: 0x24
    // keeps bit 5 and reads 0xE4.
    EXPECT_EQ(PlatformInByte(0xD202), 0xC0);
    PlatformOutByte(0xD202, 0x0F);
    EXPECT_EQ(PlatformInByte(0xD202), 0xCF);
    PlatformOutByte(0xD202, 0x24);
    EXPECT_EQ(PlatformInByte(0xD202), 0xE4);
}

TEST_F(Parallel, DataRegisterReadsBack)
{
    PlatformOutByte(0xD200, 0xA5);
    EXPECT_EQ(PlatformInByte(0xD200), 0xA5);
}

TEST_F(Parallel, WithoutPlugStatusIsIdle)
{
    // The unplugged port at 0xC000 reads status 0x7F whatever control holds; the second port at
    // offset 0x10 reads its configured idle_status instead.
    EXPECT_EQ(PlatformInByte(0xC001), 0x7F);
    PlatformOutByte(0xC002, 0x04);
    EXPECT_EQ(PlatformInByte(0xC001), 0x7F);
    EXPECT_EQ(PlatformInByte(0xC011), 0x87);
}

TEST_F(Parallel, EcrReadsItsValueUntilWrittenAndRecordsWrites)
{
    // The ECR sits at offset 2 of each ECP block. The block at 0xD600 was given no ecr and reads
    // 0x35; the one at 0xC020 reads its configured 0x15. Each write replaces the value read and is
    // appended, in order, to that block's own ecr_writes. Offsets 0 and 1 of the block read 0xFF.
    EXPECT_EQ(PlatformInByte(0xD602), 0x35);
    EXPECT_EQ(PlatformInByte(0xC022), 0x15);
    PlatformOutByte(0xD602, 0xFD);
    EXPECT_EQ(PlatformInByte(0xD602), 0xFD);
    PlatformOutByte(0xD602, 0x75);
    EXPECT_EQ(PlatformInByte(0xD602), 0x75);
    // functions[0].ports[1] is the ECP block of 00:0b.1; functions[1].ports[2] is the one of
    // 00:0c.0, which this test never writes.
    const auto& ecp = std::get<sim::EcpModel>(machine_.functions[0].ports[1].model);
    EXPECT_EQ(ecp.ecr, 0x75);
    EXPECT_EQ(ecp.ecr_writes, (std::vector<uint8_t>{0xFD, 0x75}));
    EXPECT_TRUE(std::get<sim::EcpModel>(machine_.functions[1].ports[2].model).ecr_writes.empty());
    EXPECT_EQ(PlatformInByte(0xD600), 0xFF);
    EXPECT_EQ(PlatformInByte(0xD601), 0xFF);
}

// ---- decoding ------------------------------------------------------------------------

TEST_F(Parallel, DecodedRangesAndUndecodedPorts)
{
    // A parallel port and an ECP block decode three ports each.
    PlatformOutByte(0xD202, 0x0F);
    // Offset 3 past the parallel port, the byte below its window, offset 3 of the ECP block and an
    // address no BAR covers all read 0xFF, and the write to 0xD603 changes nothing.
    EXPECT_EQ(PlatformInByte(0xD203), 0xFF);
    EXPECT_EQ(PlatformInByte(0xD1FF), 0xFF);
    EXPECT_EQ(PlatformInByte(0xD603), 0xFF);
    PlatformOutByte(0xD603, 0x12);  // ignored
    EXPECT_EQ(PlatformInByte(0xD603), 0xFF);
    EXPECT_EQ(PlatformInByte(0x0080), 0xFF);
    // The log counts every access, decoded or not: the five reads and the two writes this test
    // makes.
    EXPECT_EQ(sim::CountCalls(machine_.log).io_reads, 5u);
    EXPECT_EQ(sim::CountCalls(machine_.log).io_writes, 2u);
}

TEST_F(Uart, DecodesEightPortsFromItsOffset)
{
    // BAR 0x1001 opens the window at 0x1000, and offset 8 puts the UART's eight registers at
    // 0x1008 to 0x100F.
    Bind("[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [0x1001]\n"
         "[[function.port]]\nbar = 0\noffset = 8\nkind = \"uart\"\n");
    PlatformOutByte(0x100F, 0x5A);  // scratch register, +7
    EXPECT_EQ(PlatformInByte(0x100F), 0x5A);
    // LSR at +5 reads the idle 0x60; 0x1007 just below the UART and 0x1010 just past it read 0xFF.
    EXPECT_EQ(PlatformInByte(0x100D), 0x60);
    EXPECT_EQ(PlatformInByte(0x1007), 0xFF);
    EXPECT_EQ(PlatformInByte(0x1010), 0xFF);
}

// A BAR value and whether an I/O window should follow it.
struct BarCase {
    const char* name;
    uint32_t bar;
    bool decoded;
};

void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowFollowsBar : public simtest::BoundMachine,
                         public ::testing::WithParamInterface<BarCase> {};

TEST_P(WindowFollowsBar, OnlyWhileIoBarBelow64K)
{
    char text[256];
    // The machine text carries the case's BAR for one ECP block whose ECR reads 0x35 when the
    // window is there.
    std::snprintf(text, sizeof text,
                  "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [0x%X]\n"
                  "[[function.port]]\nbar = 0\nkind = \"ecp\"\necr = 0x35\n",
                  static_cast<unsigned>(GetParam().bar));
    Bind(text);
    // The expected window is the BAR with its low two bits cleared and only 16 bits kept. 0xE003
    // gives ECR port 0xE002, and 0x1E001 also gives 0xE002, where nothing may answer because that
    // BAR lies above 64K.
    uint16_t ecr_port = static_cast<uint16_t>((GetParam().bar & 0xFFFC) + 2);
    EXPECT_EQ(PlatformInByte(ecr_port), GetParam().decoded ? 0x35 : 0xFF);
}

// 0xE000 has bit 0 clear, so it is a memory BAR; all ones lies above 64K, as 0x1E001 does.
const BarCase kBarCases[] = {
    {"io_bar", 0xE001, true},
    {"io_bar_bit1_set", 0xE003, true},  // window starts at 0xE000 all the same
    {"memory_bar", 0xE000, false},
    {"upper_bits_set", 0x1E001, false},
    {"all_ones", 0xFFFFFFFF, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowFollowsBar, ::testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Remap : public simtest::BoundMachine {};

TEST_F(Remap, WindowMovesWithRewrittenBar)
{
    Bind("[pci_bios]\n"
         "[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
         "bars = [0xE001, 0xE101]\n"
         "[[function.port]]\nbar = 0\nkind = \"uart\"\nplug = \"loopback\"\n"
         "[[function.port]]\nbar = 1\nkind = \"uart\"\nplug = \"loopback\"\n");
    EXPECT_EQ(SerialLoopback(0xE000), "PASSED");
    // Rewrites BAR 0 of 00:09.0 to 0x02F9: the old window at 0xE000 stops answering and the UART
    // passes at 0x2F8.
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    EXPECT_EQ(PlatformInByte(0xE005), 0xFF);
    EXPECT_EQ(SerialLoopback(0x02F8), "PASSED");
    EXPECT_EQ(SerialLoopback(0xE100), "PASSED");  // BAR 1 untouched
    // Half-way through a rewrite the window sits wherever the BAR points.
    simtest::PciWrite(0, 9, 0, 0x14, 0xE9);
    EXPECT_EQ(PlatformInByte(0xE1ED), 0x60);
    simtest::PciWrite(0, 9, 0, 0x15, 0x03);
    EXPECT_EQ(SerialLoopback(0x03E8), "PASSED");
}

TEST_F(Remap, IgnoredBarWritesKeepTheWindow)
{
    Bind("[pci_bios]\n"
         "[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
         "bars = [0xE001]\nbar_writes = \"ignore\"\n"
         "[[function.port]]\nbar = 0\nkind = \"uart\"\nplug = \"loopback\"\n");
    // With bar_writes = ignore the rewrite has no effect: nothing answers at 0x2F8 and the UART
    // still passes at 0xE000.
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    EXPECT_EQ(PlatformInByte(0x2FD), 0xFF);
    EXPECT_EQ(SerialLoopback(0xE000), "PASSED");
}

TEST_F(Remap, OverlappingWindowsReadFirstWriteAll)
{
    Bind("[pci_bios]\n"
         "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [0xE001]\n"
         "[[function.port]]\nbar = 0\nkind = \"ecp\"\necr = 0x11\n"
         "[[function]]\naddress = \"00:0a.0\"\nvendor = 1\ndevice = 2\nbars = [0xE101]\n"
         "[[function.port]]\nbar = 0\nkind = \"ecp\"\necr = 0x22\n");
    // Before the move, the second function's ECR answers at 0xE102.
    EXPECT_EQ(PlatformInByte(0xE102), 0x22);
    simtest::WriteBar16(0, 0x0A, 0, 0, 0xE001);  // second function moved onto the first
    // Once both windows cover 0xE000, a read is answered by the first function in machine order,
    // giving ECR 0x11.
    EXPECT_EQ(PlatformInByte(0xE002), 0x11);
    // A write reaches every overlapping block, so both ECP models record 0x95. The second
    // function's old window at 0xE100 now reads 0xFF.
    PlatformOutByte(0xE002, 0x95);
    for (const sim::PciFunction& f : machine_.functions)
        EXPECT_EQ(std::get<sim::EcpModel>(f.ports[0].model).ecr_writes,
                  (std::vector<uint8_t>{0x95}));
    EXPECT_EQ(PlatformInByte(0xE102), 0xFF);
}

}  // namespace
