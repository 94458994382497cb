// 8-bit x86 port I/O.
#include "platform/platform.h"

uint8_t PlatformInByte(uint16_t port)
{
    uint8_t value;
    // The "Nd" constraint lets a port below 256 be encoded as an immediate; other ports go through
    // DX.
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void PlatformOutByte(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
