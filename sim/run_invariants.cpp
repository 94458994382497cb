// The run invariant checker: replays the run's configuration writes over the
// machine as it began, so every port access is judged against the BARs as
// they stood at that moment.
#include "sim/run_invariants.h"

#include <array>
#include <map>
#include <optional>

#include "discovery/card_table.h"
#include "discovery/layout.h"
#include "hw/parallel_regs.h"
#include "hw/uart_regs.h"
#include "ports/bda_layout.h"
#include "ports/slots.h"
#include "sim/card_layout.h"
#include "sim/hex.h"

namespace sim {

namespace {

// Port accesses of one serial self-test, at most: the set-up (six writes,
// two reads); per byte value a drain of up to UART_POLL_LIMIT discarded
// bytes (a status read and a data read each), the byte written, up to
// UART_POLL_LIMIT status reads and the data read; four modem phases of one
// write and one read.
constexpr uint64_t kUartSetupAccesses = 8;
// Per byte value: a drain of two accesses per discarded byte, one write, up to UART_POLL_LIMIT
// status polls, and one data read.
constexpr uint64_t kUartPerByteAccesses = 2 * UART_POLL_LIMIT + 1 + UART_POLL_LIMIT + 1;
constexpr uint64_t kUartModemAccesses = 4 * 2;
constexpr uint64_t kSerialTestAccesses =
    kUartSetupAccesses + UART_BYTE_VALUES * kUartPerByteAccesses + kUartModemAccesses;
// One parallel self-test: a control write and a status read per control value.
constexpr uint64_t kParallelTestAccesses = (LPT_CONTROL_LINES + 1) * 2;
// The mode step: per LPT slot one ECR read and two writes.
constexpr uint64_t kModeStepAccesses = LPT_SLOT_COUNT * 3;

// Violations beyond this many are counted, not listed.
constexpr size_t kMaxListed = 20;

// A card port's place: the BAR index, its offset inside that BAR's I/O window, and how many
// consecutive ports it decodes.
struct PortWindow {
    int bar;
    uint16_t offset;
    uint16_t size;
};

// A function as the PCI BIOS answers for it, with its configuration space
// as the run has left it so far.
struct FunctionView {
    std::string address;
    bool card = false;
    std::array<uint8_t, PCI_CONFIG_SIZE> config{};
    // The before-run snapshot; written marks any BAR with a byte touched during the run, including
    // writes that were reported as violations.
    std::array<uint32_t, PCI_BAR_COUNT> bars_before{};
    std::array<bool, PCI_BAR_COUNT> accepted_before{};
    std::array<bool, PCI_BAR_COUNT> written{};
    std::vector<PortWindow> ports;

    // Assembled little-endian from the current config bytes, so it reflects every write replayed
    // so far.
    uint32_t Bar(int bar) const
    {
        const int o = PciBarOffset(static_cast<uint16_t>(bar));
        return static_cast<uint32_t>(config[o]) | config[o + 1] << 8 | config[o + 2] << 16 |
               static_cast<uint32_t>(config[o + 3]) << 24;
    }
};

bool IsType0(const std::array<uint8_t, PCI_CONFIG_SIZE>& config)
{
    return (config[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) == 0;
}

// The card's ports of a function as its layout places them behind the BARs
// that held accepted I/O bases before the run.
std::vector<PortWindow> CardPortWindows(const FunctionView& f, const CardLayout& layout)
{
    std::vector<PortWindow> places;
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        if (f.accepted_before[bar])
            places.push_back({bar, 0, 0});
    // A single accepted BAR is split into IO_BASE_ENTRIES places, each IO_WINDOW_SIZE apart; with
    // several, each accepted BAR is one place. The layout's positions index this list.
    if (places.size() == 1) {
        const int bar = places.front().bar;
        places.clear();
        for (int i = 0; i < IO_BASE_ENTRIES; ++i)
            places.push_back({bar, static_cast<uint16_t>(IO_WINDOW_SIZE * i), 0});
    }
    std::vector<PortWindow> ports;
    auto put = [&](int position, uint16_t size) {
        // A position with no matching place gives no window, so any access to that port is
        // reported.
        if (position < static_cast<int>(places.size()))
            ports.push_back({places[position].bar, places[position].offset, size});
    };
    for (int k = 0; k < layout.serial_count; ++k)
        put(layout.serial_start + k, UART_REGISTER_COUNT);
    for (int k = 0; k < layout.parallel_count; ++k) {
        // Each parallel port takes two consecutive places: the SPP registers, then the ECP block.
        put(layout.parallel_start + 2 * k, LPT_REGISTER_COUNT);
        put(layout.parallel_start + 2 * k + 1, LPT_ECP_BLOCK_SIZE);
    }
    return ports;
}

FunctionView ViewOf(const PciFunction& f, uint64_t* serial_ports, uint64_t* parallel_ports)
{
    FunctionView v;
    v.address = f.Address();
    std::copy(f.config.begin(), f.config.end(), v.config.begin());
    const uint16_t vendor = f.Word(PCI_CFG_VENDOR_ID), device = f.Word(PCI_CFG_DEVICE_ID);
    v.card = IsAcceptedCardFunction(vendor, device);
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar) {
        v.bars_before[bar] = f.Bar(bar);
        // A BAR counts as accepted only on a card function with a type 0 header whose BAR held an
        // accepted I/O base before the run.
        v.accepted_before[bar] = v.card && IsType0(v.config) && PciBarIsAcceptedIo(f.Bar(bar));
    }
    // Port counts grow whenever the layout decodes, even on a function not accepted as a card;
    // they size the access bound checked in Run.
    if (const std::optional<CardLayout> layout =
            DecodeCardLayout(vendor, device, f.Word(PCI_CFG_SUBSYSTEM_ID))) {
        *serial_ports += static_cast<uint64_t>(layout->serial_count);
        *parallel_ports += static_cast<uint64_t>(layout->parallel_count);
        v.ports = CardPortWindows(v, *layout);
    }
    return v;
}

class Checker {
public:
    Checker(const Machine& before)
    {
        // A [[function]] before a dump function at the same address, as the
        // PCI BIOS answers.
        for (const auto* list : {&before.functions, &before.dump_functions})
            for (const PciFunction& f : *list)
                if (!functions_.count(static_cast<uint16_t>(f.Key())))
                    functions_.emplace(static_cast<uint16_t>(f.Key()),
                                       ViewOf(f, &serial_ports_, &parallel_ports_));
    }

