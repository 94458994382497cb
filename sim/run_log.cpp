// The run log's record of PCI BIOS calls.
#include "sim/run_log.h"

#include "sim/sim.h"

namespace sim {

void LogPciBiosCall(RunLog* log, Machine& machine, const PciBiosRegs& before)
{
    if (before.ax != PCI_WRITE_CONFIG_BYTE)
        return;
    RunAccess a;
    a.what = RunAccess::What::kConfigWrite;
    a.where = before.bx;
    a.offset = before.di;
    a.value = static_cast<uint8_t>(before.cx);
    const PciFunction* f = machine.pci_bios ? machine.FindFunction(PciAddressBus(before.bx),
                                                                   static_cast<uint8_t>(before.bx))
                                            : nullptr;
    a.stored = f && before.di < PCI_CONFIG_SIZE ? f->config[before.di] : kNoFunction;
    log->accesses.push_back(a);
}

}  // namespace sim
