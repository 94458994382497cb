// PCI BIOS calls through interrupt 0x1A (AH = 0xB1).
#include "platform/platform.h"

void PlatformPciBios(PciBiosRegs* regs) {
    // Real-mode PCI BIOSes are free to change the upper halves of the 32-bit
    // registers (the presence check itself returns EDX and EDI in full), and
    // some leave ES or DS changed: everything is saved around the call. SP's
    // upper half is cleared after it, since 32-bit addressing through ESP
    // relies on it being 0.
    asm volatile(
        "pushal\n\t"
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
