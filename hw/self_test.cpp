#include "hw/self_test.h"

#include "textio/console.h"
#include "driver/run_state.h"
#include "hw/parallel_regs.h"
#include "hw/port_io.h"
#include "hw/uart_regs.h"
#include "pci/pci_config_regs.h"
#include "ports/slots.h"

#define MCR_LINES_OFF 0x00

// Names of the serial checks, printed as " (<name> TEST FAILED!!)": the
// text around them exists once.
static const char kLoopbackFailed[] = "LOOPBACK";
static const char kDtrDsrFailed[] = "DTR-DSR";
static const char kDtrRiFailed[] = "DTR-RI";
static const char kRtsCtsFailed[] = "RTS-CTS";
static const char kCdRtsFailed[] = "CD-RTS";
static const char kPassed[] = " PASSED.";

struct RegisterWrite {
    uint8_t Reg;
    uint8_t Value;
};

// 57,600 bit/s, 8N1, FIFOs on and cleared, modem lines off.
static const RegisterWrite kUartInit[] = {
    {UART_LINE_CONTROL, LCR_DLAB},
    {UART_DIVISOR_LOW, UART_DIVISOR_57600},
    {UART_DIVISOR_HIGH, 0x00},
    {UART_LINE_CONTROL, LCR_8N1},
    {UART_FIFO_CONTROL, FCR_ENABLE | FCR_CLEAR_RX | FCR_CLEAR_TX | FCR_DMA_MODE},
    {UART_MODEM_CONTROL, MCR_LINES_OFF},
};

// One modem-line check: this status bit must read ExpectSet; otherwise the
// test fails with Failure. Packed, as ModemPhase: the table takes 52 bytes
// instead of 80.
struct __attribute__((packed)) ModemLineCheck {
    uint8_t StatusBit;
    uint8_t ExpectSet;
    const char* Failure;
};

// The phases write the modem control register once and read the status
// once; the second check of a phase reuses that read.
struct __attribute__((packed)) ModemPhase {
    uint8_t Control;
    ModemLineCheck Checks[2];
};

static const ModemPhase kModemPhases[] = {
    {MCR_LINES_OFF, {{MSR_DSR, 0, kDtrDsrFailed}, {MSR_RI, 0, kDtrRiFailed}}},
    {MCR_DTR, {{MSR_DSR, 1, kDtrDsrFailed}, {MSR_RI, 1, kDtrRiFailed}}},
    {MCR_LINES_OFF, {{MSR_CTS, 0, kRtsCtsFailed}, {MSR_DCD, 0, kCdRtsFailed}}},
    {MCR_RTS, {{MSR_CTS, 1, kRtsCtsFailed}, {MSR_DCD, 1, kCdRtsFailed}}},
};

static void InitUart(uint16_t base)
{
    for (const RegisterWrite& write : kUartInit)
        WritePortByte((uint16_t)(base + write.Reg), write.Value);
    ReadPortByte((uint16_t)(base + UART_LINE_STATUS));
    ReadPortByte((uint16_t)(base + UART_MODEM_STATUS));
}

static int DataReady(uint16_t base)
{
    return ReadPortByte((uint16_t)(base + UART_LINE_STATUS)) & LSR_DATA_READY;
}

// Discards received bytes until the receiver is empty; 0 after
// UART_POLL_LIMIT discarded bytes.
static int DrainReceiver(uint16_t base)
{
    for (uint16_t discarded = 0; discarded < UART_POLL_LIMIT; discarded++) {
        if (!DataReady(base))
            return 1;
        ReadPortByte((uint16_t)(base + UART_DATA));
    }
    return 0;
}

static int WaitForData(uint16_t base)
{
    for (uint16_t reads = 0; reads < UART_POLL_LIMIT; reads++) {
        if (DataReady(base))
            return 1;
    }
    return 0;
}

static int DataLoopbackPasses(uint16_t base)
{
    for (uint16_t value = 0; value < UART_BYTE_VALUES; value++) {
        if (!DrainReceiver(base))
            return 0;
        WritePortByte((uint16_t)(base + UART_DATA), (uint8_t)value);
        if (!WaitForData(base))
            return 0;
        if (ReadPortByte((uint16_t)(base + UART_DATA)) != value)
            return 0;
    }
    return 1;
}

// Returns the name of the first modem line check that fails, or 0.
static const char* ModemLinesFailure(uint16_t base)
{
    for (const ModemPhase& phase : kModemPhases) {
        WritePortByte((uint16_t)(base + UART_MODEM_CONTROL), phase.Control);
        uint8_t status = ReadPortByte((uint16_t)(base + UART_MODEM_STATUS));
        for (const ModemLineCheck& check : phase.Checks) {
            if (((status & check.StatusBit) != 0) != check.ExpectSet)
                return check.Failure;
        }
    }
    return 0;
}

// Returns the name of the first check that fails, or 0.
static const char* SerialFailure(uint16_t base)
{
    InitUart(base);
    if (!DataLoopbackPasses(base))
        return kLoopbackFailed;
    return ModemLinesFailure(base);
}

// Every combination of the four control lines, each checked against the
// status the loopback plug gives back.
static const char* ParallelVerdict(uint16_t base)
{
    for (uint8_t control = 0; control <= LPT_CONTROL_LINES; control++) {
        WritePortByte((uint16_t)(base + LPT_CONTROL), control);
        uint8_t status = ReadPortByte((uint16_t)(base + LPT_STATUS));
        if ((status & LPT_STATUS_LINES) != LptLoopbackStatus(control))
            return " TEST PARPORT FAILED!!";
    }
    return kPassed;
}

void SelfTestPort(int16_t kind, uint16_t base)
{
    base = IoBaseOf(base);
    if (!g_Run.OptTest || base == 0)
        return;
    Print(" : TEST RESULTS");
    if (kind == PORT_COM) {
        const char* failure = SerialFailure(base);
        if (failure)
            Print(" (%s TEST FAILED!!)", failure);
        else
            Print("%s", kPassed);
    } else if (kind == PORT_LPT)
        Print("%s", ParallelVerdict(base));
}
