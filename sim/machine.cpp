// Machine model: configuration space lookup, BIOS data area image, I/O
// decoding through the functions' BARs and the port devices.
#include <cstdio>

#include "sim/sim.h"

namespace sim {

namespace {

std::string FormatError(const std::string& file, int line, const std::string& message) {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

// Receive FIFO depth of a 16550; further bytes are lost (overrun).
constexpr size_t kFifoDepth = 16;

}  // namespace

MachineError::MachineError(const std::string& file_, int line_, const std::string& message_)
    : std::runtime_error(FormatError(file_, line_, message_)),
      file(file_),
      line(line_),
      message(message_) {}

const char* PortKindName(PortKind kind) {
    switch (kind) {
        case PortKind::kUart: return "uart";
        case PortKind::kParallel: return "parallel";
        case PortKind::kEcp: return "ecp";
    }
    return "?";
}

// ---- 16550 -----------------------------------------------------------------

uint8_t Port::ModemStatus() const {
    bool dtr = uart.mcr & 0x01;
    bool rts = uart.mcr & 0x02;
    bool cts = loopback && rts;
    bool dsr = loopback && dtr;
    bool ri = loopback && dtr;
    bool dcd = loopback && rts;
    if (stuck_dsr) dsr = true;
    if (no_ri) ri = false;
    if (no_dcd) dcd = false;
    if (no_cts) cts = false;
    return static_cast<uint8_t>((cts ? 0x10 : 0) | (dsr ? 0x20 : 0) | (ri ? 0x40 : 0) |
                                (dcd ? 0x80 : 0));
}

uint8_t Port::LineStatus() {
    // Bytes sent through the plug have arrived by the time the line status
    // is looked at.
    while (!uart.in_flight.empty()) {
        if (uart.rx.size() < kFifoDepth) uart.rx.push_back(uart.in_flight.front());
        uart.in_flight.pop_front();
    }
    bool ready = !uart.rx.empty() || rx_always_ready;
    return static_cast<uint8_t>(0x60 | (ready ? 0x01 : 0));
}

// ---- parallel port -----------------------------------------------------------

uint8_t Port::ParallelStatus() const {
    if (!loopback) return idle_status;
    // nStrobe -> Select, nAutoFd -> PError, nInit -> nAck, nSelectIn -> Busy,
    // through the inverting bits of both registers.
    unsigned i = lpt_control & 0x0F;
    unsigned high = ((i & 0x0C) << 4) | ((~(i << 4)) & 0x30);
    return static_cast<uint8_t>(high | 0x0F);
}

uint8_t Port::Read(int reg) {
    switch (kind) {
        case PortKind::kUart: {
            bool dlab = uart.lcr & 0x80;
            switch (reg) {
                case 0:
                    if (dlab) return uart.dll;
                    if (uart.rx.empty()) return 0x00;
                    {
                        uint8_t b = uart.rx.front();
                        uart.rx.pop_front();
                        return b;
                    }
                case 1: return dlab ? uart.dlm : uart.ier;
                case 2: return static_cast<uint8_t>(0x01 | ((uart.fcr & 0x01) ? 0xC0 : 0));
                case 3: return uart.lcr;
                case 4: return uart.mcr & 0x1F;
                case 5: return LineStatus();
                case 6: return ModemStatus();
                default: return uart.scr;
            }
        }
        case PortKind::kParallel:
            switch (reg) {
                case 0: return lpt_data;
                case 1: return ParallelStatus();
                default: return static_cast<uint8_t>(0xC0 | lpt_control);
            }
        case PortKind::kEcp:
            return reg == 2 ? ecr : 0xFF;
    }
    return 0xFF;
}

void Port::Write(int reg, uint8_t value) {
    switch (kind) {
        case PortKind::kUart: {
            bool dlab = uart.lcr & 0x80;
            switch (reg) {
                case 0:
                    if (dlab) {
                        uart.dll = value;
                    } else if (loopback) {
                        uart.in_flight.push_back(corrupt_data ? value ^ 0x01 : value);
                    }
                    break;
                case 1:
                    if (dlab) {
                        uart.dlm = value;
                    } else {
                        uart.ier = value & 0x0F;
                    }
                    break;
                case 2:
                    uart.fcr = value;
                    if (value & 0x02) uart.rx.clear();
                    if (value & 0x04) uart.in_flight.clear();
                    break;
                case 3: uart.lcr = value; break;
                case 4: uart.mcr = value; break;
                case 7: uart.scr = value; break;
                default: break;  // LSR, MSR: read-only here
            }
            break;
        }
        case PortKind::kParallel:
            if (reg == 0) lpt_data = value;
            if (reg == 2) lpt_control = value;
            break;
        case PortKind::kEcp:
            if (reg == 2) {
                ecr = value;
                ecr_writes.push_back(value);
            }
            break;
    }
}

// ---- PCI functions ---------------------------------------------------------

uint16_t PciFunction::Word(int offset) const {
    return static_cast<uint16_t>(config[offset] | config[offset + 1] << 8);
}

uint32_t PciFunction::Bar(int index) const {
    int o = 0x10 + 4 * index;
    return static_cast<uint32_t>(config[o]) | static_cast<uint32_t>(config[o + 1]) << 8 |
           static_cast<uint32_t>(config[o + 2]) << 16 | static_cast<uint32_t>(config[o + 3]) << 24;
}

std::string PciFunction::Address() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x:%02x.%x", bus, dev, fn);
    return buf;
}

// ---- machine ---------------------------------------------------------------

PciFunction* Machine::FindFunction(uint8_t bus, uint8_t devfn) {
    for (auto& f : functions)
        if (f.bus == bus && f.DevFn() == devfn) return &f;
    for (auto& f : dump_functions)
        if (f.bus == bus && f.DevFn() == devfn) return &f;
    return nullptr;
}

uint16_t Machine::BdaWord(uint16_t offset) const {
    uint8_t lo = offset < bda.size() ? bda[offset] : 0;
    uint8_t hi = offset + 1u < bda.size() ? bda[offset + 1u] : 0;
    return static_cast<uint16_t>(lo | hi << 8);
}

void Machine::SetBdaWord(uint16_t offset, uint16_t value) {
    if (offset < bda.size()) bda[offset] = static_cast<uint8_t>(value);
    if (offset + 1u < bda.size()) bda[offset + 1u] = static_cast<uint8_t>(value >> 8);
}

namespace {

// The I/O window of `port` as its BAR now stands: false while the BAR is not
// an I/O BAR below 64K.
bool Window(const PciFunction& f, const Port& p, uint32_t* first) {
    uint32_t bar = f.Bar(p.bar);
    if (!(bar & 1) || (bar >> 16) != 0) return false;
    *first = (bar & 0xFFFCu) + p.offset;
    return true;
}

}  // namespace

uint8_t Machine::In(uint16_t port) {
    for (auto& f : functions) {
        for (auto& p : f.ports) {
            uint32_t first;
            if (Window(f, p, &first) && port >= first && port < first + p.Size())
                return p.Read(static_cast<int>(port - first));
        }
    }
    return 0xFF;
}

void Machine::Out(uint16_t port, uint8_t value) {
    for (auto& f : functions) {
        for (auto& p : f.ports) {
            uint32_t first;
            if (Window(f, p, &first) && port >= first && port < first + p.Size())
                p.Write(static_cast<int>(port - first), value);
        }
    }
}

}  // namespace sim