    void Run(const RunLog& log, int exit_status)
    {
        uint64_t port_accesses = 0;
        // A single pass in log order, so each port access is judged against the BARs as written up
        // to that point.
        for (const RunAccess& a : log.accesses) {
            switch (a.what) {
            case RunAccess::What::kPciBios:
                if (a.IsConfigWrite())
                    ConfigWrite(a);
                break;
            case RunAccess::What::kBdaRead:
            case RunAccess::What::kBdaWrite: BdaAccess(a); break;
            case RunAccess::What::kIn:
            case RunAccess::What::kOut:
                ++port_accesses;
                PortAccess(a);
                break;
            case RunAccess::What::kEcr: break;
            }
        }
        // Final BAR values are judged only after every write has been replayed.
        BarsLeft();
        const uint64_t bound = MaxPortAccesses(serial_ports_, parallel_ports_);
        if (port_accesses > bound)
            Add(std::to_string(port_accesses) + " port accesses, more than the " +
                std::to_string(bound) + " the polling limits allow for " +
                std::to_string(serial_ports_) + " serial and " + std::to_string(parallel_ports_) +
                " parallel card ports");
        if (exit_status != 0)
            Add("exit status " + std::to_string(exit_status) + ", not 0");
        Output(log.output);
    }

    std::vector<std::string> Violations()
    {
        // The summary line of dropped messages comes after the listed ones.
        if (dropped_ > 0)
            violations_.push_back("... and " + std::to_string(dropped_) + " more");
        return violations_;
    }

private:
    void Add(std::string message)
    {
        // The first kMaxListed messages are kept; later ones are only counted.
        if (violations_.size() < kMaxListed) {
            violations_.push_back(std::move(message));
        } else {
            ++dropped_;
        }
    }

    void ConfigWrite(const RunAccess& a)
    {
        // The function address is taken from BX and the offset from DI, as they stood before the
        // call.
        const uint16_t address = a.before.bx, offset = a.before.di;
        const std::string what = "PCI configuration write " +
                                 PciAddressText(PciAddressBus(address), PciAddressDevice(address),
                                                PciAddressFunction(address)) +
                                 " offset " + HexDigits(offset, 2) + " <- " +
                                 HexDigits(PciResultByte(&a.before), 2);
        auto it = functions_.find(address);
        // The access recording kNoFunction counts as unanswered even when a function exists at
        // that address.
        if (it == functions_.end() || a.stored == kNoFunction) {
            Add(what + ": no function answers there");
            return;
        }
        FunctionView& f = it->second;
        const int from_bar0 = offset - PCI_CFG_BASE_ADDRESS_0;
        const bool bar_byte = offset >= PCI_CFG_BASE_ADDRESS_0 && offset < PCI_CFG_BASE_ADDRESS_END;
        if (!f.card) {
            Add(what + ": not a card function");
        } else if (!bar_byte || from_bar0 % PCI_BAR_SIZE >= 2) {
            Add(what + ": not a low byte of a BAR");
        } else if (!f.accepted_before[from_bar0 / PCI_BAR_SIZE]) {
            Add(what + ": BAR " + std::to_string(from_bar0 / PCI_BAR_SIZE) + " held " +
                HexDigits(f.bars_before[from_bar0 / PCI_BAR_SIZE], 8) +
                " before the run, not an accepted I/O base");
        }
        // A rejected write is still applied and still marks its BAR, so later port accesses and
        // BarsLeft see its effect.
        if (bar_byte) {
            f.written[from_bar0 / PCI_BAR_SIZE] = true;
            windows_dirty_ = true;
        }
        // The value the access recorded as stored is applied, which need not be the value
        // requested.
        f.config[offset] = static_cast<uint8_t>(a.stored);
    }

