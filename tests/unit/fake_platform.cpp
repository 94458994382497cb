#include "fake_platform.h"

#include "core_state.h"
#include "driver/console.h"
#include "platform/platform.h"

FakeMachine g_Fake;

void ResetFake()
{
    FlushConsole();
    g_Fake = FakeMachine();
    ResetCoreState();
}

const std::string& FakeOutput()
{
    FlushConsole();
    return g_Fake.output;
}

void PlatformWriteStdout(const char* bytes, uint16_t length)
{
    g_Fake.output.append(bytes, length);
}

int PlatformOpenBaseFile(const char*) { return 0; }
uint16_t PlatformReadBaseFile(char*, uint16_t) { return 0; }
void PlatformCloseBaseFile() {}

static void ConfigAccess(PciBiosRegs* regs, bool write)
{
    FakePciCall call = {regs->ax, regs->bx, regs->di, (uint8_t)regs->cx};
    bool fails = g_Fake.failing.count({regs->bx, regs->di}) != 0;
    auto function = g_Fake.config.find(regs->bx);
    if (fails) {
        regs->ax = 0x8700;
        regs->cx = 0xFF;
    } else if (write) {
        if (function != g_Fake.config.end() && regs->di < function->second.size())
            function->second[regs->di] = (uint8_t)regs->cx;
        regs->ax = 0;
    } else {
        bool present = function != g_Fake.config.end() && regs->di < function->second.size();
        regs->cx = present ? function->second[regs->di] : 0xFF;
        regs->ax = 0;
    }
    if (!write)
        call.value = (uint8_t)regs->cx;
    g_Fake.pciCalls.push_back(call);
}

void PlatformPciBios(PciBiosRegs* regs)
{
    switch (regs->ax) {
    case 0xB101:
        g_Fake.pciCalls.push_back({regs->ax, 0, 0, 0});
        if (!g_Fake.pciPresent) {
            regs->carry = 1;
            return;
        }
        regs->carry = g_Fake.carry;
        regs->dx = g_Fake.signature;
        regs->ax = (uint16_t)((g_Fake.status << 8) | 0x01);
        regs->bx = 0x0210;
        regs->cx = g_Fake.lastBus;
        return;
    case 0xB108: ConfigAccess(regs, false); return;
    case 0xB10B: ConfigAccess(regs, true); return;
    default: regs->ax = 0x8100; regs->carry = 1;
    }
}

uint16_t PlatformReadBdaWord(uint16_t offset)
{
    g_Fake.bdaOffsetsTouched.insert(offset);
    return g_Fake.bda[offset / 2];
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value)
{
    g_Fake.bdaOffsetsTouched.insert(offset);
    g_Fake.bda[offset / 2] = value;
}

uint8_t PlatformInByte(uint16_t) { return 0xFF; }
void PlatformOutByte(uint16_t, uint8_t) {}
