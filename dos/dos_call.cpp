#include "dos_call.h"

namespace {

// What the last call left in AX and the carry flag. The assembly stores them
// by absolute address ("i" operands printed bare with %c): the stack pointer
// has moved by then, and no register is trusted before popal.
uint16_t s_ResultAx;
uint8_t s_ResultCarry;

// One int 0x21 call with AX, BX, CX and DX loaded (DS and ES hold the
// program's own segment); returns AX, or `onError` when DOS set the carry
// flag. All 32-bit registers are saved around the call, so the compiler's
// view of every register, upper halves included, holds whatever DOS or a
// resident program does with them. The registers go in directly: a
// structure in memory cost more code at every caller.
uint16_t DosCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t onError)
{
    asm volatile("pushal\n\t"
                 "int $0x21\n\t"
                 "movw %%ax, %c[ax]\n\t"
                 "setc %c[carry]\n\t"
                 "popal"
                 :
                 : "a"(ax), "b"(bx), "c"(cx),
                   "d"(dx), [ax] "i"(&s_ResultAx), [carry] "i"(&s_ResultCarry)
                 : "memory", "cc");
    return s_ResultCarry ? onError : s_ResultAx;
}

uint16_t Offset(const void* pointer)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

uint16_t DosWrite(uint16_t handle, const char* data, uint16_t length)
{
    return DosCall(0x4000, handle, length, Offset(data), 0);
}

int DosOpenRead(const char* name)
{
    uint16_t handle = DosCall(0x3D00, 0, 0, Offset(name), 0);
    return s_ResultCarry ? -1 : handle;
}

uint16_t DosRead(uint16_t handle, char* data, uint16_t length)
{
    return DosCall(0x3F00, handle, length, Offset(data), 0);
}

void DosClose(uint16_t handle)
{
    DosCall(0x3E00, handle, 0, 0, 0);
}

void DosTerminate(uint8_t status)
{
    DosCall(static_cast<uint16_t>(0x4C00 | status), 0, 0, 0, 0);
    __builtin_unreachable();
}
