#include "textio/base_file.h"

#include "driver/run_state.h"
#include "platform/platform.h"

// The next byte of the file, read in blocks; -1 at its end.
static int NextFileByte(void*)
{
    BaseFileReader& file = g_Run.BaseFile;
    if (file.Pos == file.Length) {
        file.Length = PlatformReadBaseFile(file.Buffer, sizeof(file.Buffer));
        file.Pos = 0;
        if (file.Length == 0)
            return -1;
    }
    return (uint8_t)file.Buffer[file.Pos++];
}

// The platform closes a file still open before it opens the next, and
// reads nothing while none is open.
int OpenBaseFile(const char* name)
{
    g_Run.BaseFile.Length = 0;
    g_Run.BaseFile.Pos = 0;
    HexScanStart(&g_Run.BaseFile.Scanner, NextFileByte, 0);
    return PlatformOpenBaseFile(name);
}

int ReadBaseNumber(uint16_t* value)
{
    return HexScanNumber(&g_Run.BaseFile.Scanner, value);
}

void CloseBaseFile()
{
    PlatformCloseBaseFile();
}
