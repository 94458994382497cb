// Card function layouts and the port devices they put behind the BARs.
#include "sim/card_layout.h"

#include "discovery/card_table.h"
#include "discovery/layout.h"

namespace sim {

namespace {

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
    if (!IsAcceptedCardFunction(vendor, device))
        return std::nullopt;
    FuncResources res{};  // no I/O BAR: nothing to split into windows
    DecodePortLayout(&res, vendor, device, subsystem);
    return CardLayout{res.SerialCount, res.ParallelCount, res.SerialBarStart, res.ParallelBarStart};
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
