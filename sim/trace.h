// The --trace lines, read from the run log's records.
#ifndef TARVOKIN_SIM_TRACE_H
#define TARVOKIN_SIM_TRACE_H

#include <cstdio>

#include "sim/run_log.h"

namespace sim {

// The lines of one record: one per PCI BIOS call, BIOS data area access and
// I/O port access, and "io none" after a port access no device answered;
// none for a kEcr record.
void TraceAccess(FILE* sink, const RunAccess& access);

}  // namespace sim

#endif
