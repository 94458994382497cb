// Command-line options: the run-wide flags, their parser and the usage text.
#ifndef TARVOKIN_DRIVER_OPTIONS_H
#define TARVOKIN_DRIVER_OPTIONS_H

#include <stdint.h>

struct PortSlotTables;

// Examines argv[1..argc-1] left to right, setting the option flags of g_Run
// (run_state.h) and lower-casing each word in place
// (mode requests go into the LPT slots of tables), then checks the
// combination. Returns 1 when the run goes on; 0 after it
// printed the usage text for a help word, an invalid word or a failed
// check, when the run ends with status 0.
int16_t ParseOptions(PortSlotTables* tables, int16_t argc, char** argv);

// 1 when `word`, in lower case, is one of the option words ParseOptions
// takes (a -c: or -config: word whatever follows the colon).
int16_t IsOptionWord(const char* word);

// Prints message (may be null) and the usage text.
void PrintUsage(const char* message);

#endif
