// Console output of the core: printf-style text (the subset of format.h),
// collected in a buffer and written to standard output through the platform.
#ifndef TARVOKIN_DRIVER_CONSOLE_H
#define TARVOKIN_DRIVER_CONSOLE_H

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes out what Print has collected; the run calls it before it returns.
void FlushConsole();

#endif
