// The custom base file "vlconfig.cfg": target bases for -add -file.
#ifndef TARVOKIN_DRIVER_CUSTOM_BASE_H
#define TARVOKIN_DRIVER_CUSTOM_BASE_H

#include <stdint.h>

// The file's name, in the current folder.
#define BASE_FILE_NAME "vlconfig.cfg"

#define USER_BASE_UNSET 0x0DEF
#define USER_BASE_ROWS 4
#define USER_COM_BASES 4
#define USER_LPT_BASES 3

#define U USER_BASE_UNSET
// The target bases the file gives; row r belongs to the card function set
// up while g_FuncIndex is r. USER_BASE_UNSET where the file gives none.
struct CustomBases {
    uint16_t g_UserComBarAddr[USER_BASE_ROWS][USER_COM_BASES] = {
        {U, U, U, U}, {U, U, U, U}, {U, U, U, U}, {U, U, U, U}};
    uint16_t g_UserLptBarAddr[USER_BASE_ROWS][USER_LPT_BASES] = {
        {U, U, U}, {U, U, U}, {U, U, U}, {U, U, U}};
};
#undef U

extern CustomBases g_CustomBases;

// Reads the file into the tables; on an open error clears g_OptFile and
// g_OptRemap, on a read error or a number that is no usable base
// g_OptFile. Usable: 0DEF (no custom base), serial bases 0x0100-0xFFF8,
// parallel bases 0x0100-0xFBF8. Never ends the run.
void ReadCustomBaseFile();

#endif
