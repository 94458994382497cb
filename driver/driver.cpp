#include "driver/driver.h"

#include "discovery/func_setup.h"
#include "discovery/scan.h"
#include "textio/console.h"
#include "driver/options.h"
#include "driver/run_state.h"
#include "hw/lpt_mode_program.h"
#include "pci/pci_bios.h"
#include "ports/report.h"
#include "ports/slots.h"

// The run in its order; returns the exit status. The usage text and a
// missing PCI BIOS end it early, with status 0.
static int16_t RunInstaller(int16_t argc, char** argv)
{
    Print("Varnel DOS installer version %s\r\n\n", TARVOKIN_VERSION);
    if (!ParseOptions(&g_Run.Slots, argc, argv))
        return 0;
    SnapshotBiosPorts(&g_Run.Slots);
    if (!PciBiosPresent()) {
        Print("PCI Services Not Available\n");
        return 0;
    }
    ScanPciBus(&g_Run.Func, &g_Run.Slots);
    if (g_Run.OptConfig)
        ProgramLptModes(&g_Run.Slots);
    if (!g_Run.OptTest || g_Run.OptAdd || g_Run.OptDelete)
        ReportPorts(&g_Run.Slots);
    return 0;
}

int16_t TarvokinMain(int16_t argc, char** argv)
{
    ClearRunState();
    int16_t status = RunInstaller(argc, argv);
    FlushConsole();
    return status;
}
