// The custom base file through DOS: open for reading, read blocks, close.
#include "dos_call.h"
#include "platform/platform.h"

namespace {
int g_Handle = -1;
}

int PlatformOpenBaseFile(const char* name)
{
    PlatformCloseBaseFile();
    g_Handle = DosOpenRead(name);
    return g_Handle >= 0 ? 1 : 0;
}

uint16_t PlatformReadBaseFile(char* buffer, uint16_t length)
{
    if (g_Handle < 0) {
        return 0;
    }
    return DosRead(static_cast<uint16_t>(g_Handle), buffer, length);
}

void PlatformCloseBaseFile()
{
    if (g_Handle >= 0) {
        DosClose(static_cast<uint16_t>(g_Handle));
        g_Handle = -1;
    }
}
