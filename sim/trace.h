// The --trace lines of the platform functions.
#ifndef TARVOKIN_SIM_TRACE_H
#define TARVOKIN_SIM_TRACE_H

#include <cstdio>

#include "pci/pci_bios_call.h"
#include "sim/sim.h"

namespace sim {

// One line for a PCI BIOS call: `before` as the installer made it, `after`
// as the machine's BIOS answered it.
void TracePciBios(FILE* sink, const Machine& machine, const PciBiosRegs& before,
                  const PciBiosRegs& after);
void TraceBdaRead(FILE* sink, uint16_t offset, uint16_t value);
void TraceBdaWrite(FILE* sink, uint16_t offset, uint16_t value);
void TraceIn(FILE* sink, uint16_t port, uint8_t value);
void TraceOut(FILE* sink, uint16_t port, uint8_t value);
// After TraceIn or TraceOut: the access reached no device.
void TraceNoDevice(FILE* sink, uint16_t port);

}  // namespace sim

#endif
