// A small program over platform/platform.h that exercises the DOS runtime:
// command-line words, formatted output and the base file scanner. Built
// twice: as RTCHECK.COM on the DOS runtime, and for the host on the C
// library (reference_platform.cpp). Both must print the same bytes.
//
//   args ...           each word, bracketed
//   format             every case of kFormatCases
//   scan FILE          every number read from FILE, until a read fails
//   exit N             no output, exit status N
//   pci                every PCI function's first 16 configuration bytes,
//                      read through the PCI BIOS, in the text form of a
//                      pciutils hex dump (lspci -x)
//   writes             a PCI configuration byte and a BIOS data area word
//                      written, read back and restored; bytes written to
//                      COM1's scratch register (port 0x3FF) and read back
#include <stdint.h>

#include "driver/driver.h"
#include "platform/platform.h"

namespace {

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PlatformPrintV(format, args);
    va_end(args);
}

bool Equal(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

enum ArgKind { kInt, kUnsigned, kLong, kUnsignedLong, kString, kChar };

struct FormatCase {
    const char* format;
    ArgKind kind;
    uint32_t number;  // int and long cases: the two's complement bits
    const char* text;
};

// Conversions as the installer writes them, at the edges of 16 and 32 bits.
const FormatCase kFormatCases[] = {
    {"%s|", kString, 0, "Brenmark Semiconductor"},
    {"[%s]", kString, 0, ""},
    {"[%8s][%-8s][%3s]", kString, 0, "abcd"},
    {"%c%c", kChar, 'A', nullptr},
    {"[%3c][%-3c]", kChar, 'z', nullptr},
    {"COM%0d exists\r\n", kInt, 1, nullptr},
    {"%d", kInt, 0, nullptr},
    {"%d", kInt, 0x7FFF, nullptr},
    {"%d", kInt, 0x8000, nullptr},
    {"%d", kInt, 0xFFFF, nullptr},
    {"%d", kInt, 0x10000, nullptr},
    {"%d", kInt, 0x7FFFFFFF, nullptr},
    {"%d", kInt, 0x80000000, nullptr},
    {"%d", kInt, 0xFFFFFFFF, nullptr},
    {"[%5d][%-5d][%05d]", kInt, 0xFFFFFFF6, nullptr},
    {"[%5d][%-5d][%05d]", kInt, 42, nullptr},
    {"[%1d][%0d][%02d]", kInt, 12345, nullptr},
    {"%u", kUnsigned, 0xFFFFFFFF, nullptr},
    {"[%6u][%-6u][%06u]", kUnsigned, 65535, nullptr},
    {" (IRQ %d)", kInt, 10, nullptr},
    {"%x/%X", kUnsigned, 0xABCDEF12, nullptr},
    {"%02X", kUnsigned, 0, nullptr},
    {"%02X", kUnsigned, 0x7, nullptr},
    {"%02X", kUnsigned, 0xFF, nullptr},
    {"%02X", kUnsigned, 0x1FF, nullptr},
    {"%03X", kUnsigned, 0x3F8, nullptr},
    {"%03X", kUnsigned, 0x2F, nullptr},
    {"%3X", kUnsigned, 0x2F, nullptr},
    {"%04X", kUnsigned, 0, nullptr},
    {"%04X", kUnsigned, 0xFFFF, nullptr},
    {"%04X", kUnsigned, 0x10000, nullptr},
    {"%04X", kUnsigned, 0xFFFFFFFF, nullptr},
    {"%04x", kUnsigned, 0xBEEF, nullptr},
    {"[%-6X][%-06X]", kUnsigned, 0x3BC, nullptr},
    {"%0lX", kUnsignedLong, 0, nullptr},
    {"%0lX", kUnsignedLong, 0xFFFFFFFF, nullptr},
    {"%04lX", kUnsignedLong, 0x1, nullptr},
    {"%04lX", kUnsignedLong, 0xE001, nullptr},
    {"%04lX", kUnsignedLong, 0xFEDC0001, nullptr},
    {"%08lX", kUnsignedLong, 0x12345, nullptr},
    {"%lx", kUnsignedLong, 0x80000000, nullptr},
    {"%lu", kUnsignedLong, 0xFFFFFFFF, nullptr},
    {"%ld", kLong, 0x80000000, nullptr},
    {"%ld", kLong, 0x7FFFFFFF, nullptr},
    {"[%8ld][%-8ld][%08ld]", kLong, 0xFFFFFF85, nullptr},
    {"100%% %s", kString, 0, "done"},
};

void PrintCase(const FormatCase& c) {
    switch (c.kind) {
        case kInt:
            Print(c.format, static_cast<int>(static_cast<int32_t>(c.number)),
                  static_cast<int>(static_cast<int32_t>(c.number)),
                  static_cast<int>(static_cast<int32_t>(c.number)));
            break;
        case kUnsigned:
            Print(c.format, static_cast<unsigned>(c.number), static_cast<unsigned>(c.number),
                  static_cast<unsigned>(c.number));
            break;
        case kLong:
            Print(c.format, static_cast<long>(static_cast<int32_t>(c.number)),
                  static_cast<long>(static_cast<int32_t>(c.number)),
                  static_cast<long>(static_cast<int32_t>(c.number)));
            break;
        case kUnsignedLong:
            Print(c.format, static_cast<unsigned long>(c.number));
            break;
        case kString:
            Print(c.format, c.text, c.text, c.text);
            break;
        case kChar:
            Print(c.format, static_cast<int>(c.number), static_cast<int>(c.number));
            break;
    }
    Print("\r\n");
}

bool PciPresent(uint8_t* lastBus, bool report = false) {
    PciBiosRegs r = {0xB101, 0, 0, 0, 0, 0};
    PlatformPciBios(&r);
    if (r.carry || r.dx != 0x4350 || (r.ax >> 8) != 0) {
        Print("no PCI BIOS (carry %d, ax %04X, dx %04X)\n", r.carry, r.ax, r.dx);
        return false;
    }
    *lastBus = static_cast<uint8_t>(r.cx);
    if (report) {
        Print("PCI BIOS %X.%02X, mechanisms %d, last bus %d\n", r.bx >> 8, r.bx & 0xFF, r.ax & 3,
              *lastBus);
    }
    return true;
}

uint16_t Address(unsigned bus, unsigned device, unsigned function) {
    return static_cast<uint16_t>(bus << 8 | device << 3 | function);
}

// The byte read and the BIOS's status (AH).
uint8_t ReadConfig(uint16_t address, uint16_t offset, uint8_t* status) {
    PciBiosRegs r = {0xB108, address, 0, 0, offset, 0};
    PlatformPciBios(&r);
    *status = static_cast<uint8_t>(r.ax >> 8);
    return static_cast<uint8_t>(r.cx);
}

uint8_t WriteConfig(uint16_t address, uint16_t offset, uint8_t value) {
    PciBiosRegs r = {0xB10B, address, value, 0, offset, 0};
    PlatformPciBios(&r);
    return static_cast<uint8_t>(r.ax >> 8);
}

// Calls fn(address, headerRow) for every function on the buses.
template <typename Fn>
void ForEachFunction(uint8_t lastBus, Fn fn) {
    for (unsigned bus = 0; bus <= lastBus; ++bus) {
        for (unsigned device = 0; device < 32; ++device) {
            for (unsigned function = 0; function < 8; ++function) {
                uint16_t address = Address(bus, device, function);
                uint8_t row[16];
                uint8_t status = 0;
                bool failed = false;
                for (uint16_t k = 0; k < 16; ++k) {
                    row[k] = ReadConfig(address, k, &status);
                    failed = failed || status != 0;
                }
                if (failed) {
                    Print("%02X:%02X.%d: read failed\n", bus, device, function);
                }
                if (row[0] == 0xFF && row[1] == 0xFF) {
                    if (function == 0) {
                        break;
                    }
                    continue;
                }
                fn(address, row);
                if (function == 0 && (row[0x0E] & 0x80) == 0) {
                    break;
                }
            }
        }
    }
}

void PrintPciFunctions() {
    uint8_t lastBus = 0;
    if (!PciPresent(&lastBus)) {
        return;
    }
    ForEachFunction(lastBus, [](uint16_t address, const uint8_t* row) {
        Print("%02X:%02X.%d function\n00:", address >> 8, (address >> 3) & 0x1F, address & 7);
        for (int k = 0; k < 16; ++k) {
            Print(" %02x", row[k]);
        }
        Print("\n\n");
    });
}

// Writes a value into the interrupt line register (0x3C) of each function
// and into the BIOS data area's LPT3 word, reads each back and restores it.
void CheckWrites() {
    uint8_t lastBus = 0;
    if (PciPresent(&lastBus, true)) {
        ForEachFunction(lastBus, [](uint16_t address, const uint8_t*) {
            uint8_t status = 0;
            uint8_t old = ReadConfig(address, 0x3C, &status);
            uint8_t wrote = WriteConfig(address, 0x3C, 0x5A);
            uint8_t back = ReadConfig(address, 0x3C, &status);
            WriteConfig(address, 0x3C, old);
            uint8_t restored = ReadConfig(address, 0x3C, &status);
            Print("%04X: 3C write status %02X, read back %02X, restored %s\n", address, wrote, back,
                  restored == old ? "yes" : "no");
        });
    }
    uint16_t old = PlatformReadBdaWord(0x0C);
    PlatformWriteBdaWord(0x0C, 0xBEEF);
    uint16_t back = PlatformReadBdaWord(0x0C);
    PlatformWriteBdaWord(0x0C, old);
    Print("BDA 0C: read back %04X, restored %s\n", back,
          PlatformReadBdaWord(0x0C) == old ? "yes" : "no");
    const uint16_t kScratch = 0x3FF;
    static const unsigned kValues[] = {0x00, 0x5A, 0xA5, 0xFF};
    for (unsigned value : kValues) {
        PlatformOutByte(kScratch, static_cast<uint8_t>(value));
        Print("port %03X: wrote %02X, read %02X\n", kScratch, value, PlatformInByte(kScratch));
    }
}

int16_t ParseDecimal(const char* text) {
    int16_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = static_cast<int16_t>(value * 10 + (*text++ - '0'));
    }
    return value;
}

}  // namespace

