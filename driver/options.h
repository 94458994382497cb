// Command-line options: the run-wide flags, their parser and the usage text.
#ifndef TARVOKIN_DRIVER_OPTIONS_H
#define TARVOKIN_DRIVER_OPTIONS_H

#include <stdint.h>

// RunOptions: each 0 or 1, fixed once ParseOptions has returned.
extern int16_t g_OptAdd;
extern int16_t g_OptConfig;
extern int16_t g_OptDelete;
extern int16_t g_OptRemap;
extern int16_t g_OptFile;
extern int16_t g_OptSilent;
extern int16_t g_OptTest;
extern int16_t g_OptUnused;
extern int16_t g_OptVerbose;

// Examines argv[1..argc-1] left to right, lower-casing each word in place,
// then checks the combination. Returns 1 when the run goes on; 0 after it
// printed the usage text for a help word, an invalid word or a failed
// check, when the run ends with status 0.
int16_t ParseOptions(int16_t argc, char** argv);

// Prints message (may be null) and the usage text.
void PrintUsage(const char* message);

#endif
