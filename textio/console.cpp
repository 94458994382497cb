#include "textio/console.h"

#include <stdarg.h>
#include <stdint.h>

#include "textio/format.h"
#include "platform/platform.h"

// Text waits here until the buffer is full or the run flushes it, so a
// run makes few writes to standard output.
static char s_OutBuffer[256];
static uint16_t s_OutLength;

void FlushConsole()
{
    if (s_OutLength != 0) {
        PlatformWriteStdout(s_OutBuffer, s_OutLength);
        s_OutLength = 0;
    }
}

static void PutOutputChar(char c, void*)
{
    if (s_OutLength == sizeof(s_OutBuffer))
        FlushConsole();
    s_OutBuffer[s_OutLength++] = c;
}

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(PutOutputChar, 0, format, args);
    va_end(args);
}
