// The run's state: everything the installer writes while it runs, in one
// object of static storage. Each layer declares the type of its own part;
// this struct gathers them, so nothing of a run lives anywhere else.
//
// TarvokinMain clears it before anything else (ClearRunState), so a run
// starts from all zero whether the process is fresh (DOS) or has run the
// installer before (the simulator's tests, the fuzz targets). Every field's
// start value is therefore 0.
#ifndef TARVOKIN_DRIVER_RUN_STATE_H
#define TARVOKIN_DRIVER_RUN_STATE_H

#include <stdint.h>

#include "discovery/func_setup.h"
#include "driver/custom_base.h"
#include "pci/pci_bios.h"
#include "ports/slots.h"
#include "textio/base_file.h"
#include "textio/console.h"

struct RunState {
    // Command-line options, each 0 or 1, written only while ParseOptions
    // runs. -file sets OptRemap as well; OptSilent clears OptVerbose.
    int16_t OptAdd;
    int16_t OptConfig;
    int16_t OptDelete;
    int16_t OptRemap;
    int16_t OptFile;
    int16_t OptSilent;
    int16_t OptTest;
    int16_t OptUnused;
    int16_t OptVerbose;

    // The custom base file's rows (custom_base.h); read only while OptFile
    // is set, which holds only after the whole file was read.
    uint16_t UserComBarAddr[USER_BASE_ROWS][USER_COM_BASES];
    uint16_t UserLptBarAddr[USER_BASE_ROWS][USER_LPT_BASES];

    // The last bus number the PCI BIOS presence check gave.
    uint8_t PciLastBus;

    // The identity of the last function the scan examined.
    uint16_t VendorId;
    uint16_t DeviceId;
    uint16_t SubVendorId;
    uint16_t SubSystemId;
    uint8_t RevisionId;

    // Card functions set up so far; the custom base row of the function
    // being set up.
    int16_t FuncIndex;

    // The card function at hand, and the configuration image the scan reads
    // each function into.
    FuncResources Func;
    PciConfigImage ConfigImage;

    PortSlotTables Slots;

    ConsoleBuffer Console;
    BaseFileReader BaseFile;
};

extern RunState g_Run;

// Gives g_Run its start value, all zero. Where the program image's static
// storage starts zeroed and the installer runs once a process (the DOS
// program: its start-up code clears .bss), the build defines
// TARVOKIN_STATE_ZEROED_AT_LOAD and this costs nothing.
void ClearRunState();

#endif
