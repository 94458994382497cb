// Standard output for the installer: DOS handle 1, so that "> NUL" and
// "> FILE" redirect it. The core hands over its text in blocks.
#include "dos_call.h"
#include "platform/platform.h"

namespace {
const uint16_t kStdOut = 1;
}

void PlatformWriteStdout(const char* bytes, uint16_t length)
{
    DosWrite(kStdOut, bytes, length);
}
