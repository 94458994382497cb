/*
 * Wraps the real-mode PCI BIOS: a presence check that records the last bus number, single
 * configuration byte reads and writes, block loops over the same byte call, and little-endian
 * field access into a configuration image. The block calls reject any bus above the
 * g_Run.PciLastBus that PciBiosPresent stores, so the presence check comes first.
 */
#include "pci/pci_bios.h"
#include "driver/run_state.h"

#include "pci/pci_bios_call.h"
#include "platform/platform.h"

uint8_t PciBiosPresent()
{
    PciBiosRegs regs = {};
    regs.ax = PCI_BIOS_PRESENT;
    PlatformPciBios(&regs);
    // Carry set, a DX other than the signature's low word, or a nonzero AH each mean no usable
    // BIOS, and PciLastBus is then left as it was.
    if (regs.carry || regs.dx != PCI_SIGNATURE_LOW || PciResultAh(&regs) != PCI_SUCCESSFUL)
        return 0;
    // The cast keeps CL, the BIOS's last bus number.
    g_Run.PciLastBus = (uint8_t)regs.cx;
    return 1;
}

// One configuration byte call on the function at address (BX form): reads
// into *result, or writes value. 1 when the BIOS reported success. The
// byte calls and the block loops share it, so the register set-up exists once.
static uint8_t ConfigByteCall(uint16_t code, uint16_t address, uint16_t reg, uint8_t value,
                              uint8_t* result)
{
    // CX carries the byte to write in CL, with CH 0; a read sends 0 there.
    PciBiosRegs regs = {};
    regs.ax = code;
    regs.bx = address;
    regs.cx = value;
    regs.di = reg;
    PlatformPciBios(&regs);
    *result = PciResultByte(&regs);
    // Only AH is checked, not carry; a write's *result is just CL afterwards, which its callers
    // discard.
    return PciResultAh(&regs) == PCI_SUCCESSFUL;
}

uint8_t PciReadConfigByte(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, uint8_t* out)
{
    return ConfigByteCall(PCI_READ_CONFIG_BYTE, PciFunctionAddress(bus, device, function), reg, 0,
                          out);
}

uint8_t PciWriteConfigByte(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                           uint8_t value)
{
    uint8_t unused;
    return ConfigByteCall(PCI_WRITE_CONFIG_BYTE, PciFunctionAddress(bus, device, function), reg,
                          value, &unused);
}

uint16_t PciReadConfigBlock(uint8_t bus, uint8_t device, uint8_t function, uint8_t* dest,
                            uint16_t start, uint16_t count)
{
    uint16_t address =
        PciFunctionAddress(bus, device & PCI_DEVICE_MASK, function & PCI_FUNCTION_MASK);
    // end wraps in 16 bits: start 0xFFF0 with count 0x20 gives end 0x10, not above start, so
    // nothing is read; count 0 also returns 0.
    uint16_t end = (uint16_t)(start + count);
    if (bus > g_Run.PciLastBus || end <= start)
        return 0;
    uint16_t good = 0;
    // A failed call still stores CL into dest and the loop goes on; only the returned count shows
    // it.
    for (uint16_t reg = start; reg < end; reg++)
        good += ConfigByteCall(PCI_READ_CONFIG_BYTE, address, reg, 0, dest + (reg - start));
    return good;
}

uint16_t PciWriteConfigBlock(uint8_t bus, uint8_t device, uint8_t function, const uint8_t* image,
                             uint16_t start, uint16_t count)
{
    uint16_t address = PciFunctionAddress(bus, device, function);
    uint16_t end = (uint16_t)(start + count);
    if (bus > g_Run.PciLastBus || end <= start)
        return 0;
    uint16_t good = 0;
    for (uint16_t reg = start; reg < end; reg++) {
        uint8_t unused;
        // image is indexed by the absolute offset, unlike dest in the read: start 0x10, count 2
        // sends image[0x10] and image[0x11].
        uint8_t written = ConfigByteCall(PCI_WRITE_CONFIG_BYTE, address, reg, image[reg], &unused);
        // The read-back lets the card take the byte before the next one is
        // written, and shows whether it kept it.
        uint8_t readBack;
        uint8_t readOk = ConfigByteCall(PCI_READ_CONFIG_BYTE, address, reg, 0, &readBack);
        good += written && readOk && readBack == image[reg];
    }
    return good;
}

uint16_t ImageWord(const uint8_t* image, uint16_t offset)
{
    return (uint16_t)(image[offset] | (image[offset + 1] << 8));
}

uint32_t ImageDword(const uint8_t* image, uint16_t offset)
{
    // Bytes 01 F8 00 00 at offset give 0x0000F801.
    return (uint32_t)ImageWord(image, offset) | ((uint32_t)ImageWord(image, offset + 2) << 16);
}

void SetImageWord(uint8_t* image, uint16_t offset, uint16_t value)
{
    image[offset] = (uint8_t)value;
    image[offset + 1] = (uint8_t)(value >> 8);
}

void SetImageDword(uint8_t* image, uint16_t offset, uint32_t value)
{
    for (uint16_t i = 0; i < 4; i++)
        image[offset + i] = (uint8_t)(value >> (8 * i));
}