int16_t TarvokinMain(int16_t argc, char** argv) {
    if (argc >= 2 && Equal(argv[1], "args")) {
        Print("%d words\r\n", static_cast<int>(argc));
        for (int i = 0; i < argc; ++i) {
            Print("[%s]\r\n", argv[i]);
        }
    } else if (argc >= 2 && Equal(argv[1], "format")) {
        for (const FormatCase& c : kFormatCases) {
            PrintCase(c);
        }
    } else if (argc >= 3 && Equal(argv[1], "scan")) {
        int opened = PlatformOpenBaseFile(argv[2]);
        Print("open %d\r\n", opened);
        uint16_t value = 0;
        int count = 0;
        while (opened && PlatformReadBaseNumber(&value)) {
            Print("%04X\r\n", static_cast<unsigned>(value));
            ++count;
        }
        Print("%d numbers\r\n", count);
        PlatformCloseBaseFile();
    } else if (argc >= 2 && Equal(argv[1], "pci")) {
        PrintPciFunctions();
    } else if (argc >= 2 && Equal(argv[1], "writes")) {
        CheckWrites();
    } else if (argc >= 3 && Equal(argv[1], "exit")) {
        return ParseDecimal(argv[2]);
    } else {
        Print("usage: args|format|scan FILE|exit N|pci|writes\r\n");
    }
    return 0;
}
