// Console output of the core: printf-style text (the subset of format.h),
// collected in a buffer and written to standard output through the platform.
//
// The installer's messages end in CR LF, bare LF or nothing, each as its own
// text has it: the mix is part of the exact output that batch files and the
// expected outputs of the tests hold, and is kept as it is, not made uniform.
// Bytes go out as given; nothing is translated on the way.
#ifndef TARVOKIN_TEXTIO_CONSOLE_H
#define TARVOKIN_TEXTIO_CONSOLE_H

#include <stdint.h>

// Text waits here until the buffer is full or the run flushes it, so a run
// makes few writes to standard output.
struct ConsoleBuffer {
    char Bytes[256];
    uint16_t Length;
};

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes out what Print has collected; the run calls it before it returns.
void FlushConsole();

#endif
