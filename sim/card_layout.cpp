// Card function layouts and the port devices they put behind the BARs.
#include "sim/card_layout.h"

#include "discovery/card_table.h"
#include "discovery/layout.h"

namespace sim {

namespace {

// Under LAYOUT_COUNTS_IN_LOW_BYTE: two serial and one parallel announced, built as one
// serial port behind the parallel pair.
constexpr uint8_t kParallelFirst = 0x12;
// A parallel port takes two positions; a function has six BARs.
constexpr int kPositionsPerFunction = PCI_BAR_COUNT;

int RoundUpToEven(int value)
{
    return (value + 1) & ~1;
}

// Counts announced by a LAYOUT_COUNTS_IN_LOW_BYTE subsystem ID; an impossible pair
// is one serial port.
void CountsFromLowByte(uint8_t low, int* serial, int* parallel)
{
    *serial = low & 0x0F;
    *parallel = low >> 4;
    if ((*serial == 0 && *parallel == 0) || *serial + 2 * *parallel > kPositionsPerFunction) {
        *serial = 1;
        *parallel = 0;
    }
}

struct Place {
    int bar;
    uint16_t offset;
};

// Each position's BAR and offset: the usable I/O BARs in order, or the
// windows of a single one. Empty for a header that is not of type 0.
std::vector<Place> Positions(const PciFunction& f)
{
    std::vector<Place> places;
    if ((f.config[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) != 0)
        return places;
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        if (PciBarIsAcceptedIo(f.Bar(bar)))
            places.push_back({bar, 0});
    if (places.size() == 1) {
        const int bar = places.front().bar;
        places.clear();
        for (int i = 0; i < IO_BASE_ENTRIES; ++i)
            places.push_back({bar, static_cast<uint16_t>(IO_WINDOW_SIZE * i)});
    }
    return places;
}

}  // namespace

std::optional<CardLayout> DecodeCardLayout(uint16_t vendor, uint16_t device, uint16_t subsystem)
{
    if (vendor != CARD_VENDOR_ID || device < CARD_DEVICE_FIRST || device > CARD_DEVICE_LAST)
        return std::nullopt;
    CardLayout layout;
    const uint16_t type = subsystem & LAYOUT_TYPE_MASK;
    const uint8_t low = static_cast<uint8_t>(subsystem);
    if (type == LAYOUT_ONE_SERIAL) {
        layout.serial_count = 1;
    } else if (type == LAYOUT_ONE_PARALLEL) {
        layout.parallel_count = 1;
    } else if (type == LAYOUT_COUNTS_IN_LOW_BYTE) {
        CountsFromLowByte(low, &layout.serial_count, &layout.parallel_count);
    }
    if (layout.parallel_count > 0)
        layout.parallel_start = RoundUpToEven(layout.serial_count);
    if (type == LAYOUT_COUNTS_IN_LOW_BYTE && low == kParallelFirst) {
        layout.serial_count = 1;
        layout.parallel_count = 1;
        layout.serial_start = 2;  // behind the parallel pair at 0 and 1
        layout.parallel_start = 0;
    }
    return layout;
}

std::vector<Port> CardPorts(const PciFunction& f, bool loopback)
{
    std::vector<Port> ports;
    const std::optional<CardLayout> layout = DecodeCardLayout(
        f.Word(PCI_CFG_VENDOR_ID), f.Word(PCI_CFG_DEVICE_ID), f.Word(PCI_CFG_SUBSYSTEM_ID));
    if (!layout)
        return ports;
    const std::vector<Place> places = Positions(f);
    // What sits at each position, in position order.
    std::vector<std::optional<PortModel>> at(places.size());
    auto put = [&](int position, PortModel model) {
        if (position < static_cast<int>(at.size()))
            at[position] = std::move(model);
    };
    for (int k = 0; k < layout->serial_count; ++k) {
        UartModel uart;
        uart.loopback = loopback;
        put(layout->serial_start + k, uart);
    }
    for (int k = 0; k < layout->parallel_count; ++k) {
        ParallelModel parallel;
        parallel.loopback = loopback;
        put(layout->parallel_start + 2 * k, parallel);
        put(layout->parallel_start + 2 * k + 1, EcpModel{});
    }
    for (size_t i = 0; i < at.size(); ++i) {
        if (!at[i])
            continue;
        Port p;
        p.bar = places[i].bar;
        p.offset = places[i].offset;
        p.model = std::move(*at[i]);
        ports.push_back(std::move(p));
    }
    return ports;
}

}  // namespace sim
