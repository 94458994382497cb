// PCI BIOS calls through interrupt 0x1A (AH = 0xB1).
#include <stddef.h>

#include "platform/platform.h"

// The assembly below addresses the registers by these offsets.
static_assert(offsetof(PciBiosRegs, ax) == 0, "PciBiosRegs.ax at 0");
static_assert(offsetof(PciBiosRegs, bx) == 2, "PciBiosRegs.bx at 2");
static_assert(offsetof(PciBiosRegs, cx) == 4, "PciBiosRegs.cx at 4");
static_assert(offsetof(PciBiosRegs, dx) == 6, "PciBiosRegs.dx at 6");
static_assert(offsetof(PciBiosRegs, di) == 8, "PciBiosRegs.di at 8");
static_assert(offsetof(PciBiosRegs, carry) == 10, "PciBiosRegs.carry at 10");

void PlatformPciBios(PciBiosRegs* regs)
{
    // Real-mode PCI BIOSes are free to change the upper halves of the 32-bit
    // registers (the presence check itself returns EDX and EDI in full), and
    // some leave ES or DS changed: everything is saved around the call. SP's
    // upper half is cleared after it, since 32-bit addressing through ESP
    // relies on it being 0.
    asm volatile("pushal\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%esi\n\t"
                 "movw 0(%%esi), %%ax\n\t"
                 "movw 2(%%esi), %%bx\n\t"
                 "movw 4(%%esi), %%cx\n\t"
                 "movw 8(%%esi), %%di\n\t"
                 "int $0x1a\n\t"
                 "movzwl %%sp, %%esp\n\t"
                 "popl %%esi\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "movw %%ax, 0(%%esi)\n\t"
                 "movw %%bx, 2(%%esi)\n\t"
                 "movw %%cx, 4(%%esi)\n\t"
                 "movw %%dx, 6(%%esi)\n\t"
                 "movw %%di, 8(%%esi)\n\t"
                 "setc 10(%%esi)\n\t"
                 "popal"
                 :
                 : "S"(regs)
                 : "memory", "cc");
}
