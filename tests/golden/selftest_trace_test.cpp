// The self-tests' register traffic, read from the simulator's trace of a
// -test run over one port per plug or fault: polling limits are counts of
// register reads, and each failure ends its test where it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct IoAccess {
    bool write;
    unsigned port;
    unsigned value;
};

std::vector<IoAccess> TraceTestRun()
{
    std::string command =
        TARVOKIN_SIM " --trace --machine " TARVOKIN_SELFTEST_MACHINE " -- -test 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<IoAccess> accesses;
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
        unsigned port, value;
        if (sscanf(line, "io in 0x%x -> 0x%x", &port, &value) == 2)
            accesses.push_back({false, port, value});
        else if (sscanf(line, "io out 0x%x <- 0x%x", &port, &value) == 2)
            accesses.push_back({true, port, value});
    }
    pclose(pipe);
    return accesses;
}

class SelfTestTraceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_accesses = TraceTestRun(); }

    // Accesses to the registers of the port at base, in order.
    static std::vector<IoAccess> PortAccesses(unsigned base, unsigned span = 8)
    {
        std::vector<IoAccess> result;
        for (const IoAccess& access : s_accesses) {
            if (access.port >= base && access.port < base + span)
                result.push_back(access);
        }
        return result;
    }

    static int Count(const std::vector<IoAccess>& accesses, bool write, unsigned port)
    {
        int n = 0;
        for (const IoAccess& access : accesses)
            n += access.write == write && access.port == port;
        return n;
    }

    static std::vector<IoAccess> s_accesses;
};

std::vector<IoAccess> SelfTestTraceTest::s_accesses;

TEST_F(SelfTestTraceTest, NoPlugFailsAfterExactly10000StatusReadsFollowingTheFirstByte)
{
    std::vector<IoAccess> port = PortAccesses(0xA100);
    ASSERT_FALSE(port.empty());
    // The last access that is not a line-status read is the write of byte 0x00.
    size_t write = port.size();
    while (write > 0 && !port[write - 1].write)
        write--;
    ASSERT_GT(write, 0u);
    EXPECT_EQ(port[write - 1].port, 0xA100u);
    EXPECT_EQ(port[write - 1].value, 0x00u);
    EXPECT_EQ(port.size() - write, 10000u);
    for (size_t i = write; i < port.size(); i++)
        ASSERT_EQ(port[i].port, 0xA105u);
}

TEST_F(SelfTestTraceTest, ReceiverAlwaysReadyDrains10000BytesAndWritesNoData)
{
    std::vector<IoAccess> port = PortAccesses(0xA200);
    EXPECT_EQ(Count(port, false, 0xA200), 10000);
    EXPECT_EQ(Count(port, false, 0xA205), 10001);  // one during set-up, one per drained byte
    EXPECT_EQ(Count(port, true, 0xA200), 1);       // only the divisor latch low byte
}

TEST_F(SelfTestTraceTest, ModemLineFailuresStopInTheirOwnPhase)
{
    // Modem control writes: one during set-up, then one per phase reached.
    const struct {
        unsigned base;
        int controlWrites;
        unsigned lastControl;
    } cases[] = {
        {0xA000, 5, 0x02},  // passed: all four phases
        {0xA300, 2, 0x00},  // DSR stuck on: phase 1
        {0xA400, 3, 0x01},  // no RI: phase 2
        {0xA500, 5, 0x02},  // no CTS: phase 4
        {0xA600, 5, 0x02},  // no DCD: phase 4
        {0xA700, 1, 0x00},  // corrupted data: no phase at all
    };
    for (const auto& c : cases) {
        std::vector<IoAccess> port = PortAccesses(c.base);
        SCOPED_TRACE(::testing::Message() << std::hex << c.base);
        EXPECT_EQ(Count(port, true, c.base + 4), c.controlWrites);
        EXPECT_EQ(Count(port, false, c.base + 6), c.controlWrites);  // each phase reads once
        unsigned last = 0xFFFF;
        for (const IoAccess& access : port) {
            if (access.write && access.port == c.base + 4)
                last = access.value;
        }
        EXPECT_EQ(last, c.lastControl);
    }
}

TEST_F(SelfTestTraceTest, DataLoopbackSendsEveryByteValueInOrder)
{
    std::vector<IoAccess> port = PortAccesses(0xA000);
    std::vector<unsigned> sent;
    bool latchOpen = false;
    for (const IoAccess& access : port) {
        if (access.write && access.port == 0xA003)
            latchOpen = access.value & 0x80;
        else if (access.write && access.port == 0xA000 && !latchOpen)
            sent.push_back(access.value);
    }
    ASSERT_EQ(sent.size(), 256u);
    for (unsigned v = 0; v < 256; v++)
        ASSERT_EQ(sent[v], v);
}

TEST_F(SelfTestTraceTest, ParallelTestStopsAtTheFirstMismatch)
{
    const struct {
        unsigned base;
        int controlWrites;
    } cases[] = {{0xB000, 16}, {0xB100, 1}, {0xB200, 2}};
    for (const auto& c : cases) {
        std::vector<IoAccess> port = PortAccesses(c.base, 3);
        SCOPED_TRACE(::testing::Message() << std::hex << c.base);
        EXPECT_EQ(Count(port, true, c.base + 2), c.controlWrites);
        EXPECT_EQ(Count(port, false, c.base + 1), c.controlWrites);
    }
}

}  // namespace
