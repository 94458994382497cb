// The only door between the installer core and the machine it runs on.
// Each platform (dos/, sim/) implements every function below in one file;
// the core calls nothing else outside itself.
#ifndef TARVOKIN_PLATFORM_PLATFORM_H
#define TARVOKIN_PLATFORM_PLATFORM_H

#include <stdint.h>

// Registers of one PCI BIOS call through interrupt 0x1A (AH = 0xB1), as the
// caller loads them and as the BIOS leaves them.
struct PciBiosRegs {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t di;
    uint8_t carry;  // carry flag after the call (out only)
};

// Standard output: writes `length` bytes as they are.
void PlatformWriteStdout(const char* bytes, uint16_t length);

// The custom base file: open by name in the current directory for reading
// (1 = open; a file still open is closed first), read up to `length` bytes
// (the count read; 0 at its end, on an error or when no file is open),
// close (nothing when none is open).
int PlatformOpenBaseFile(const char* name);
uint16_t PlatformReadBaseFile(char* buffer, uint16_t length);
void PlatformCloseBaseFile();

// One interrupt 0x1A call: in with ax, bx, cx, di; out with ax, bx, cx, dx,
// di and the carry flag.
void PlatformPciBios(PciBiosRegs* regs);

// 16-bit words of the BIOS data area, segment 0x40.
uint16_t PlatformReadBdaWord(uint16_t offset);
void PlatformWriteBdaWord(uint16_t offset, uint16_t value);

// 8-bit x86 I/O port access.
uint8_t PlatformInByte(uint16_t port);
void PlatformOutByte(uint16_t port, uint8_t value);

#endif
