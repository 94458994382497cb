// PCI configuration access through the real-mode PCI BIOS (interrupt 0x1A).
#ifndef TARVOKIN_PCI_PCI_BIOS_H
#define TARVOKIN_PCI_PCI_BIOS_H

#include <stdint.h>

// One function's configuration space, byte k = configuration offset k.
typedef uint8_t PciConfigImage[256];

uint8_t PciBiosPresent();
uint8_t PciReadConfigByte(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                          uint8_t* out);
uint8_t PciWriteConfigByte(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                           uint8_t value);

// Block transfers. The read fills dest[k] from offset start + k and returns
// the number of bytes read. The write takes the byte for offset r from
// image[r] and reads each byte back right after writing it; it returns the
// number of bytes the card took: written and read back, both calls
// successful, with the value written.
uint16_t PciReadConfigBlock(uint8_t bus, uint8_t device, uint8_t function, uint8_t* dest,
                            uint16_t start, uint16_t count);
uint16_t PciWriteConfigBlock(uint8_t bus, uint8_t device, uint8_t function, const uint8_t* image,
                             uint16_t start, uint16_t count);

// Little-endian fields of a configuration image.
uint16_t ImageWord(const uint8_t* image, uint16_t offset);
uint32_t ImageDword(const uint8_t* image, uint16_t offset);
void SetImageWord(uint8_t* image, uint16_t offset, uint16_t value);
void SetImageDword(uint8_t* image, uint16_t offset, uint32_t value);

#endif
