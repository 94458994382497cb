// Readings of the run log that need nothing else: the call counters.
#include "sim/run_log.h"

#include "pci/pci_bios_call.h"

namespace sim {

// A PCI BIOS call counts as a configuration write by AX as the installer set it, whether or not a
// BIOS answered.
bool RunAccess::IsConfigWrite() const
{
    return what == What::kPciBios && before.ax == PCI_WRITE_CONFIG_BYTE;
}

// PCI BIOS calls count by their AX before the call; calls of other subfunctions, BIOS data area
// records and kEcr records count nowhere.
Counters CountCalls(const RunLog& log)
{
    Counters c;
    for (const RunAccess& a : log.accesses) {
        switch (a.what) {
        case RunAccess::What::kPciBios:
            c.present += a.before.ax == PCI_BIOS_PRESENT;
            c.read_byte += a.before.ax == PCI_READ_CONFIG_BYTE;
            c.write_byte += a.before.ax == PCI_WRITE_CONFIG_BYTE;
            break;
        case RunAccess::What::kIn: ++c.io_reads; break;
        case RunAccess::What::kOut: ++c.io_writes; break;
        default: break;
        }
    }
    return c;
}

}  // namespace sim
