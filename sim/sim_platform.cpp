// platform.h on the simulated PC: console to stdout, the base file from the
// current directory, and the PCI BIOS, BIOS data area and I/O ports of the
// loaded machine, each access optionally traced to the trace sink.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "sim/sim.h"

namespace sim {

namespace {

Machine* g_machine = nullptr;
FILE* g_trace = nullptr;
FILE* g_base_file = nullptr;

// PCI BIOS function codes (AX) and return codes (AH).
constexpr uint16_t kPciBiosPresent = 0xB101;
constexpr uint16_t kReadConfigByte = 0xB108;
constexpr uint16_t kWriteConfigByte = 0xB10B;
constexpr uint8_t kSuccessful = 0x00;
constexpr uint8_t kFuncNotSupported = 0x81;
constexpr uint8_t kBadRegisterNumber = 0x87;

// With no machine set the platform behaves as an empty PC.
Machine& Current() {
    static Machine empty;
    return g_machine ? *g_machine : empty;
}

void SetAh(PciBiosRegs* r, uint8_t ah) {
    r->ax = static_cast<uint16_t>((r->ax & 0x00FF) | ah << 8);
}

std::string AddressOf(uint16_t bx) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x:%02x.%x", bx >> 8, (bx >> 3) & 0x1F, bx & 7);
    return buf;
}

void PresenceCheck(Machine& m, PciBiosRegs* r) {
    ++m.counters.present;
    if (!m.pci_bios || !m.pci_bios->present) {
        // No BIOS answers function 0xB101: AX stays, carry comes back set.
        r->carry = 1;
    } else {
        const PciBios& b = *m.pci_bios;
        r->ax = static_cast<uint16_t>(b.status << 8 | b.mechanism);
        r->bx = static_cast<uint16_t>(b.major << 8 | b.minor);
        r->cx = static_cast<uint16_t>((r->cx & 0xFF00) | b.last_bus);
        r->dx = b.signature;
        r->carry = b.carry ? 1 : 0;
    }
    if (g_trace)
        std::fprintf(g_trace, "pci B101 -> AX=%04X BX=%04X CX=%04X DX=%04X CF=%u\n", r->ax,
                     r->bx, r->cx, r->dx, r->carry);
}

void ReadByte(Machine& m, PciBiosRegs* r) {
    ++m.counters.read_byte;
    const uint16_t bx = r->bx, reg = r->di;
    if (!m.pci_bios) {
        r->carry = 1;
        if (g_trace)
            std::fprintf(g_trace, "pci read %s %02X -> not answered\n", AddressOf(bx).c_str(), reg);
        return;
    }
    PciFunction* f = m.FindFunction(static_cast<uint8_t>(bx >> 8), static_cast<uint8_t>(bx));
    uint8_t ah = kSuccessful;
    uint8_t value = 0xFF;
    if (reg > 0xFF || (f && f->fail_offsets.test(reg))) {
        ah = kBadRegisterNumber;
    } else if (f) {
        value = f->config[reg];
    }
    r->cx = static_cast<uint16_t>((r->cx & 0xFF00) | value);
    SetAh(r, ah);
    r->carry = ah != kSuccessful;
    if (g_trace)
        std::fprintf(g_trace, "pci read %s %02X -> %02X AH=%02X\n", AddressOf(bx).c_str(), reg,
                     value, ah);
}

void WriteByte(Machine& m, PciBiosRegs* r) {
    ++m.counters.write_byte;
    const uint16_t bx = r->bx, reg = r->di;
    const uint8_t value = static_cast<uint8_t>(r->cx);
    if (!m.pci_bios) {
        r->carry = 1;
        if (g_trace)
            std::fprintf(g_trace, "pci write %s %02X <- %02X not answered\n",
                         AddressOf(bx).c_str(), reg, value);
        return;
    }
    PciFunction* f = m.FindFunction(static_cast<uint8_t>(bx >> 8), static_cast<uint8_t>(bx));
    uint8_t ah = kSuccessful;
    if (reg > 0xFF || (f && f->fail_offsets.test(reg))) {
        ah = kBadRegisterNumber;
    } else if (f) {
        bool bar_byte = reg >= 0x10 && reg < 0x28;
        if (!(bar_byte && f->ignore_bar_writes)) f->config[reg] = value;
    }
    SetAh(r, ah);
    r->carry = ah != kSuccessful;
    if (g_trace)
        std::fprintf(g_trace, "pci write %s %02X <- %02X AH=%02X\n", AddressOf(bx).c_str(), reg,
                     value, ah);
}

}  // namespace

void SimSetMachine(Machine* machine) { g_machine = machine; }
Machine* SimGetMachine() { return g_machine; }
void SimSetTrace(FILE* sink) { g_trace = sink; }

}  // namespace sim

using sim::Current;
using sim::g_trace;

void PlatformWriteStdout(const char* bytes, uint16_t length) {
    std::fwrite(bytes, 1, length, stdout);
}

int PlatformOpenBaseFile(const char* name) {
    if (sim::g_base_file) std::fclose(sim::g_base_file);
    sim::g_base_file = std::fopen(name, "rb");
    return sim::g_base_file != nullptr;
}

uint16_t PlatformReadBaseFile(char* buffer, uint16_t length) {
    if (!sim::g_base_file) return 0;
    return static_cast<uint16_t>(std::fread(buffer, 1, length, sim::g_base_file));
}

void PlatformCloseBaseFile() {
    if (sim::g_base_file) std::fclose(sim::g_base_file);
    sim::g_base_file = nullptr;
}

void PlatformPciBios(PciBiosRegs* regs) {
    sim::Machine& m = Current();
    switch (regs->ax) {
        case sim::kPciBiosPresent: sim::PresenceCheck(m, regs); return;
        case sim::kReadConfigByte: sim::ReadByte(m, regs); return;
        case sim::kWriteConfigByte: sim::WriteByte(m, regs); return;
        default: break;
    }
    const uint16_t ax = regs->ax;
    if (!m.pci_bios) {
        regs->carry = 1;
        if (g_trace) std::fprintf(g_trace, "pci %04X -> not answered\n", ax);
        return;
    }
    sim::SetAh(regs, sim::kFuncNotSupported);
    regs->carry = 1;
    if (g_trace) std::fprintf(g_trace, "pci %04X -> AH=81 CF=1\n", ax);
}

uint16_t PlatformReadBdaWord(uint16_t offset) {
    uint16_t v = Current().BdaWord(offset);
    if (g_trace) std::fprintf(g_trace, "bda read 0x%02X -> 0x%04X\n", offset, v);
    return v;
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value) {
    Current().SetBdaWord(offset, value);
    if (g_trace) std::fprintf(g_trace, "bda write 0x%02X <- 0x%04X\n", offset, value);
}

uint8_t PlatformInByte(uint16_t port) {
    sim::Machine& m = Current();
    ++m.counters.io_reads;
    uint8_t v = m.In(port);
    if (g_trace) std::fprintf(g_trace, "io in 0x%04X -> 0x%02X\n", port, v);
    return v;
}

void PlatformOutByte(uint16_t port, uint8_t value) {
    sim::Machine& m = Current();
    ++m.counters.io_writes;
    m.Out(port, value);
    if (g_trace) std::fprintf(g_trace, "io out 0x%04X <- 0x%02X\n", port, value);
}
