// Reads numbers from a byte source exactly as the C library's
// fscanf(stream, "%04x ") does with glibc: how the custom base file is read
// on every platform. Pure and freestanding.
//
// One read: skip white space; take an optional sign, then an optional "0x"
// or "0X" after a leading 0 (the x itself is dropped), then hex digits, with
// sign, 0 and x all counting toward the width of 4 characters; then skip
// the white space after the number. A sign alone, or no digit at all, is no
// number. A negative number is negated as an unsigned long, and the value is
// kept to its low 16 bits.
#ifndef TARVOKIN_TEXTIO_HEX_SCAN_H
#define TARVOKIN_TEXTIO_HEX_SCAN_H

#include <stdint.h>

// Next byte of the input (0 to 255), or -1 at its end.
typedef int (*ByteSource)(void* context);

struct HexScanner {
    ByteSource Source;
    void* Context;
    int Pending;  // a byte read ahead and pushed back; NO_PENDING_BYTE if none
};

enum { NO_PENDING_BYTE = -2 };

void HexScanStart(HexScanner* scanner, ByteSource source, void* context);

// 1 when a number was converted and stored in *value; 0 when the input ended
// before one or its next character cannot start one (*value unchanged).
int HexScanNumber(HexScanner* scanner, uint16_t* value);

#endif
