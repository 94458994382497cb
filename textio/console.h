// Console output of the core: printf-style text (the subset of format.h),
// collected in a buffer and written to standard output through the platform.
//
// The installer's messages end in CR LF, bare LF or nothing, each as its own
// text has it: the mix is part of the exact output that batch files and the
// expected outputs of the tests hold, and is kept as it is, not made uniform.
// Bytes go out as given; nothing is translated on the way.
#ifndef TARVOKIN_TEXTIO_CONSOLE_H
#define TARVOKIN_TEXTIO_CONSOLE_H

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes out what Print has collected; the run calls it before it returns.
void FlushConsole();

#endif
