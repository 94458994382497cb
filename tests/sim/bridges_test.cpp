// Bridges in front of a card function: port I/O reaches its UART only where
// every bridge passes it, as on a real PC.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim_test_util.h"

namespace {

// What a bridge's configuration says about port I/O.
struct BridgeBytes {
    uint8_t command = 0x01;  // I/O space enabled
    uint8_t io_base = 0xC0, io_limit = 0xC0;
    uint8_t control = 0x00;
    uint8_t prog_if = 0x00;
};

// A type-1 header at `address` with secondary bus `secondary`.
std::string Bridge(const char* address, int secondary, const BridgeBytes& b)
{
    uint8_t c[64] = {0x86, 0x80, 0x01, 0x24, b.command, 0, 0, 0, 0, b.prog_if, 0x04, 0x06};
    c[0x0E] = 0x01;
    c[0x19] = static_cast<uint8_t>(secondary);
    c[0x1A] = static_cast<uint8_t>(secondary);
    c[0x1C] = b.io_base;
    c[0x1D] = b.io_limit;
    c[0x3E] = b.control;
    std::string rows;
    for (int row = 0; row < 64; row += 16) {
        char text[8];
        std::snprintf(text, sizeof text, "%02x:", row);
        rows += text;
        for (int i = 0; i < 16; ++i) {
            std::snprintf(text, sizeof text, " %02x", c[row + i]);
            rows += text;
        }
        rows += "\n";
    }
    return std::string("[[function]]\naddress = \"") + address + "\"\nconfig = \"\"\"\n" + rows +
           "\"\"\"\n";
}

// A card function at `address` with one UART at `port`.
std::string Card(const char* address, uint16_t port)
{
    return std::string("[[function]]\naddress = \"") + address +
           "\"\nvendor = 0x6A5C\ndevice = 0x5102\nbars = [" + std::to_string(port | 1) +
           "]\n[[function.port]]\nbar = 0\nkind = \"uart\"\n";
}

struct WindowCase {
    const char* name;
    BridgeBytes bridge;
    uint16_t port;
    bool answers;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class BridgeWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(BridgeWindow, DecidesWhereTheUartAnswers)
{
    const WindowCase& c = GetParam();
    sim::Machine m = simtest::Load(Bridge("00:05.0", 1, c.bridge) + Card("01:03.0", c.port));
    for (int reg = 0; reg < 8; ++reg)
        EXPECT_EQ(m.Decodes(static_cast<uint16_t>(c.port + reg)), c.answers) << reg;
}

BridgeBytes With(void (*change)(BridgeBytes&))
{
    BridgeBytes b;
    change(b);
    return b;
}

const WindowCase kWindowCases[] = {
    {"inside_the_window", {}, 0xC000, true},
    {"at_the_window_end", {}, 0xCFF8, true},
    {"below_the_window", {}, 0xB000, false},
    {"legacy_base", {}, 0x3E8, false},
    {"io_space_disabled", With([](BridgeBytes& b) { b.command = 0; }), 0xC000, false},
    {"window_closed", With([](BridgeBytes& b) { b.io_limit = 0xB0; }), 0xC000, false},
    {"isa_enable_first_256_of_1k", With([](BridgeBytes& b) { b.control = 0x04; }), 0xC000, true},
    {"isa_enable_alias", With([](BridgeBytes& b) { b.control = 0x04; }), 0xC100, false},
    {"vga_enable_passes_no_more", With([](BridgeBytes& b) { b.control = 0x08; }), 0x3C0, false},
    {"window_of_32_bit_type", With([](BridgeBytes& b) { b.io_base = b.io_limit = 0xC1; }), 0xC000,
     true},
    {"subtractive_decode", With([](BridgeBytes& b) { b.prog_if = 0x01; }), 0x3E8, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, BridgeWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every bridge up to bus 0 must pass the port; a bus no bridge leads to is
// reached by every port, and only a bridge on a lower bus stands in front of
// a bus (so every climb ends).
TEST(Bridges, ChainOfBridges)
{
    BridgeBytes wide, narrow;
    wide.io_limit = 0xD0;
    narrow.io_base = narrow.io_limit = 0xD0;
    const std::string two_levels = Bridge("00:05.0", 1, wide) + Bridge("01:02.0", 2, narrow);
    EXPECT_TRUE(simtest::Load(two_levels + Card("02:04.0", 0xD000)).Decodes(0xD000));
    EXPECT_FALSE(simtest::Load(two_levels + Card("02:04.0", 0xC000)).Decodes(0xC000));
    EXPECT_FALSE(simtest::Load(Bridge("00:05.0", 1, narrow) + Bridge("01:02.0", 2, wide) +
                               Card("02:04.0", 0xC000))
                     .Decodes(0xC000));
    EXPECT_TRUE(simtest::Load(two_levels + Card("03:00.0", 0x3E8)).Decodes(0x3E8));
    EXPECT_TRUE(simtest::Load(Bridge("01:05.0", 2, wide) + Bridge("02:05.0", 1, narrow) +
                              Card("02:04.0", 0xC000))
                    .Decodes(0xC000));
}

// The port follows its BAR: moved to a legacy base outside the window, it is
// dead; moved back, it answers again.
TEST(Bridges, BarMovedOutOfTheWindow)
{
    sim::Machine m = simtest::Load(Bridge("00:05.0", 1, {}) + Card("01:03.0", 0xC000));
    sim::PciFunction* card = m.FindFunction(1, 3 << 3);
    ASSERT_NE(card, nullptr);
    m.WriteConfig(*card, 0x10, 0xE9);
    m.WriteConfig(*card, 0x11, 0x03);
    EXPECT_FALSE(m.Decodes(0x3E8));
    EXPECT_EQ(m.In(0x3E8 + 5), 0xFF);
    m.WriteConfig(*card, 0x10, 0x01);
    m.WriteConfig(*card, 0x11, 0xC0);
    EXPECT_TRUE(m.Decodes(0xC005));
}

}  // namespace
