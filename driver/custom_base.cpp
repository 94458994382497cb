#include "driver/custom_base.h"

#include "driver/base_file.h"
#include "driver/console.h"
#include "driver/options.h"

CustomBases g_CustomBases;

// Items 0-3 of a row are serial bases, items 4-6 parallel bases.
static uint16_t* RowItem(int16_t row, int16_t item)
{
    if (item < USER_COM_BASES)
        return &g_CustomBases.g_UserComBarAddr[row][item];
    return &g_CustomBases.g_UserLptBarAddr[row][item - USER_COM_BASES];
}

static void ReadAllRows()
{
    for (int16_t row = 0; row < USER_BASE_ROWS; row++) {
        for (int16_t item = 0; item < USER_COM_BASES + USER_LPT_BASES; item++) {
            if (!ReadBaseNumber(RowItem(row, item))) {
                Print("\nError reading vlconfig.cfg file. -f option ignored\n\n");
                g_Options.g_OptFile = 0;
                return;
            }
        }
    }
}

void ReadCustomBaseFile()
{
    if (!OpenBaseFile("vlconfig.cfg")) {
        Print("\nError opening vlconfig.cfg file. -f option ignored\n\n");
        g_Options.g_OptFile = 0;
        g_Options.g_OptRemap = 0;
        return;
    }
    ReadAllRows();
    CloseBaseFile();
}
