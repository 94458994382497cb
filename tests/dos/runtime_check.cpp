// A small program over platform/platform.h that exercises the DOS runtime:
// command-line words, formatted output and the base file scanner. Built
// twice: as RTCHECK.COM on the DOS runtime with the core's Print and base
// file reader, and for the host on the C library (reference_platform.cpp,
// printf and fscanf). Both must print the same bytes.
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

#include "textio/base_file.h"
#include "textio/console.h"
#include "driver/driver.h"
#include "hw/uart_regs.h"
#include "pci/pci_bios_call.h"
#include "pci/pci_config_regs.h"
#include "platform/platform.h"
#include "ports/bda_layout.h"

namespace {

bool Equal(const char* a, const char* b)
{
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

void PrintCase(const FormatCase& c)
{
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
    case kUnsignedLong: Print(c.format, static_cast<unsigned long>(c.number)); break;
    case kString: Print(c.format, c.text, c.text, c.text); break;
    case kChar: Print(c.format, static_cast<int>(c.number), static_cast<int>(c.number)); break;
    }
    Print("\r\n");
}

bool PciPresent(uint8_t* lastBus, bool report = false)
{
    PciBiosRegs r = {PCI_BIOS_PRESENT, 0, 0, 0, 0, 0};
    PlatformPciBios(&r);
    if (r.carry || r.dx != PCI_SIGNATURE_LOW || PciResultAh(&r) != PCI_SUCCESSFUL) {
        Print("no PCI BIOS (carry %d, ax %04X, dx %04X)\n", r.carry, r.ax, r.dx);
        return false;
    }
    *lastBus = static_cast<uint8_t>(r.cx);
    if (report) {
        Print("PCI BIOS %X.%02X, mechanisms %d, last bus %d\n", r.bx >> 8, r.bx & 0xFF,
              r.ax & PCI_MECHANISM_MASK, *lastBus);
    }
    return true;
}

// The byte read and the BIOS's status (AH).
uint8_t ReadConfig(uint16_t address, uint16_t offset, uint8_t* status)
{
    PciBiosRegs r = {PCI_READ_CONFIG_BYTE, address, 0, 0, offset, 0};
    PlatformPciBios(&r);
    *status = PciResultAh(&r);
    return PciResultByte(&r);
}

uint8_t WriteConfig(uint16_t address, uint16_t offset, uint8_t value)
{
    PciBiosRegs r = {PCI_WRITE_CONFIG_BYTE, address, value, 0, offset, 0};
    PlatformPciBios(&r);
    return PciResultAh(&r);
}

// Calls fn(address, headerRow) for every function on the buses.
template <typename Fn>
void ForEachFunction(uint8_t lastBus, Fn fn)
{
    for (unsigned bus = 0; bus <= lastBus; ++bus) {
        for (unsigned device = 0; device < 32; ++device) {
            for (unsigned function = 0; function < 8; ++function) {
                uint16_t address =
                    PciFunctionAddress(static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                                       static_cast<uint8_t>(function));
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
                if (row[PCI_CFG_VENDOR_ID] == 0xFF && row[PCI_CFG_VENDOR_ID + 1] == 0xFF) {
                    if (function == 0) {
                        break;
                    }
                    continue;
                }
                fn(address, row);
                if (function == 0 && (row[PCI_CFG_HEADER_TYPE] & PCI_HEADER_MULTIFUNCTION) == 0) {
                    break;
                }
            }
        }
    }
}

void PrintPciFunctions()
{
    uint8_t lastBus = 0;
    if (!PciPresent(&lastBus)) {
        return;
    }
    ForEachFunction(lastBus, [](uint16_t address, const uint8_t* row) {
        Print("%02X:%02X.%d function\n00:", PciAddressBus(address), PciAddressDevice(address),
              PciAddressFunction(address));
        for (int k = 0; k < 16; ++k) {
            Print(" %02x", row[k]);
        }
        Print("\n\n");
    });
}

// Writes a value into the interrupt line register (0x3C) of each function
// and into the BIOS data area's LPT3 word, reads each back and restores it.
// The line register's offset stays in the printed text as a literal: the
// expected output names it.
void CheckWrites()
{
    uint8_t lastBus = 0;
    if (PciPresent(&lastBus, true)) {
        ForEachFunction(lastBus, [](uint16_t address, const uint8_t*) {
            uint8_t status = 0;
            const uint16_t line = PCI_CFG_INTERRUPT_LINE;
            uint8_t old = ReadConfig(address, line, &status);
            uint8_t wrote = WriteConfig(address, line, 0x5A);
            uint8_t back = ReadConfig(address, line, &status);
            WriteConfig(address, line, old);
            uint8_t restored = ReadConfig(address, line, &status);
            Print("%04X: 3C write status %02X, read back %02X, restored %s\n", address, wrote, back,
                  restored == old ? "yes" : "no");
        });
    }
    const uint16_t lpt3 = BdaLptOffset(2);
    uint16_t old = PlatformReadBdaWord(lpt3);
    PlatformWriteBdaWord(lpt3, 0xBEEF);
    uint16_t back = PlatformReadBdaWord(lpt3);
    PlatformWriteBdaWord(lpt3, old);
    Print("BDA 0C: read back %04X, restored %s\n", back,
          PlatformReadBdaWord(lpt3) == old ? "yes" : "no");
    const uint16_t kScratch = 0x3F8 + UART_SCRATCH;  // COM1's scratch register
    static const unsigned kValues[] = {0x00, 0x5A, 0xA5, 0xFF};
    for (unsigned value : kValues) {
        PlatformOutByte(kScratch, static_cast<uint8_t>(value));
        Print("port %03X: wrote %02X, read %02X\n", kScratch, value, PlatformInByte(kScratch));
    }
}

int16_t ParseDecimal(const char* text)
{
    int16_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = static_cast<int16_t>(value * 10 + (*text++ - '0'));
    }
    return value;
}

int16_t RunCheck(int16_t argc, char** argv)
{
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
        int opened = OpenBaseFile(argv[2]);
        Print("open %d\r\n", opened);
        uint16_t value = 0;
        int count = 0;
        while (opened && ReadBaseNumber(&value)) {
            Print("%04X\r\n", static_cast<unsigned>(value));
            ++count;
        }
        Print("%d numbers\r\n", count);
        CloseBaseFile();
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

}  // namespace

int16_t TarvokinMain(int16_t argc, char** argv)
{
    int16_t status = RunCheck(argc, argv);
    FlushConsole();
    return status;
}
