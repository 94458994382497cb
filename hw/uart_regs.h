// 16550 UART registers (offsets from the port's base) and their bits.
// Freestanding: <stdint.h> only.
#ifndef TARVOKIN_HW_UART_REGS_H
#define TARVOKIN_HW_UART_REGS_H

#include <stdint.h>

enum UartRegister {
    UART_DATA = 0,              // RBR/THR; divisor low byte while LCR_DLAB
    UART_INTERRUPT_ENABLE = 1,  // IER; divisor high byte while LCR_DLAB
    UART_FIFO_CONTROL = 2,      // FCR written, IIR read
    UART_LINE_CONTROL = 3,
    UART_MODEM_CONTROL = 4,
    UART_LINE_STATUS = 5,
    UART_MODEM_STATUS = 6,
    UART_SCRATCH = 7,
    UART_REGISTER_COUNT = 8,
};
#define UART_DIVISOR_LOW UART_DATA
#define UART_DIVISOR_HIGH UART_INTERRUPT_ENABLE

#define LCR_8N1 0x03
#define LCR_DLAB 0x80

#define FCR_ENABLE 0x01
#define FCR_CLEAR_RX 0x02
#define FCR_CLEAR_TX 0x04
#define FCR_DMA_MODE 0x08
#define IIR_NO_INTERRUPT 0x01
#define IIR_FIFOS_ENABLED 0xC0
#define IER_WRITABLE 0x0F

#define MCR_DTR 0x01
#define MCR_RTS 0x02
#define MCR_READABLE 0x1F

#define LSR_DATA_READY 0x01
#define LSR_THR_EMPTY 0x20
#define LSR_TX_EMPTY 0x40

#define MSR_CTS 0x10
#define MSR_DSR 0x20
#define MSR_RI 0x40
#define MSR_DCD 0x80

#define UART_FIFO_DEPTH 16

// Divisor of the 115,200 bit/s base clock for 57,600 bit/s.
#define UART_DIVISOR_57600 2

// The self-test's polling limit (line-status reads, not time) and the byte
// values its data loopback sends (every one).
#define UART_POLL_LIMIT 10000
#define UART_BYTE_VALUES 0x100

#endif
