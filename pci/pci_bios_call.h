// Register conventions of the real-mode PCI BIOS (interrupt 0x1A, AH =
// 0xB1), stated once for the core, the DOS runtime, the simulator and the
// tests. Freestanding: <stdint.h> only.
#ifndef TARVOKIN_PCI_PCI_BIOS_CALL_H
#define TARVOKIN_PCI_PCI_BIOS_CALL_H

#include <stdint.h>

#include "platform/platform.h"

// Function codes, loaded into AX.
enum PciBiosFunction {
    PCI_BIOS_PRESENT = 0xB101,
    PCI_READ_CONFIG_BYTE = 0xB108,
    PCI_WRITE_CONFIG_BYTE = 0xB10B,
};

// Return codes, in AH; carry is set with every code but success.
enum PciBiosResult {
    PCI_SUCCESSFUL = 0x00,
    PCI_FUNC_NOT_SUPPORTED = 0x81,
    PCI_BAD_VENDOR_ID = 0x83,
    PCI_DEVICE_NOT_FOUND = 0x86,
    PCI_BAD_REGISTER_NUMBER = 0x87,
};

// DX after a successful presence check: "PC" of the signature "PCI ".
#define PCI_SIGNATURE_LOW 0x4350

// The presence check's AL: configuration mechanisms the hardware supports.
#define PCI_MECHANISM_MASK 0x03

// Device and function numbers of a configuration address.
#define PCI_DEVICE_MASK 0x1F
#define PCI_FUNCTION_MASK 0x07
#define PCI_DEVICE_COUNT 32   // devices per bus
#define PCI_FUNCTION_COUNT 8  // functions per device

// BX of a configuration call: bus in BH, device << 3 | function in BL.
// Takes device < 32 and function < 8 as they are; callers mask them where
// they must.
static inline uint16_t PciFunctionAddress(uint8_t bus, uint8_t device, uint8_t function)
{
    return (uint16_t)(((uint16_t)bus << 8) | ((uint16_t)device << 3) | function);
}

static inline uint8_t PciAddressBus(uint16_t bx)
{
    return (uint8_t)(bx >> 8);
}

static inline uint8_t PciAddressDevice(uint16_t bx)
{
    return (uint8_t)((bx >> 3) & PCI_DEVICE_MASK);
}

static inline uint8_t PciAddressFunction(uint16_t bx)
{
    return (uint8_t)(bx & PCI_FUNCTION_MASK);
}

static inline uint8_t PciResultAh(const PciBiosRegs* regs)
{
    return (uint8_t)(regs->ax >> 8);
}

// A BIOS answering a call: AH = result, AL kept, carry set unless success.
static inline void PciSetResult(PciBiosRegs* regs, uint8_t ah)
{
    regs->ax = (uint16_t)((regs->ax & 0x00FF) | ((uint16_t)ah << 8));
    regs->carry = ah != PCI_SUCCESSFUL;
}

// The byte a configuration read returns, in CL.
static inline uint8_t PciResultByte(const PciBiosRegs* regs)
{
    return (uint8_t)regs->cx;
}

static inline void PciSetResultByte(PciBiosRegs* regs, uint8_t value)
{
    regs->cx = (uint16_t)((regs->cx & 0xFF00) | value);
}

#endif
