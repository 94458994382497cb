// Program start of a tiny-model .COM: DOS has loaded the image at offset
// 0x100 of one segment, right after the PSP, with CS = DS = ES = SS.
#include "command_tail.h"
#include "dos_call.h"
#include "driver/driver.h"

// From the linker script (which also makes sure there are no static
// constructors to run).
extern "C" unsigned char __psp_tail[];  // PSP offset 0x80: tail length, then the tail

// The entry point, first in the image. It checks for a 386 (8086-safe code
// up to there: explicit 16-bit pushes and pops, since the assembler makes
// them 32-bit by default here) and that DOS gave the program room for its
// data and stack, moves the stack to the end of the image's own area (with
// ESP's upper half 0, since the compiled code addresses the stack through
// ESP), zeroes .bss and calls DosStart.
//
// The CPU test: FLAGS bits 12-15 always read 1 on an 8086 or 80186 and
// can never be set in real mode on an 80286. Under a memory manager the
// program runs in virtual-8086 mode (SMSW shows protection on), which only a
// 386 or later has, and where the flag test says nothing.
asm(R"(
    .pushsection .startup, "ax"
    .globl _start
_start:
    cld
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 2f
    smsw %ax
    testb $1, %al
    jnz 4f
    movw %bx, %ax
    orw $0xF000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    testw $0xF000, %ax
    jz 2f
4:
    movw %cs, %ax
    movw 0x02, %bx
    subw %ax, %bx
    cmpw $__paragraphs_needed, %bx
    jae 1f
    movw $no_memory_message, %dx
    jmp 3f
2:
    movw $no_386_message, %dx
3:
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
1:
    movl $__stack_top, %esp
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll DosStart
no_memory_message:
    .ascii "Not enough memory\r\n$"
no_386_message:
    .ascii "Tarvokin needs a 386 or later\r\n$"
    .popsection
)");

namespace {

char* g_Argv[kMaxTailWords + 2];
char g_ProgramName[] = "Tarvokin";

}  // namespace

extern "C" [[noreturn, gnu::used]] void DosStart()
{
    g_Argv[0] = g_ProgramName;
    int argc = 1 + SplitCommandTail(reinterpret_cast<char*>(__psp_tail + 1), __psp_tail[0],
                                    g_Argv + 1, kMaxTailWords);
    g_Argv[argc] = nullptr;
    DosTerminate(static_cast<uint8_t>(TarvokinMain(static_cast<int16_t>(argc), g_Argv)));
}
