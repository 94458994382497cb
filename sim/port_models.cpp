// Register behaviour of the port devices.
#include "sim/port_models.h"

namespace sim {

// Maps each PortKind to the name the machine file uses for it; a value outside the three cases
// falls through the switch to "?".
const char* PortKindName(PortKind kind)
{
    switch (kind) {
    case PortKind::kUart: return "uart";
    case PortKind::kParallel: return "parallel";
    case PortKind::kEcp: return "ecp";
    }
    return "?";
}

// ---- 16550 -----------------------------------------------------------------

uint8_t UartModel::ModemStatus() const
{
    // The plug joins DTR to DSR and RI, RTS to CTS and DCD.
    bool dtr = mcr & MCR_DTR;
    bool rts = mcr & MCR_RTS;
    // With the plug, CTS and DCD follow RTS, while DSR and RI follow DTR; without it all four read
    // clear.
    bool cts = loopback && rts;
    bool dsr = loopback && dtr;
    bool ri = loopback && dtr;
    bool dcd = loopback && rts;
    // The fault flags are applied after the loopback wiring, so they override it: stuck_dsr sets
    // DSR even with no plug, and each no_* flag clears its line whatever the MCR says.
    if (stuck_dsr)
        dsr = true;
    if (no_ri)
        ri = false;
    if (no_dcd)
        dcd = false;
    if (no_cts)
        cts = false;
    // Only the CTS, DSR, RI and DCD bits can ever be set in the result; every other MSR bit reads
    // 0.
    return static_cast<uint8_t>((cts ? MSR_CTS : 0) | (dsr ? MSR_DSR : 0) | (ri ? MSR_RI : 0) |
                                (dcd ? MSR_DCD : 0));
}

uint8_t UartModel::LineStatus()
{
    // Bytes sent through the plug have arrived by the time the line status
    // is looked at; beyond the FIFO's depth they are lost (overrun).
    while (!in_flight.empty()) {
        // Pending bytes move into rx in the order they were written. Once rx holds UART_FIFO_DEPTH
        // bytes, the rest are still popped and so discarded: with rx one short of full and three
        // bytes in flight, one is kept and two are lost.
        if (rx.size() < UART_FIFO_DEPTH)
            rx.push_back(in_flight.front());
        in_flight.pop_front();
    }
    // rx_always_ready reports data ready even on an empty FIFO, where a data read then returns 0.
    bool ready = !rx.empty() || rx_always_ready;
    // The transmitter always reads as empty, because a data write hands the byte straight to
    // in_flight.
    return static_cast<uint8_t>(LSR_THR_EMPTY | LSR_TX_EMPTY | (ready ? LSR_DATA_READY : 0));
}

uint8_t UartModel::Read(int reg)
{
    // The DLAB bit of LCR turns offsets UART_DATA and UART_INTERRUPT_ENABLE into the divisor latch
    // bytes dll and dlm, for reads and writes alike.
    bool dlab = lcr & LCR_DLAB;
    switch (reg) {
    case UART_DATA: {
        if (dlab)
            return dll;
        // A data read does not drain in_flight, so a byte written in loopback can be read only
        // after a line status read has moved it into rx.
        if (rx.empty())
            return 0x00;  // an empty receive buffer reads 0
        uint8_t b = rx.front();
        rx.pop_front();
        return b;
    }
    case UART_INTERRUPT_ENABLE: return dlab ? dlm : ier;
    case UART_FIFO_CONTROL:
        // The IIR never reports a pending interrupt; only its FIFO-enabled bits change, following
        // FCR_ENABLE in the last FCR write.
        return static_cast<uint8_t>(IIR_NO_INTERRUPT |
                                    ((fcr & FCR_ENABLE) ? IIR_FIFOS_ENABLED : 0));
    case UART_LINE_CONTROL: return lcr;
    case UART_MODEM_CONTROL: return mcr & MCR_READABLE;
    case UART_LINE_STATUS: return LineStatus();
    case UART_MODEM_STATUS: return ModemStatus();
    // UART_SCRATCH and any offset not handled above read back the scratch register.
    default: return scr;
    }
}

void UartModel::Write(int reg, uint8_t value)
{
    bool dlab = lcr & LCR_DLAB;
    switch (reg) {
    // Outside loopback, a data write with DLAB clear is dropped.
    case UART_DATA:
        if (dlab) {
            dll = value;
        } else if (loopback) {
            // corrupt_data: the plug flips bit 0 of every byte.
            in_flight.push_back(corrupt_data ? value ^ 0x01 : value);
        }
        break;
    case UART_INTERRUPT_ENABLE:
        if (dlab) {
            dlm = value;
        } else {
            // Only the IER_WRITABLE bits are kept, so reading IER back shows the masked value.
            ier = value & IER_WRITABLE;
        }
        break;
    case UART_FIFO_CONTROL:
        // fcr keeps the whole byte, clear bits included, but Read looks only at FCR_ENABLE.
        // FCR_CLEAR_TX also throws away bytes still in flight that have not yet reached rx.
        fcr = value;
        if (value & FCR_CLEAR_RX)
            rx.clear();
        if (value & FCR_CLEAR_TX)
            in_flight.clear();
        break;
    case UART_LINE_CONTROL: lcr = value; break;
    case UART_MODEM_CONTROL: mcr = value; break;
    case UART_SCRATCH: scr = value; break;
    default: break;  // LSR, MSR: read-only here
    }
}

// ---- parallel port -----------------------------------------------------------

uint8_t ParallelModel::Read(int reg) const
{
    switch (reg) {
    case LPT_DATA: return data;
    case LPT_STATUS:
        // With the plug, status is computed from the control register, with the unused bits set;
        // the data register plays no part. Without it, the fixed idle_status is returned.
        return loopback ? static_cast<uint8_t>(LptLoopbackStatus(control) | LPT_STATUS_UNUSED)
                        : idle_status;
    // Any offset other than data and status reads as the control register with
    // LPT_CONTROL_READ_ONES forced on.
    default: return static_cast<uint8_t>(LPT_CONTROL_READ_ONES | control);
    }
}

void ParallelModel::Write(int reg, uint8_t value)
{
    // Writes to the status register, or to any other offset, are ignored.
    if (reg == LPT_DATA)
        data = value;
    if (reg == LPT_CONTROL)
        control = value;
}

// ---- ECP block -----------------------------------------------------------------

uint8_t EcpModel::Read(int reg) const
{
    return reg == ECR_OFFSET ? ecr : 0xFF;  // the FIFO registers are not modelled
}

void EcpModel::Write(int reg, uint8_t value)
{
    if (reg != ECR_OFFSET)
        return;
    ecr = value;
    // Each ECR write is recorded in order, duplicates included, while ecr keeps only the last one.
    ecr_writes.push_back(value);
}

// ---- any of them -----------------------------------------------------------------

int Port::Size() const
{
    // kSize of whichever model the variant currently holds.
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kSize; }, model);
}

uint8_t Port::Read(int reg)
{
    // Dispatches to the held model; the const Read of the parallel and ECP models is callable
    // through the non-const reference.
    return std::visit([reg](auto& m) { return m.Read(reg); }, model);
}

void Port::Write(int reg, uint8_t value)
{
    std::visit([reg, value](auto& m) { m.Write(reg, value); }, model);
}

}  // namespace sim
