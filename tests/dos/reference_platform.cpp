// The console and base file reader of the runtime check on the host's C
// library (printf, fscanf): the reference the DOS runtime with the core's
// formatter and scanner is compared with. The host has no PCI BIOS, BIOS
// data area or ports: those calls fail or read nothing.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "textio/base_file.h"
#include "textio/console.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace {
FILE* g_BaseFile;
}

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void FlushConsole()
{
    fflush(stdout);
}

int OpenBaseFile(const char* name)
{
    g_BaseFile = fopen(name, "r");
    return g_BaseFile != nullptr ? 1 : 0;
}

int ReadBaseNumber(uint16_t* value)
{
    unsigned number = 0;
    if (g_BaseFile == nullptr || fscanf(g_BaseFile, "%04x ", &number) != 1) {
        return 0;
    }
    *value = static_cast<uint16_t>(number);
    return 1;
}

void CloseBaseFile()
{
    if (g_BaseFile != nullptr) {
        fclose(g_BaseFile);
        g_BaseFile = nullptr;
    }
}

void PlatformPciBios(PciBiosRegs* regs)
{
    regs->carry = 1;
}

uint16_t PlatformReadBdaWord(uint16_t)
{
    return 0;
}

void PlatformWriteBdaWord(uint16_t, uint16_t) {}

uint8_t PlatformInByte(uint16_t)
{
    return 0xFF;
}

void PlatformOutByte(uint16_t, uint8_t) {}

int main(int argc, char** argv)
{
    // DOS start-up code names the program "Tarvokin" (DOS before 3.0 tells
    // no program path); the reference does the same.
    static char programName[] = "Tarvokin";
    argv[0] = programName;
    int status = TarvokinMain(static_cast<int16_t>(argc), argv);
    fflush(stdout);
    return status;
}
