// Numbers of a text file, read with fscanf("%04x ") semantics (hex_scan.h)
// over the bytes the platform reads from it. One file at a time.
#ifndef TARVOKIN_TEXTIO_BASE_FILE_H
#define TARVOKIN_TEXTIO_BASE_FILE_H

#include <stdint.h>

#include "textio/hex_scan.h"

// The open file's bytes, read in blocks, and the scanner over them.
struct BaseFileReader {
    char Buffer[128];
    uint16_t Length;  // bytes in Buffer
    uint16_t Pos;     // the next one to take
    HexScanner Scanner;
};

// 1 when the file in the current directory was opened.
int OpenBaseFile(const char* name);

// 1 when a number was converted and stored in *value; 0 when nothing could
// be converted or the file ended (or none is open), *value unchanged. Only
// after OpenBaseFile, which sets the reader up.
int ReadBaseNumber(uint16_t* value);

void CloseBaseFile();

#endif
