// printf-style formatting into a character sink: what Print writes on every
// platform. Pure and freestanding.
//
// Conversions: d u x X s c %, flags '-' and '0', a decimal width, the length
// modifier 'l'. The '0' flag pads numbers only (strings and characters are
// padded with blanks, as the C library does); '-' wins over '0'.
#ifndef TARVOKIN_TEXTIO_FORMAT_H
#define TARVOKIN_TEXTIO_FORMAT_H

#include <stdarg.h>

typedef void (*FormatSink)(char c, void* context);

void FormatV(FormatSink sink, void* context, const char* format, va_list args);

#endif
