// The hardware that can sit behind a function's I/O BAR: a 16550 UART, the
// SPP registers of a parallel port, and the ECP block with its extended
// control register.
#ifndef TARVOKIN_SIM_PORT_MODELS_H
#define TARVOKIN_SIM_PORT_MODELS_H

#include <cstdint>
#include <deque>
#include <variant>
#include <vector>

#include "hw/parallel_regs.h"
#include "hw/uart_regs.h"

namespace sim {

struct UartModel {
    bool loopback = false;  // plug = "loopback"
    bool stuck_dsr = false, no_ri = false, no_dcd = false, no_cts = false;
    bool rx_always_ready = false, corrupt_data = false;

    uint8_t dll = 0, dlm = 0, ier = 0, fcr = 0, lcr = 0, mcr = 0, scr = 0;
    std::deque<uint8_t> in_flight;  // written, visible at the next LSR read
    std::deque<uint8_t> rx;         // receive FIFO

    static constexpr int kSize = UART_REGISTER_COUNT;
    uint8_t Read(int reg);
    void Write(int reg, uint8_t value);

private:
    uint8_t ModemStatus() const;
    uint8_t LineStatus();
};

struct ParallelModel {
    bool loopback = false;
    uint8_t idle_status = LPT_STATUS_IDLE;  // status read with no plug
    uint8_t data = 0;
    uint8_t control = 0;

    static constexpr int kSize = LPT_REGISTER_COUNT;
    uint8_t Read(int reg) const;
    void Write(int reg, uint8_t value);
};

struct EcpModel {
    uint8_t ecr = ECR_VALUE_PS2;  // until the first write; then the last one written
    std::vector<uint8_t> ecr_writes;

    static constexpr int kSize = LPT_ECP_BLOCK_SIZE;
    uint8_t Read(int reg) const;
    void Write(int reg, uint8_t value);
};

using PortModel = std::variant<UartModel, ParallelModel, EcpModel>;

enum class PortKind { kUart, kParallel, kEcp };

// The machine file's name of a kind ("uart", "parallel", "ecp").
const char* PortKindName(PortKind kind);

// One device behind an I/O BAR window of a function.
struct Port {
    int line = 0;  // line of its [[function.port]] header
    int bar = 0;
    uint16_t offset = 0;
    PortModel model;

    PortKind Kind() const { return static_cast<PortKind>(model.index()); }
    // Number of consecutive I/O ports the device decodes.
    int Size() const;
    uint8_t Read(int reg);
    void Write(int reg, uint8_t value);

    template <typename Model>
    Model* As()
    {
        return std::get_if<Model>(&model);
    }
    template <typename Model>
    const Model* As() const
    {
        return std::get_if<Model>(&model);
    }
};

}  // namespace sim

#endif
