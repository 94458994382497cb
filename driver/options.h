// Command-line options: the run-wide flags, their parser and the usage text.
#ifndef TARVOKIN_DRIVER_OPTIONS_H
#define TARVOKIN_DRIVER_OPTIONS_H

#include <stdint.h>

struct PortSlotTables;

// RunOptions: each 0 or 1, written only while ParseOptions runs, read
// everywhere.
struct RunOptions {
    int16_t g_OptAdd;
    int16_t g_OptConfig;
    int16_t g_OptDelete;
    int16_t g_OptRemap;
    int16_t g_OptFile;  // -file sets g_OptRemap as well
    int16_t g_OptSilent;
    int16_t g_OptTest;
    int16_t g_OptUnused;
    int16_t g_OptVerbose;  // cleared again by g_OptSilent
};

extern RunOptions g_Options;

// Examines argv[1..argc-1] left to right, lower-casing each word in place
// (mode requests go into the LPT slots of tables), then checks the
// combination. Returns 1 when the run goes on; 0 after it
// printed the usage text for a help word, an invalid word or a failed
// check, when the run ends with status 0.
int16_t ParseOptions(PortSlotTables* tables, int16_t argc, char** argv);

// Prints message (may be null) and the usage text.
void PrintUsage(const char* message);

#endif
