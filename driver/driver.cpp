#include "driver/driver.h"

#include "discovery/func_setup.h"
#include "discovery/scan.h"
#include "textio/console.h"
#include "driver/options.h"
#include "hw/lpt_mode_program.h"
#include "pci/pci_bios.h"
#include "ports/report.h"
#include "ports/slots.h"

int16_t g_FuncIndex;

// The run's card function at hand and its slot tables.
static FuncResources s_FuncResources;
static PortSlotTables s_PortSlots;

// The run in its order; returns the exit status. The usage text and a
// missing PCI BIOS end it early, with status 0.
static int16_t RunInstaller(int16_t argc, char** argv)
{
    Print("Varnel DOS installer version %s\r\n\n", TARVOKIN_VERSION);
    ClearFuncResources(&s_FuncResources);
    if (!ParseOptions(&s_PortSlots, argc, argv))
        return 0;
    SnapshotBiosPorts(&s_PortSlots);
    g_FuncIndex = 0;
    if (!PciBiosPresent()) {
        Print("PCI Services Not Available\n");
        return 0;
    }
    ScanPciBus(&s_FuncResources, &s_PortSlots);
    if (g_Options.g_OptConfig)
        ProgramLptModes(&s_PortSlots);
    if (!g_Options.g_OptTest || g_Options.g_OptAdd || g_Options.g_OptDelete)
        ReportPorts(&s_PortSlots);
    return 0;
}

void ClearRunTables()
{
    s_PortSlots = {};
}

int16_t TarvokinMain(int16_t argc, char** argv)
{
    int16_t status = RunInstaller(argc, argv);
    FlushConsole();
    return status;
}
