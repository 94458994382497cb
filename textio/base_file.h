// Numbers of a text file, read with fscanf("%04x ") semantics (hex_scan.h)
// over the bytes the platform reads from it. One file at a time.
#ifndef TARVOKIN_TEXTIO_BASE_FILE_H
#define TARVOKIN_TEXTIO_BASE_FILE_H

#include <stdint.h>

// 1 when the file in the current directory was opened.
int OpenBaseFile(const char* name);

// 1 when a number was converted and stored in *value; 0 when nothing could
// be converted or the file ended (or none is open), *value unchanged.
int ReadBaseNumber(uint16_t* value);

void CloseBaseFile();

#endif
