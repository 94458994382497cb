#include "driver/driver.h"

#include "discovery/func_setup.h"
#include "discovery/scan.h"
#include "driver/console.h"
#include "driver/options.h"
#include "hw/lpt_mode_program.h"
#include "pci/pci_bios.h"
#include "platform/platform.h"
#include "ports/report.h"
#include "ports/slots.h"

int16_t g_FuncIndex;

int16_t TarvokinMain(int16_t argc, char** argv)
{
    Print("Varnel DOS installer version %s\r\n\n", TARVOKIN_VERSION);
    ClearFuncResources();
    ParseOptions(argc, argv);
    SnapshotBiosPorts();
    g_FuncIndex = 0;
    if (!PciBiosPresent()) {
        Print("PCI Services Not Available\n");
        PlatformExit(0);
    }
    ScanPciBus();
    if (g_OptConfig)
        ProgramLptModes();
    if (!g_OptTest || g_OptAdd || g_OptDelete)
        ReportPorts();
    return 0;
}
