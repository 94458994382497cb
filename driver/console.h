// Console output of the core: printf semantics, to standard output.
#ifndef TARVOKIN_DRIVER_CONSOLE_H
#define TARVOKIN_DRIVER_CONSOLE_H

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
