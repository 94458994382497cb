// The custom base file "vlconfig.cfg": target bases for -add -file.
#ifndef TARVOKIN_DRIVER_CUSTOM_BASE_H
#define TARVOKIN_DRIVER_CUSTOM_BASE_H

#include <stdint.h>

// The file's name, in the current folder.
#define BASE_FILE_NAME "vlconfig.cfg"

// The file gives 7 bases for each of the first USER_BASE_ROWS card
// functions: USER_COM_BASES serial, then USER_LPT_BASES parallel; row r goes
// to the function set up while g_Run.FuncIndex is r (g_Run.UserComBarAddr,
// g_Run.UserLptBarAddr). USER_BASE_UNSET in the file: no custom base.
#define USER_BASE_UNSET 0x0DEF
#define USER_BASE_ROWS 4
#define USER_COM_BASES 4
#define USER_LPT_BASES 3

// Reads the file into the rows; on an open error clears OptFile and
// OptRemap, on a read error or a number that is no usable base
// OptFile. Usable: 0DEF (no custom base), serial bases 0x0100-0xFFF8,
// parallel bases 0x0100-0xFBF8. Never ends the run.
void ReadCustomBaseFile();

#endif
