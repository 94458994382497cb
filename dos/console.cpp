// Standard output for the installer: formatted text collected in a buffer
// and written to DOS handle 1, so that "> NUL" and "> FILE" redirect it.
#include "dos_call.h"
#include "format.h"
#include "platform/platform.h"

namespace {

const uint16_t kStdOut = 1;
char g_OutBuffer[256];
uint16_t g_OutLength;

void FlushOutput() {
    if (g_OutLength != 0) {
        DosWrite(kStdOut, g_OutBuffer, g_OutLength);
        g_OutLength = 0;
    }
}

void PutOutputChar(char c, void*) {
    if (g_OutLength == sizeof(g_OutBuffer)) {
        FlushOutput();
    }
    g_OutBuffer[g_OutLength++] = c;
}

}  // namespace

void PlatformPrintV(const char* format, va_list args) {
    FormatV(PutOutputChar, nullptr, format, args);
}

void PlatformExit(int status) {
    FlushOutput();
    DosTerminate(static_cast<uint8_t>(status));
}
