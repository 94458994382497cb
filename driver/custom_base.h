// The custom base file "vlconfig.cfg": target bases for -add -file.
#ifndef TARVOKIN_DRIVER_CUSTOM_BASE_H
#define TARVOKIN_DRIVER_CUSTOM_BASE_H

#include <stdint.h>

#define USER_BASE_UNSET 0x0DEF
#define USER_BASE_ROWS 4
#define USER_COM_BASES 4
#define USER_LPT_BASES 3

// Row r belongs to the card function set up while g_FuncIndex is r.
extern uint16_t g_UserComBarAddr[USER_BASE_ROWS][USER_COM_BASES];
extern uint16_t g_UserLptBarAddr[USER_BASE_ROWS][USER_LPT_BASES];

// Reads the file into the tables; on an open error clears g_OptFile and
// g_OptRemap, on a read error g_OptFile. Never ends the run.
void ReadCustomBaseFile();

#endif
