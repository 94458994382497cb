#include "textio/format.h"

namespace {

void PutRepeated(FormatSink sink, void* context, char c, unsigned count)
{
    while (count-- != 0) {
        sink(c, context);
    }
}

}  // namespace

void FormatV(FormatSink sink, void* context, const char* format, va_list args)
{
    for (char c; (c = *format++) != '\0';) {
        if (c != '%') {
            sink(c, context);
            continue;
        }

        bool leftAlign = false;
        bool zeroPad = false;
        for (;; ++format) {
            if (*format == '-') {
                leftAlign = true;
            } else if (*format == '0') {
                zeroPad = true;
            } else {
                break;
            }
        }
        unsigned width = 0;
        while (*format >= '0' && *format <= '9') {
            width = width * 10 + static_cast<unsigned>(*format++ - '0');
        }
        bool isLong = *format == 'l';
        format += isLong;
        const char conversion = *format++;
        if (conversion == '\0') {
            // A lone '%' at the end of the format prints nothing.
            return;
        }

        // Digits, then the minus sign, are built backwards at the end of the
        // buffer: 32 bytes hold any long in decimal or hex, also where long
        // has 64 bits.
        char buffer[32];
        char* const end = buffer + sizeof(buffer);
        const char* text = end;
        unsigned length = 0;
        char fill = ' ';  // '0' only for a number under the '0' flag

        if (conversion == 'c') {
            buffer[0] = static_cast<char>(va_arg(args, int));
            text = buffer;
            length = 1;
        } else if (conversion == 's') {
            text = va_arg(args, const char*);
            if (text == nullptr) {
                text = "(null)";
            }
            while (text[length] != '\0') {
                ++length;
            }
        } else if (conversion == 'd' || conversion == 'u' || conversion == 'x' ||
                   conversion == 'X') {
            // Where long is as wide as int (the DOS build) both reads are one.
            bool readLong = isLong && sizeof(long) != sizeof(int);
            bool negative = false;
            unsigned long value;
            if (conversion == 'd') {
                long signedValue = readLong ? va_arg(args, long) : va_arg(args, int);
                value = static_cast<unsigned long>(signedValue);
                negative = signedValue < 0;
                if (negative) {
                    value = 0UL - value;
                }
            } else {
                value = readLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            }
            unsigned base = (conversion == 'd' || conversion == 'u') ? 10 : 16;
            // Setting bit 5 turns 'A'-'F' into 'a'-'f' and leaves '0'-'9' as they are.
            char lowerCase = conversion == 'x' ? 0x20 : 0;
            char* p = end;
            do {
                unsigned digit = static_cast<unsigned>(value % base);
                *--p = static_cast<char>((digit < 10 ? '0' + digit : 'A' - 10 + digit) | lowerCase);
                value /= base;
            } while (value != 0);
            if (negative) {
                *--p = '-';
            }
            text = p;
            length = static_cast<unsigned>(end - p);
            if (zeroPad) {
                fill = '0';
            }
        } else {
            // "%%" and unknown conversions print the character as it stands.
            sink(conversion, context);
            continue;
        }

        unsigned pad = width > length ? width - length : 0;
        if (!leftAlign) {
            // Zeros go between the sign and the digits, blanks before the sign.
            if (fill == '0' && *text == '-') {
                sink(*text++, context);
                --length;
            }
            PutRepeated(sink, context, fill, pad);
        }
        while (length-- != 0) {
            sink(*text++, context);
        }
        if (leftAlign) {
            PutRepeated(sink, context, ' ', pad);
        }
    }
}
