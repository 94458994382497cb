// The machine's PCI BIOS (interrupt 0x1A, AH = 0xB1): the presence check and
// the configuration byte calls, answered from the machine model.
#ifndef TARVOKIN_SIM_PCI_BIOS_MODEL_H
#define TARVOKIN_SIM_PCI_BIOS_MODEL_H

#include "pci/pci_bios_call.h"
#include "sim/sim.h"

namespace sim {

// Answers one call in `regs` as the machine's BIOS would. On a
// machine without a PCI BIOS nothing answers: the carry comes back set and
// the other registers stay.
void PciBiosCall(Machine& machine, PciBiosRegs* regs);

}  // namespace sim

#endif
