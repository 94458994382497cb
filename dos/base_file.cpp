// The custom base file: opened, read in blocks through DOS and scanned
// number by number with the "%04x " semantics of hex_scan.h.
#include "dos_call.h"
#include "hex_scan.h"
#include "platform/platform.h"

namespace {

int g_Handle = -1;
char g_ReadBuffer[128];
uint16_t g_ReadLength;
uint16_t g_ReadPos;
int NextFileByte(void*);
HexScanner g_Scanner = {NextFileByte, nullptr, kNoPending};

int NextFileByte(void*) {
    if (g_ReadPos == g_ReadLength) {
        if (g_Handle < 0) {
            return -1;
        }
        g_ReadLength = DosRead(static_cast<uint16_t>(g_Handle), g_ReadBuffer, sizeof(g_ReadBuffer));
        g_ReadPos = 0;
        if (g_ReadLength == 0) {
            return -1;
        }
    }
    return static_cast<unsigned char>(g_ReadBuffer[g_ReadPos++]);
}

}  // namespace

int PlatformOpenBaseFile(const char* name) {
    PlatformCloseBaseFile();
    g_Handle = DosOpenRead(name);
    g_ReadLength = 0;
    g_ReadPos = 0;
    HexScanStart(&g_Scanner, NextFileByte, nullptr);
    return g_Handle >= 0 ? 1 : 0;
}

int PlatformReadBaseNumber(uint16_t* value) {
    return HexScanNumber(&g_Scanner, value);
}

void PlatformCloseBaseFile() {
    if (g_Handle >= 0) {
        DosClose(static_cast<uint16_t>(g_Handle));
        g_Handle = -1;
    }
}
