/*
 * Turns the bytes that a ByteSource yields into 16-bit numbers, one number per call. Next returns
 * a pushed-back byte before it asks the source again. Each HexScanNumber call ends by pushing back
 * the byte that stopped it, so nothing read ahead is lost between calls. HexScanStart must run
 * first to bind the source and clear the pending byte.
 */
#include "textio/hex_scan.h"

namespace {

const int kWidth = 4;

int Next(HexScanner* s)
{
    if (s->Pending != NO_PENDING_BYTE) {
        int c = s->Pending;
        s->Pending = NO_PENDING_BYTE;
        return c;
    }
    return s->Source(s->Context);
}

void PushBack(HexScanner* s, int c)
{
    // Pushing back the end of input keeps nothing: the next read asks the
    // source again, which keeps answering -1.
    if (c >= 0) {
        s->Pending = c;
    }
}

// The C locale's isspace: blank, \t, \n, \v, \f, \r.
bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int HexDigitValue(int c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c |= 0x20;
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

int SkipSpace(HexScanner* s)
{
    int c;
    do {
        c = Next(s);
    } while (IsSpace(c));
    return c;
}

}  // namespace

void HexScanStart(HexScanner* scanner, ByteSource source, void* context)
{
    scanner->Source = source;
    scanner->Context = context;
    scanner->Pending = NO_PENDING_BYTE;
}

int HexScanNumber(HexScanner* s, uint16_t* value)
{
    int c = SkipSpace(s);
    if (c < 0) {
        return 0;
    }

    int width = kWidth;
    bool negative = false;
    bool haveDigit = false;
    uint16_t number = 0;

    if (c == '-' || c == '+') {
        negative = c == '-';
        --width;
        c = Next(s);
    }
    // A leading 0 already counts as a digit, so "0x" with no hex digit after it still converts to
    // 0. The width limit is shared: for "-0x12" the width goes 4, then 3 after '-', 2 after '0'
    // and 1 after 'x', so only the 1 is taken and the 2 begins the next number.
    if (width != 0 && c == '0') {
        --width;
        haveDigit = true;
        c = Next(s);
        if (width != 0 && (c | 0x20) == 'x') {
            --width;
            c = Next(s);
        }
    }
    while (c >= 0 && width != 0) {
        int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        // More than four hex digits can never be taken, but the multiply is still kept to 16 bits
        // by the cast.
        number = static_cast<uint16_t>(number * 16 + digit);
        haveDigit = true;
        --width;
        c = Next(s);
    }
    PushBack(s, c);
    if (!haveDigit) {
        return 0;
    }

    *value = negative ? static_cast<uint16_t>(0U - number) : number;
    // The white space after the number is consumed, and the first other byte is pushed back so
    // that the next call starts on it.
    PushBack(s, SkipSpace(s));
    return 1;
}
