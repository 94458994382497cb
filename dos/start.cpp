// Program start of a tiny-model .COM: DOS has loaded the image at offset
// 0x100 of one segment, right after the PSP, with CS = DS = ES = SS.
#include "command_tail.h"
#include "driver/driver.h"
#include "platform/platform.h"

// From the linker script.
extern "C" unsigned char __psp_tail[];  // PSP offset 0x80: tail length, then the tail
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

// The entry point, first in the image. It checks that DOS gave the program
// room for its data and stack, moves the stack to the end of the image's
// own area (with ESP's upper half 0, since the compiled code addresses the
// stack through ESP), zeroes .bss and calls DosStart.
asm(R"(
    .pushsection .startup, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    movw 0x02, %bx
    subw %ax, %bx
    cmpw $__paragraphs_needed, %bx
    jae 1f
    movw $no_memory_message, %dx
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
    .popsection
)");

namespace {

// A 126-character tail holds at most 63 words.
const int kMaxWords = 64;
char* g_Argv[kMaxWords + 2];
char g_ProgramName[] = "Tarvokin";

}  // namespace

extern "C" [[noreturn, gnu::used]] void DosStart() {
    for (void (**init)() = __init_array_start; init != __init_array_end; ++init) {
        (*init)();
    }
    g_Argv[0] = g_ProgramName;
    int argc = 1 + SplitCommandTail(reinterpret_cast<char*>(__psp_tail + 1), __psp_tail[0],
                                    g_Argv + 1, kMaxWords);
    g_Argv[argc] = nullptr;
    PlatformExit(TarvokinMain(static_cast<int16_t>(argc), g_Argv));
}
