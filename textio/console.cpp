/*
 * Print passes its format and arguments to FormatV, which hands each character to PutOutputChar.
 * PutOutputChar appends to the 256-byte buffer in g_Run.Console and flushes when the buffer is
 * full. FlushConsole writes whatever is held to standard output and empties the buffer, so text
 * stays unwritten until it is called.
 */
#include "textio/console.h"

#include <stdarg.h>
#include <stdint.h>

#include "driver/run_state.h"
#include "textio/format.h"
#include "platform/platform.h"

void FlushConsole()
{
    ConsoleBuffer& console = g_Run.Console;
    if (console.Length != 0) {
        PlatformWriteStdout(console.Bytes, console.Length);
        console.Length = 0;
    }
}

static void PutOutputChar(char c, void*)
{
    ConsoleBuffer& console = g_Run.Console;
    // A full buffer is written out before the new character goes in, so Length never goes past
    // 256.
    if (console.Length == sizeof(console.Bytes))
        FlushConsole();
    console.Bytes[console.Length++] = c;
}

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(PutOutputChar, 0, format, args);
    va_end(args);
}
