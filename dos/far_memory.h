// Word access outside the program's segment, through ES.
#ifndef TARVOKIN_DOS_FAR_MEMORY_H
#define TARVOKIN_DOS_FAR_MEMORY_H

#include <stdint.h>

// The compiler expects ES to equal DS (string instructions), so ES is
// restored right after the access.
static inline uint16_t FarReadWord(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movw %%es:(%2), %w0\n\t"
                 "popw %%es"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

static inline void FarWriteWord(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w0, %%es\n\t"
                 "movw %w2, %%es:(%1)\n\t"
                 "popw %%es"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}

#endif
