// CARDSTAT.COM: what the emulator tests (qemu_card_check.sh, bochs_check.sh,
// bochs_card_check.sh) read from the PC, through the PCI BIOS as any program
// sees it (the test's identity shim included) and the BIOS data area.
//
//   dump    the last bus the PCI BIOS installation check reports (CL), as
//           "last_bus N", then every PCI function's first 64 configuration
//           bytes, as a pciutils hex dump (lspci -x): the test makes the
//           simulator's machine of them
//   state   the BIOS data area's COM and LPT words, and the six BARs of every
//           card function: run after TARVOKIN.COM in the same boot, it shows
//           the machine as that run left it, to be held against the
//           simulator's state file
#include <stdint.h>

#include "textio/console.h"
#include "driver/driver.h"
#include "pci/pci_bios_call.h"
#include "pci/pci_config_regs.h"
#include "platform/platform.h"
#include "ports/bda_layout.h"

namespace {

const uint16_t kCardVendor = 0x6A5C;
const uint16_t kDumpBytes = 64;  // through the interrupt pin: all the machine file needs
const uint16_t kRowBytes = 16;   // one lspci -x row

bool Equal(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

uint8_t ReadConfig(uint16_t address, uint16_t offset)
{
    PciBiosRegs r = {PCI_READ_CONFIG_BYTE, address, 0, 0, offset, 0};
    PlatformPciBios(&r);
    return static_cast<uint8_t>(r.cx);
}

uint16_t ReadConfigWord(uint16_t address, uint16_t offset)
{
    return static_cast<uint16_t>(ReadConfig(address, offset) |
                                 ReadConfig(address, static_cast<uint16_t>(offset + 1)) << 8);
}

uint32_t ReadBar(uint16_t address, uint16_t bar)
{
    uint16_t offset = PciBarOffset(bar);
    return ReadConfigWord(address, offset) |
           static_cast<uint32_t>(ReadConfigWord(address, static_cast<uint16_t>(offset + 2))) << 16;
}

bool LastBus(uint8_t* lastBus)
{
    PciBiosRegs r = {PCI_BIOS_PRESENT, 0, 0, 0, 0, 0};
    PlatformPciBios(&r);
    *lastBus = static_cast<uint8_t>(r.cx);
    return !r.carry && (r.ax >> 8) == 0;
}

// Calls fn(address) for every function that answers, walking the buses as
// the installer's scan does: function 0 absent or single-function ends the
// device.
template <typename Fn>
void ForEachFunction(Fn fn)
{
    uint8_t lastBus = 0;
    if (!LastBus(&lastBus)) {
        Print("no PCI BIOS\n");
        return;
    }
    for (unsigned bus = 0; bus <= lastBus; ++bus) {
        for (unsigned device = 0; device < 32; ++device) {
            for (unsigned function = 0; function < 8; ++function) {
                uint16_t address = static_cast<uint16_t>(bus << 8 | device << 3 | function);
                if (ReadConfigWord(address, PCI_CFG_VENDOR_ID) == PCI_NO_VENDOR) {
                    if (function == 0) {
                        break;
                    }
                    continue;
                }
                fn(address);
                if (function == 0 &&
                    (ReadConfig(address, PCI_CFG_HEADER_TYPE) & PCI_HEADER_MULTIFUNCTION) == 0) {
                    break;
                }
            }
        }
    }
}

void PrintAddress(uint16_t address)
{
    Print("%02x:%02x.%d", address >> 8, (address >> 3) & 0x1F, address & 7);
}

void Dump()
{
    uint8_t lastBus = 0;
    if (LastBus(&lastBus)) {
        Print("last_bus %d\n", lastBus);
    }
    ForEachFunction([](uint16_t address) {
        PrintAddress(address);
        Print(" function\n");
        for (uint16_t row = 0; row < kDumpBytes; row = static_cast<uint16_t>(row + kRowBytes)) {
            Print("%02x:", row);
            for (uint16_t k = 0; k < kRowBytes; ++k) {
                Print(" %02x", ReadConfig(address, static_cast<uint16_t>(row + k)));
            }
            Print("\n");
        }
        Print("\n");
    });
}

void State()
{
    Print("com");
    for (int16_t i = 0; i < BDA_COM_WORDS; ++i) {
        Print(" %04X", PlatformReadBdaWord(BdaComOffset(i)));
    }
    Print("\nlpt");
    for (int16_t i = 0; i < BDA_LPT_WORDS; ++i) {
        Print(" %04X", PlatformReadBdaWord(BdaLptOffset(i)));
    }
    Print("\n");
    ForEachFunction([](uint16_t address) {
        if (ReadConfigWord(address, PCI_CFG_VENDOR_ID) != kCardVendor) {
            return;
        }
        PrintAddress(address);
        Print(" bars");
        for (uint16_t bar = 0; bar < PCI_BAR_COUNT; ++bar) {
            Print(" %08lX", static_cast<unsigned long>(ReadBar(address, bar)));
        }
        Print("\n");
    });
}

}  // namespace

int16_t TarvokinMain(int16_t argc, char** argv)
{
    if (argc >= 2 && Equal(argv[1], "dump")) {
        Dump();
    } else if (argc >= 2 && Equal(argv[1], "state")) {
        State();
    } else {
        Print("usage: dump|state\n");
        FlushConsole();
        return 1;
    }
    FlushConsole();
    return 0;
}
