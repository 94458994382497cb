#include "textio/base_file.h"

#include "textio/hex_scan.h"
#include "platform/platform.h"

static char s_ReadBuffer[128];
static uint16_t s_ReadLength;
static uint16_t s_ReadPos;
static int NextFileByte(void*);
static HexScanner s_Scanner = {NextFileByte, 0, kNoPending};

// The next byte of the file, read in blocks; -1 at its end.
static int NextFileByte(void*)
{
    if (s_ReadPos == s_ReadLength) {
        s_ReadLength = PlatformReadBaseFile(s_ReadBuffer, sizeof(s_ReadBuffer));
        s_ReadPos = 0;
        if (s_ReadLength == 0)
            return -1;
    }
    return (uint8_t)s_ReadBuffer[s_ReadPos++];
}

// The platform closes a file still open before it opens the next, and
// reads nothing while none is open.
int OpenBaseFile(const char* name)
{
    s_ReadLength = 0;
    s_ReadPos = 0;
    HexScanStart(&s_Scanner, NextFileByte, 0);
    return PlatformOpenBaseFile(name);
}

int ReadBaseNumber(uint16_t* value)
{
    return HexScanNumber(&s_Scanner, value);
}

void CloseBaseFile()
{
    PlatformCloseBaseFile();
}
