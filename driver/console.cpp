/*
 * Hands printf-style arguments to the platform formatter as a va_list.
 */
#include "driver/console.h"

#include "platform/platform.h"

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PlatformPrintV(format, args);
    va_end(args);
}
