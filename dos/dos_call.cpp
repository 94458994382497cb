#include "dos_call.h"

#include <stddef.h>

// The assembly below addresses the registers by these offsets.
static_assert(offsetof(DosRegs, ax) == 0, "DosRegs.ax at 0");
static_assert(offsetof(DosRegs, bx) == 2, "DosRegs.bx at 2");
static_assert(offsetof(DosRegs, cx) == 4, "DosRegs.cx at 4");
static_assert(offsetof(DosRegs, dx) == 6, "DosRegs.dx at 6");
static_assert(offsetof(DosRegs, carry) == 8, "DosRegs.carry at 8");

void DosCall(DosRegs* regs) {
    // All 32-bit registers are saved around the call, so the compiler's view
    // of every register, upper halves included, holds whatever DOS or a
    // resident program does with them.
    asm volatile(
        "pushal\n\t"
        "pushl %%esi\n\t"
        "movw 0(%%esi), %%ax\n\t"
        "movw 2(%%esi), %%bx\n\t"
        "movw 4(%%esi), %%cx\n\t"
        "movw 6(%%esi), %%dx\n\t"
        "int $0x21\n\t"
        "popl %%esi\n\t"
        "movw %%ax, 0(%%esi)\n\t"
        "movw %%bx, 2(%%esi)\n\t"
        "movw %%cx, 4(%%esi)\n\t"
        "movw %%dx, 6(%%esi)\n\t"
        "setc 8(%%esi)\n\t"
        "popal"
        :
        : "S"(regs)
        : "memory", "cc");
}

uint16_t DosWrite(uint16_t handle, const char* data, uint16_t length) {
    DosRegs r = {0x4000, handle, length, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)), 0};
    DosCall(&r);
    return r.carry ? 0 : r.ax;
}

int DosOpenRead(const char* name) {
    DosRegs r = {0x3D00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)), 0};
    DosCall(&r);
    return r.carry ? -1 : r.ax;
}

uint16_t DosRead(uint16_t handle, char* data, uint16_t length) {
    DosRegs r = {0x3F00, handle, length, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)), 0};
    DosCall(&r);
    return r.carry ? 0 : r.ax;
}

void DosClose(uint16_t handle) {
    DosRegs r = {0x3E00, handle, 0, 0, 0};
    DosCall(&r);
}

void DosTerminate(uint8_t status) {
    DosRegs r = {static_cast<uint16_t>(0x4C00 | status), 0, 0, 0, 0};
    DosCall(&r);
    __builtin_unreachable();
}
