// Offsets and bits of a type 0 PCI configuration header and of a
// PCI-to-PCI bridge's (type 1), and the rule for reading an I/O base address
// register. Freestanding: <stdint.h> only.
#ifndef TARVOKIN_PCI_PCI_CONFIG_REGS_H
#define TARVOKIN_PCI_PCI_CONFIG_REGS_H

#include <stdint.h>

#define PCI_CONFIG_SIZE 256

// Configuration offsets.
enum PciConfigOffset {
    PCI_CFG_VENDOR_ID = 0x00,
    PCI_CFG_DEVICE_ID = 0x02,
    PCI_CFG_REVISION_ID = 0x08,
    PCI_CFG_CLASS_DEVICE = 0x0A,  // class code word: base class and subclass
    PCI_CFG_HEADER_TYPE = 0x0E,
    PCI_CFG_BASE_ADDRESS_0 = 0x10,
    PCI_CFG_BASE_ADDRESS_END = 0x28,  // one past BAR 5
    PCI_CFG_SUBSYSTEM_VENDOR_ID = 0x2C,
    PCI_CFG_SUBSYSTEM_ID = 0x2E,
    PCI_CFG_INTERRUPT_LINE = 0x3C,
    PCI_CFG_INTERRUPT_PIN = 0x3D,
};

// A PCI-to-PCI bridge's (type 1) header: the bus behind it and the ports it
// passes there.
enum PciBridgeOffset {
    PCI_CFG_COMMAND = 0x04,
    PCI_CFG_PROG_IF = 0x09,  // programming interface
    PCI_CFG_SECONDARY_BUS = 0x19,
    PCI_CFG_IO_BASE = 0x1C,  // bits 7-4: address bits 15-12; bits 3-0: window type
    PCI_CFG_IO_LIMIT = 0x1D,
    PCI_CFG_IO_BASE_UPPER = 0x30,  // address bits 31-16 of a 32-bit window
    PCI_CFG_IO_LIMIT_UPPER = 0x32,
    PCI_CFG_BRIDGE_CONTROL = 0x3E,
    PCI_BRIDGE_HEADER_SIZE = 0x40,
};

#define PCI_COMMAND_IO_SPACE 0x01u
#define PCI_HEADER_LAYOUT_BRIDGE 0x01
#define PCI_CLASS_PCI_BRIDGE 0x0604u
#define PCI_PROG_IF_SUBTRACTIVE 0x01  // passes every port the primary bus leaves
#define PCI_IO_WINDOW_TYPE_MASK 0x0Fu
#define PCI_IO_WINDOW_32BIT 0x01u
#define PCI_IO_WINDOW_ADDRESS_MASK 0xF0u
#define PCI_IO_WINDOW_BLOCK_END 0x0FFFu  // a window ends at the end of a 4K block
#define PCI_BRIDGE_ISA_ENABLE 0x0004u    // of each 1K block only the first 256 ports
#define PCI_BRIDGE_VGA_ENABLE 0x0008u
#define PCI_BRIDGE_VGA_16BIT 0x0010u  // else the VGA ports' 10-bit aliases pass too

#define PCI_BAR_COUNT 6
#define PCI_BAR_SIZE 4

#define PCI_HEADER_LAYOUT_MASK 0x7F  // header type without the multi-function bit
#define PCI_HEADER_MULTIFUNCTION 0x80
#define PCI_NO_VENDOR 0xFFFF  // what an empty slot reads

// Interrupt pins INTA#..INTD# are 1..4; lines 1..15 are ISA IRQs.
#define PCI_INTERRUPT_PIN_FIRST 1
#define PCI_INTERRUPT_PIN_LAST 4
#define PCI_INTERRUPT_LINE_FIRST 1
#define PCI_INTERRUPT_LINE_LAST 15

// Bit 0 of a BAR: I/O space. An I/O window starts at the BAR with its two
// low bits cleared; the installer keeps bases with bit 0 cleared and writes
// them back with bit 0 set. A real-mode PC reaches I/O below 0x10000 only.
#define PCI_BAR_IO_SPACE 0x01u
#define PCI_BAR_IO_FLAGS 0x03u
#define PCI_BAR_MEMORY_FLAGS 0x0Fu
#define IO_SPACE_END 0x10000uL
// Below this lie the motherboard's own devices (DMA, interrupt and timer
// chips): no card port belongs there.
#define MOTHERBOARD_IO_END 0x0100

static inline uint16_t PciBarOffset(uint16_t bar)
{
    return (uint16_t)(PCI_CFG_BASE_ADDRESS_0 + PCI_BAR_SIZE * bar);
}

static inline int PciBarIsIo(uint32_t value)
{
    return (value & PCI_BAR_IO_SPACE) != 0;
}

// An I/O BAR whose window lies in the 64 KiB I/O space.
static inline int PciBarIsDecodedIo(uint32_t value)
{
    return PciBarIsIo(value) && (value >> 16) == 0;
}

// An I/O base the installer accepts from a BAR: a decoded I/O BAR that
// holds more than the I/O bit alone.
static inline int PciBarIsAcceptedIo(uint32_t value)
{
    return PciBarIsDecodedIo(value) && value != PCI_BAR_IO_SPACE;
}

// The window an I/O BAR decodes.
static inline uint32_t PciIoBarWindow(uint32_t value)
{
    return value & ~(uint32_t)PCI_BAR_IO_FLAGS;
}

// A base as the installer keeps and compares it: bit 0 cleared.
static inline uint16_t IoBaseOf(uint32_t value)
{
    return (uint16_t)(value & ~(uint32_t)PCI_BAR_IO_SPACE);
}

// The low 16 bits a base is written back with.
static inline uint16_t IoBarValueOf(uint16_t base)
{
    return (uint16_t)(base | PCI_BAR_IO_SPACE);
}

#endif
