// The PCI BIOS of the simulated PC.
#include "sim/pci_bios_model.h"

namespace sim {

namespace {

// What a careless BIOS leaves in the register bytes a call does not define.
constexpr uint8_t kJunkByte = 0xA5;

void PutHighByte(uint16_t* reg, uint8_t value)
{
    *reg = static_cast<uint16_t>((*reg & 0x00FF) | value << 8);
}
void PutLowByte(uint16_t* reg, uint8_t value)
{
    *reg = static_cast<uint16_t>((*reg & 0xFF00) | value);
}

// A whole subfunction failing: the BIOS answers that it has none.
bool FailsWhole(PciBiosRegs* r, bool fails)
{
    if (fails)
        PciSetResult(r, PCI_FUNC_NOT_SUPPORTED);
    return fails;
}

void PresenceCheck(Machine& m, PciBiosRegs* r)
{
    if (!m.pci_bios || !m.pci_bios->present) {
        r->carry = 1;
        return;
    }
    const PciBios& b = *m.pci_bios;
    r->ax = static_cast<uint16_t>(b.status << 8 | b.mechanism);
    r->bx = static_cast<uint16_t>(b.major << 8 | b.minor);
    r->cx = static_cast<uint16_t>((r->cx & 0xFF00) | b.last_bus);
    r->dx = b.signature;
    r->carry = b.carry ? 1 : 0;
    if (b.junk_registers)
        PutHighByte(&r->cx, kJunkByte);  // only CL is the last bus
}

// The function a configuration call addresses, and whether its register can
// be reached: AH = 0x87 beyond the configuration space or at a failing
// offset. An address without a function reads 0xFF and ignores writes.
PciFunction* Target(Machine& m, const PciBiosRegs* r, uint8_t* ah)
{
    PciFunction* f = m.FindFunction(PciAddressBus(r->bx), static_cast<uint8_t>(r->bx));
    const bool bad = r->di >= PCI_CONFIG_SIZE || (f && f->fail_offsets.test(r->di));
    *ah = bad ? PCI_BAD_REGISTER_NUMBER : PCI_SUCCESSFUL;
    return bad ? nullptr : f;
}

void ReadByte(Machine& m, PciBiosRegs* r)
{
    if (!m.pci_bios) {
        r->carry = 1;
        return;
    }
    if (FailsWhole(r, m.pci_bios->fail_read_byte))
        return;  // CL as the caller left it
    uint8_t ah;
    PciFunction* f = Target(m, r, &ah);
    PciSetResultByte(r, f ? f->config[r->di] : 0xFF);
    PciSetResult(r, ah);
    if (m.pci_bios->junk_registers) {  // the call defines only CL and AH
        PutHighByte(&r->cx, kJunkByte);
        PutLowByte(&r->ax, kJunkByte);
    }
}

void WriteByte(Machine& m, PciBiosRegs* r)
{
    if (!m.pci_bios) {
        r->carry = 1;
        return;
    }
    if (FailsWhole(r, m.pci_bios->fail_write_byte))
        return;
    uint8_t ah;
    PciFunction* f = Target(m, r, &ah);
    if (f)
        m.WriteConfig(*f, r->di, static_cast<uint8_t>(r->cx));
    PciSetResult(r, ah);
    if (m.pci_bios->junk_registers)
        PutLowByte(&r->ax, kJunkByte);  // only AH is defined
}

}  // namespace

void PciBiosCall(Machine& m, PciBiosRegs* regs)
{
    switch (regs->ax) {
    case PCI_BIOS_PRESENT: PresenceCheck(m, regs); return;
    case PCI_READ_CONFIG_BYTE: ReadByte(m, regs); return;
    case PCI_WRITE_CONFIG_BYTE: WriteByte(m, regs); return;
    default: break;
    }
    if (!m.pci_bios) {
        regs->carry = 1;
        return;
    }
    PciSetResult(regs, PCI_FUNC_NOT_SUPPORTED);
}

}  // namespace sim
