/*
 * Stands in for the platform functions in the unit tests, and every answer is driven by the one
 * global g_Fake. Console text lands in a string, the base file is served from another string, and
 * PCI BIOS byte reads and writes go to per-function configuration vectors keyed by the BX
 * bus/device/function word, with injectable failures and read-only bits. Each PCI call is logged,
 * and port reads always return FF. ResetFake restores the defaults and must run before each case.
 */
#include "fake_platform.h"

#include "driver/run_state.h"
#include "textio/console.h"
#include "pci/pci_bios_call.h"
#include "platform/platform.h"

FakeMachine g_Fake;

// The console is flushed before g_Fake is replaced, so that text buffered by the previous case
// cannot appear in the next case's output.
void ResetFake()
{
    FlushConsole();
    g_Fake = FakeMachine();
    ClearRunState();
}

// Flushing first makes text still buffered in the console part of the returned output.
const std::string& FakeOutput()
{
    FlushConsole();
    return g_Fake.output;
}

void PlatformWriteStdout(const char* bytes, uint16_t length)
{
    g_Fake.output.append(bytes, length);
}

// Each open rewinds the read position to the start, so the file can be read again. The return
// value is only the existence flag.
int PlatformOpenBaseFile(const char*)
{
    g_Fake.baseFileRead = 0;
    return g_Fake.baseFileExists;
}

uint16_t PlatformReadBaseFile(char* buffer, uint16_t size)
{
    // std::string::copy returns fewer bytes at the end of the text and 0 once the position reaches
    // the end, which the reader sees as end of file. The position never passes the size because it
    // only grows by n.
    size_t n = g_Fake.baseFile.copy(buffer, size, g_Fake.baseFileRead);
    g_Fake.baseFileRead += n;
    return (uint16_t)n;
}

void PlatformCloseBaseFile() {}

static void ConfigAccess(PciBiosRegs* regs, bool write)
{
    FakePciCall call = {regs->ax, regs->bx, regs->di, (uint8_t)regs->cx};
    std::pair<uint16_t, uint16_t> reg = {regs->bx, regs->di};
    // A register listed in failing fails both reads and writes, while failingWrites fails writes
    // only.
    bool fails = g_Fake.failing.count(reg) != 0 || (write && g_Fake.failingWrites.count(reg) != 0);
    auto function = g_Fake.config.find(regs->bx);
    if (fails) {
        PciSetResult(regs, PCI_BAD_REGISTER_NUMBER);
        PciSetResultByte(regs, 0xFF);
    } else if (write) {
        // A write to an unknown function or past the end of its vector changes nothing, yet still
        // reports success.
        if (function != g_Fake.config.end() && regs->di < function->second.size()) {
            auto fixed = g_Fake.fixedBits.find(reg);
            uint8_t keep = fixed == g_Fake.fixedBits.end() ? 0 : fixed->second;
            uint8_t& byte = function->second[regs->di];
            // Bits set in keep hold their old value. For example, keep 01 on a byte holding 01,
            // written with F8, gives (01 & 01) | (F8 & FE) = F9, which is how a BAR's I/O bit
            // survives.
            byte = (uint8_t)((byte & keep) | ((uint8_t)regs->cx & ~keep));
        }
        PciSetResult(regs, PCI_SUCCESSFUL);
    } else {
        bool present = function != g_Fake.config.end() && regs->di < function->second.size();
        PciSetResultByte(regs, present ? function->second[regs->di] : 0xFF);
        PciSetResult(regs, PCI_SUCCESSFUL);
    }
    // For reads the log records the byte returned, and for writes it records the byte sent.
    if (!write)
        call.value = (uint8_t)regs->cx;
    g_Fake.pciCalls.push_back(call);
}

void PlatformPciBios(PciBiosRegs* regs)
{
    switch (regs->ax) {
    case PCI_BIOS_PRESENT:
        g_Fake.pciCalls.push_back({regs->ax, 0, 0, 0});
        // An absent BIOS sets only the carry flag and leaves the other registers as the caller
        // filled them.
        if (!g_Fake.pciPresent) {
            regs->carry = 1;
            return;
        }
        regs->carry = g_Fake.carry;
        regs->dx = g_Fake.signature;
        regs->ax = (uint16_t)((g_Fake.status << 8) | 0x01);  // mechanism 1
        regs->bx = 0x0210;                                   // version 2.10
        regs->cx = g_Fake.lastBus;
        return;
    case PCI_READ_CONFIG_BYTE: ConfigAccess(regs, false); return;
    case PCI_WRITE_CONFIG_BYTE: ConfigAccess(regs, true); return;
    default: PciSetResult(regs, PCI_FUNC_NOT_SUPPORTED);
    }
}

uint16_t PlatformReadBdaWord(uint16_t offset)
{
    g_Fake.bdaOffsetsTouched.insert(offset);
    // The word index is offset / 2, so an odd offset such as 03 reads the same word as 02.
    return g_Fake.bda[offset / 2];
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value)
{
    g_Fake.bdaOffsetsTouched.insert(offset);
    g_Fake.bda[offset / 2] = value;
}

uint8_t PlatformInByte(uint16_t)
{
    return 0xFF;
}
void PlatformOutByte(uint16_t, uint8_t) {}
