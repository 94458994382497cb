// The only door between the installer core and the machine it runs on.
// Each platform (dos/, sim/) implements every function below in one file;
// the core calls nothing else outside itself.
#ifndef TARVOKIN_PLATFORM_PLATFORM_H
#define TARVOKIN_PLATFORM_PLATFORM_H

#include <stdarg.h>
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

// Console: printf semantics, to standard output.
void PlatformPrintV(const char* format, va_list args);

// The custom base file: open by name in the current directory (1 = open),
// read one number with fscanf("%04x ") semantics (1 = a number was converted
// and stored, 0 = nothing converted or end of file), close.
int PlatformOpenBaseFile(const char* name);
int PlatformReadBaseNumber(uint16_t* value);
void PlatformCloseBaseFile();

// Ends the run with the given status after all output has been written.
[[noreturn]] void PlatformExit(int status);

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
