// DOS services through interrupt 0x21.
#ifndef TARVOKIN_DOS_DOS_CALL_H
#define TARVOKIN_DOS_DOS_CALL_H

#include <stdint.h>

// Writes `length` bytes to a file handle; returns the count written, 0 on error.
uint16_t DosWrite(uint16_t handle, const char* data, uint16_t length);

// Opens a file for reading; returns its handle, or -1 when it cannot be opened.
int DosOpenRead(const char* name);

// Reads up to `length` bytes; returns the count read, 0 at the end or on error.
uint16_t DosRead(uint16_t handle, char* data, uint16_t length);

void DosClose(uint16_t handle);

[[noreturn]] void DosTerminate(uint8_t status);

#endif
