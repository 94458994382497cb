// The ports the simulator places behind a card function from a dump: the
// installer's layout decoding, which places them, against an independent
// rule over every subsystem ID, and where the devices land among the BARs.
#include <gtest/gtest.h>

#include <optional>

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "sim/card_layout.h"

namespace {

// The check of the installer's layout decoding, which the simulator places
// its ports by: the layout rule restated independently, without the
// installer's table of count bytes.
constexpr uint16_t kFirstCardDevice = 0x5101;
// Inclusive bounds of the device IDs that get a layout; outside them IndependentLayout returns
// nothing, so 0x5100 and 0x5106 in the test below check both edges.
constexpr uint16_t kLastCardDevice = 0x5105;
// Only the top four bits of the subsystem ID pick the layout type; for any type other than the
// three below, no count is set here.
constexpr uint16_t kLayoutTypeMask = 0xF000;
constexpr uint16_t kOneSerial = 0x1000;
constexpr uint16_t kOneParallel = 0x2000;
constexpr uint16_t kCountsInLowByte = 0x3000;  // serial count bits 0-3, parallel bits 4-7
// Under kCountsInLowByte: two serial and one parallel announced, built as one
// serial port behind the parallel pair.
constexpr uint8_t kParallelFirst = 0x12;
constexpr int kPositionsPerFunction = 6;  // a parallel port takes two

std::optional<sim::CardLayout> IndependentLayout(uint16_t vendor, uint16_t device,
                                                 uint16_t subsystem)
{
    if (vendor != 0x6A5C || device < kFirstCardDevice || device > kLastCardDevice)
        return std::nullopt;
    sim::CardLayout layout;
    const uint16_t type = subsystem & kLayoutTypeMask;
    const uint8_t low = static_cast<uint8_t>(subsystem);
    if (type == kOneSerial) {
        layout.serial_count = 1;
    } else if (type == kOneParallel) {
        layout.parallel_count = 1;
    } else if (type == kCountsInLowByte) {
        // Example: subsystem 0x3011 gives one serial and one parallel port, using 1 + 2 = 3 of the
        // six positions.
        layout.serial_count = low & 0x0F;
        layout.parallel_count = low >> 4;
        // A zero pair (0x3000) or more than six positions (0x3043: 3 + 2 * 4 = 11) falls back to
        // one serial port.
        if ((layout.serial_count == 0 && layout.parallel_count == 0) ||
            layout.serial_count + 2 * layout.parallel_count > kPositionsPerFunction) {
            layout.serial_count = 1;  // an impossible pair is one serial port
            layout.parallel_count = 0;
        }
    }
    // The parallel pair starts at the next even position after the serial ports: one serial gives
    // (1 + 1) & ~1 = 2, two give 2, three give 4.
    if (layout.parallel_count > 0)
        layout.parallel_start = (layout.serial_count + 1) & ~1;
    // Checked after the general rule so that it overrides it: 0x3012 would otherwise give two
    // serial ports at 0 and 1 and the pair at 2.
    if (type == kCountsInLowByte && low == kParallelFirst) {
        layout.serial_count = 1;
        layout.parallel_count = 1;
        layout.serial_start = 2;  // behind the parallel pair at 0 and 1
        layout.parallel_start = 0;
    }
    return layout;
}

// Compares against the simulator's decoding for all 65536 subsystem IDs of six identities. Three
// of them lie outside the device range or the vendor, so both sides must give nothing there.
// ASSERT stops at the first mismatch and prints its device and subsystem in hex.
TEST(CardLayout, SameAsTheInstallerForEverySubsystemId)
{
    struct Identity {
        uint16_t vendor, device;
    };
    for (Identity id : {Identity{CARD_VENDOR_ID, 0x5100}, Identity{CARD_VENDOR_ID, 0x5101},
                        Identity{CARD_VENDOR_ID, 0x5103}, Identity{CARD_VENDOR_ID, 0x5105},
                        Identity{CARD_VENDOR_ID, 0x5106}, Identity{0x8086, 0x5102}}) {
        // The counter is 32-bit because a 16-bit one would wrap after 0xFFFF and never end the
        // loop.
        for (uint32_t subsystem = 0; subsystem <= 0xFFFF; ++subsystem) {
            auto mine = IndependentLayout(id.vendor, id.device, static_cast<uint16_t>(subsystem));
            auto theirs =
                sim::DecodeCardLayout(id.vendor, id.device, static_cast<uint16_t>(subsystem));
            ASSERT_EQ(mine.has_value(), theirs.has_value())
                << std::hex << id.device << " " << subsystem;
            if (!mine)
                continue;
            // std::tie compares all four fields in one assertion.
            ASSERT_EQ(std::tie(mine->serial_count, mine->parallel_count, mine->serial_start,
                               mine->parallel_start),
                      std::tie(theirs->serial_count, theirs->parallel_count, theirs->serial_start,
                               theirs->parallel_start))
                << std::hex << id.device << " " << subsystem;
        }
    }
}

// Sets only the configuration bytes that the layout and port placement read: IDs, header type and
// BARs. Each BAR is stored as two little-endian halves, so 0xFEB00000 puts 0000 at the BAR offset
// and FEB0 two bytes above.
sim::PciFunction Card(uint16_t subsystem, std::vector<uint32_t> bars, uint8_t header_type = 0)
{
    sim::PciFunction f;
    auto put_word = [&](int offset, uint16_t v) {
        f.config[offset] = static_cast<uint8_t>(v);
        f.config[offset + 1] = static_cast<uint8_t>(v >> 8);
    };
    put_word(PCI_CFG_VENDOR_ID, CARD_VENDOR_ID);
    put_word(PCI_CFG_DEVICE_ID, 0x5102);
    put_word(PCI_CFG_SUBSYSTEM_ID, subsystem);
    f.config[PCI_CFG_HEADER_TYPE] = header_type;
    for (size_t i = 0; i < bars.size(); ++i) {
        put_word(PciBarOffset(static_cast<uint16_t>(i)), static_cast<uint16_t>(bars[i]));
        put_word(PciBarOffset(static_cast<uint16_t>(i)) + 2, static_cast<uint16_t>(bars[i] >> 16));
    }
    return f;
}

// "kind@bar+offset" for each device, in order.
std::string Placed(const sim::PciFunction& f, bool loopback = false)
{
    std::string text;
    // The loopback flag goes straight to CardPorts; the text lists each port's kind, BAR index and
    // byte offset, for example uart@0+0.
    for (const sim::Port& p : sim::CardPorts(f, loopback)) {
        if (!text.empty())
            text += " ";
        text += std::string(sim::PortKindName(p.Kind())) + "@" + std::to_string(p.bar) + "+" +
                std::to_string(p.offset);
    }
    return text;
}

TEST(CardLayout, DevicesBehindTheBars)
{
    struct Case {
        const char* name;
        sim::PciFunction f;
        const char* placed;
    };
    // Where one BAR serves several positions, the expected offsets are the position times 8:
    // parallel at position 2 is +16 and ECP at position 3 is +24.
    const Case cases[] = {
        {"two serial, two BARs", Card(0x3002, {0xE001, 0xE101}), "uart@0+0 uart@1+0"},
        {"memory BAR and unusable I/O BARs skipped",
         Card(0x3002, {0xFEB00000, 0x1, 0x1E001, 0xE001, 0xE101}), "uart@3+0 uart@4+0"},
        {"serial then parallel with a free position",
         Card(0x3011, {0xD001, 0xD101, 0xD201, 0xD601}), "uart@0+0 parallel@2+0 ecp@3+0"},
        {"parallel pair first", Card(0x3012, {0xD001, 0xD401, 0xD801}),
         "parallel@0+0 ecp@1+0 uart@2+0"},
        {"single BAR split into windows", Card(0x3011, {0xF001}),
         "uart@0+0 parallel@0+16 ecp@0+24"},
        {"more ports than BARs", Card(0x3004, {0xE001, 0xE101, 0xE201}),
         "uart@0+0 uart@1+0 uart@2+0"},
        {"no I/O BAR", Card(0x3002, {0xFEB00000}), ""},
        {"header of type 1", Card(0x3002, {0xE001, 0xE101}, 0x01), ""},
        {"layout type without ports", Card(0x4002, {0xE001, 0xE101}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Placed(c.f), c.placed) << c.name;

    sim::PciFunction other = Card(0x3002, {0xE001, 0xE101});
    // Only the low byte of the little-endian device ID changes; the high byte 0x51 stays.
    other.config[PCI_CFG_DEVICE_ID] = 0x06;  // 0x5106: not a card function
    EXPECT_EQ(Placed(other), "");
}

TEST(CardLayout, PlugsOnSerialAndParallelPorts)
{
    // Loopback reaches the UART and parallel models; the ECP model starts with its ECR at
    // ECR_VALUE_PS2 either way.
    for (bool loopback : {false, true}) {
        std::vector<sim::Port> ports =
            sim::CardPorts(Card(0x3011, {0xD001, 0xD101, 0xD201, 0xD601}), loopback);
        ASSERT_EQ(ports.size(), 3u);
        EXPECT_EQ(ports[0].As<sim::UartModel>()->loopback, loopback);
        EXPECT_EQ(ports[1].As<sim::ParallelModel>()->loopback, loopback);
        EXPECT_EQ(ports[2].As<sim::EcpModel>()->ecr, ECR_VALUE_PS2);
    }
}

}  // namespace