    void BarsLeft()
    {
        for (const auto& [key, f] : functions_) {
            for (int bar = 0; bar < PCI_BAR_COUNT; ++bar) {
                if (!f.written[bar])
                    continue;
                const uint32_t value = f.Bar(bar);
                const std::string what =
                    f.address + " BAR " + std::to_string(bar) + " left " + HexDigits(value, 8);
                // A final value must decode I/O. A changed BAR landing below MOTHERBOARD_IO_END is
                // reported unless some BAR of the same function decoded that window before the
                // run.
                if (!PciBarIsDecodedIo(value)) {
                    Add(what + ": not an I/O BAR in the 64 KiB I/O space");
                } else if (value != f.bars_before[bar] &&
                           PciIoBarWindow(value) < MOTHERBOARD_IO_END && !DecodedBefore(f, value)) {
                    Add(what + ": moved onto the motherboard's I/O below " +
                        HexDigits(MOTHERBOARD_IO_END, 4));
                }
            }
        }
    }

    static bool DecodedBefore(const FunctionView& f, uint32_t value)
    {
        // Any BAR of the function matches, not only the one at the same index.
        for (uint32_t old : f.bars_before)
            if (PciBarIsDecodedIo(old) && PciIoBarWindow(old) == PciIoBarWindow(value))
                return true;
        return false;
    }

    void BdaAccess(const RunAccess& a)
    {
        // Reads and writes alike must hit an even offset below BDA_PORT_TABLES_END.
        const bool port_word = a.where < BDA_PORT_TABLES_END && a.where % 2 == 0;
        if (!port_word)
            Add(std::string("BIOS data area ") +
                (a.what == RunAccess::What::kBdaWrite ? "write" : "read") + " at " +
                HexDigits(BDA_SEGMENT, 2) + ":" + HexDigits(a.where, 2) +
                ": not a COM or LPT word");
    }

    struct Window {
        uint32_t first, end;
    };

    // Windows come from the BAR values as they stand now; a BAR that does not decode I/O gives
    // none.
    void RebuildWindows()
    {
        windows_.clear();
        for (const auto& [key, f] : functions_) {
            for (const PortWindow& p : f.ports) {
                const uint32_t value = f.Bar(p.bar);
                if (!PciBarIsDecodedIo(value))
                    continue;
                const uint32_t first = PciIoBarWindow(value) + p.offset;
                windows_.push_back({first, first + p.size});
            }
        }
        // The cached index may point into the old list, so it is reset along with the dirty flag.
        last_hit_ = 0;
        windows_dirty_ = false;
    }

    void PortAccess(const RunAccess& a)
    {
        if (windows_dirty_)
            RebuildWindows();
        const uint32_t port = a.where;
        auto inside = [port](const Window& w) { return port >= w.first && port < w.end; };
        // The window hit last is tried first, so repeated accesses to one device skip the scan.
        if (last_hit_ < windows_.size() && inside(windows_[last_hit_]))
            return;
        for (size_t i = 0; i < windows_.size(); ++i) {
            if (inside(windows_[i])) {
                last_hit_ = i;
                return;
            }
        }
        // Each access outside every window is reported separately.
        Add(std::string(a.what == RunAccess::What::kOut ? "port write " : "port read ") +
            HexDigits(port, 4) + ": outside every card port's window");
    }

    void Output(const std::string& output)
    {
        for (size_t i = 0; i < output.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(output[i]);
            // CR and LF are the only control bytes allowed; the message gives the byte's offset in
            // the output.
            if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n')
                continue;
            Add("standard output byte " + HexDigits(c, 2) + " at " + std::to_string(i) +
                ": not printable ASCII, CR or LF");
        }
    }

    std::map<uint16_t, FunctionView> functions_;
    uint64_t serial_ports_ = 0, parallel_ports_ = 0;
    std::vector<Window> windows_;
    size_t last_hit_ = 0;
    // Starts dirty so the first port access builds the window list.
    bool windows_dirty_ = true;
    std::vector<std::string> violations_;
    size_t dropped_ = 0;
};

}  // namespace

uint64_t MaxPortAccesses(uint64_t serial_ports, uint64_t parallel_ports)
{
    // Each card port adds its self-test worst case, plus a single mode step for the whole run;
    // with no card ports the bound is kModeStepAccesses.
    return serial_ports * kSerialTestAccesses + parallel_ports * kParallelTestAccesses +
           kModeStepAccesses;
}

std::vector<std::string> CheckRunInvariants(const Machine& before, const RunLog& log,
                                            int exit_status)
{
    // A fresh Checker per call, so no state carries over between runs.
    Checker checker(before);
    checker.Run(log, exit_status);
    return checker.Violations();
}

}  // namespace sim
