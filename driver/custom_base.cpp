#include "driver/custom_base.h"

#include "discovery/layout.h"
#include "textio/base_file.h"
#include "textio/console.h"
#include "driver/run_state.h"
#include "hw/parallel_regs.h"
#include "pci/pci_config_regs.h"

// The first base a file may give: the motherboard's own devices lie below.
#define FILE_BASE_FIRST MOTHERBOARD_IO_END

// Items 0-3 of a row are serial bases, items 4-6 parallel bases.
static uint16_t* RowItem(int16_t row, int16_t item)
{
    if (item < USER_COM_BASES)
        return &g_Run.UserComBarAddr[row][item];
    return &g_Run.UserLptBarAddr[row][item - USER_COM_BASES];
}

// The port's window must end within the 64 KiB I/O space; a parallel
// port's second block, 0x400 above its base, too.
static uint16_t LastUsableBase(int16_t item)
{
    uint32_t last = IO_SPACE_END - IO_WINDOW_SIZE;
    if (item >= USER_COM_BASES)
        last -= LPT_ECP_BLOCK_OFFSET;
    return (uint16_t)last;
}

static int IsUsableBase(int16_t item, uint16_t value)
{
    return value == USER_BASE_UNSET || (value >= FILE_BASE_FIRST && value <= LastUsableBase(item));
}

// Prints why the file is not used (format takes the number at fault) and
// clears OptFile.
static void IgnoreFile(const char* format, uint16_t value)
{
    Print(format, value);
    g_Run.OptFile = 0;
}

// The file could not be opened or read (step: "opening", "reading").
static void IgnoreFileAfter(const char* step)
{
    Print("\nError %s vlconfig.cfg file. -f option ignored\n\n", step);
    g_Run.OptFile = 0;
}

// Each number is checked before it is stored: the first that cannot be
// read, or that is no usable base, ends the read and the file is not used.
static void ReadAllRows()
{
    for (int16_t row = 0; row < USER_BASE_ROWS; row++) {
        for (int16_t item = 0; item < USER_COM_BASES + USER_LPT_BASES; item++) {
            uint16_t value;
            if (!ReadBaseNumber(&value))
                return IgnoreFileAfter("reading");
            if (!IsUsableBase(item, value))
                return IgnoreFile("\nError in vlconfig.cfg file: %04X is no usable I/O base. "
                                  "-f option ignored\n\n",
                                  value);
            *RowItem(row, item) = value;
        }
    }
}

void ReadCustomBaseFile()
{
    if (!OpenBaseFile(BASE_FILE_NAME)) {
        IgnoreFileAfter("opening");
        g_Run.OptRemap = 0;
        return;
    }
    ReadAllRows();
    CloseBaseFile();
}
