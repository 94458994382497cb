/*
 * Formats printf-style text through a caller-supplied sink, passing it one character at a time
 * with the caller's context pointer. One pass over the format copies literal characters. At each
 * '%' it reads the flags '-' and '0', a decimal width, an optional 'l' and one conversion among d,
 * u, x, X, c, s and %. Numbers are built in a local buffer, then padding, sign and text go to the
 * sink in that order, so no output buffer is needed.
 */
#include "driver/format.h"

namespace {

void PutRepeated(FormatSink sink, void* context, char c, unsigned count) {
    while (count-- != 0) {
        sink(c, context);
    }
}

}  // namespace

void FormatV(FormatSink sink, void* context, const char* format, va_list args) {
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            sink(*f, context);
            continue;
        }
        ++f;

        bool leftAlign = false;
        bool zeroPad = false;
        for (;; ++f) {
            if (*f == '-') {
                leftAlign = true;
            } else if (*f == '0') {
                zeroPad = true;
            } else {
                break;
            }
        }
        unsigned width = 0;
        while (*f >= '0' && *f <= '9') {
            width = width * 10 + static_cast<unsigned>(*f - '0');
            ++f;
        }
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }

        // Digits are built backwards at the end of the buffer: 32 bytes hold
        // any unsigned long in decimal or hex, also where long has 64 bits.
        char buffer[32];
        char* end = buffer + sizeof(buffer);
        const char* text = end;
        unsigned length = 0;
        char sign = 0;
        bool numeric = true;

        switch (*f) {
            case 'd':
            case 'u':
            case 'x':
            case 'X': {
                unsigned long value;
                if (*f == 'd') {
                    long signedValue = isLong ? va_arg(args, long) : va_arg(args, int);
                    value = static_cast<unsigned long>(signedValue);
                    if (signedValue < 0) {
                        sign = '-';
                        // Negating in unsigned arithmetic gives the magnitude even for the most
                        // negative long, where negating the signed value would overflow; -42
                        // becomes 42 with sign '-'.
                        value = 0UL - value;
                    }
                } else {
                    value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
                }
                // Only x and X select base 16, and only x uses lower-case digits.
                unsigned base = (*f == 'x' || *f == 'X') ? 16 : 10;
                const char* digits = (*f == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";
                char* p = end;
                // The do-while emits at least one digit, so a value of 0 prints "0".
                do {
                    *--p = digits[value % base];
                    value /= base;
                } while (value != 0);
                text = p;
                length = static_cast<unsigned>(end - p);
                break;
            }
            case 'c':
                buffer[0] = static_cast<char>(va_arg(args, int));
                text = buffer;
                length = 1;
                numeric = false;
                break;
            case 's':
                text = va_arg(args, const char*);
                if (text == nullptr) {
                    text = "(null)";
                }
                while (text[length] != '\0') {
                    ++length;
                }
                numeric = false;
                break;
            case '%':
                sink('%', context);
                continue;
            case '\0':
                // A lone '%' at the end of the format prints nothing.
                return;
            default:
                // Unknown conversion: print it as it stands.
                sink(*f, context);
                continue;
        }

        // The width counts the sign too: "%05d" with -42 gives length 2, used 3, pad 2, and prints
        // "-0042".
        unsigned used = length + (sign != 0 ? 1 : 0);
        unsigned pad = width > used ? width - used : 0;
        // Space padding goes first unless the text is left-aligned or a zero-padded number. '-'
        // overrides '0', and '0' has no effect for %c and %s.
        if (!leftAlign && !(zeroPad && numeric)) {
            PutRepeated(sink, context, ' ', pad);
        }
        if (sign != 0) {
            sink(sign, context);
        }
        // Zeros go after the sign, so the sign stays in front of the padded digits.
        if (!leftAlign && zeroPad && numeric) {
            PutRepeated(sink, context, '0', pad);
        }
        for (unsigned i = 0; i < length; ++i) {
            sink(text[i], context);
        }
        if (leftAlign) {
            PutRepeated(sink, context, ' ', pad);
        }
    }
}
