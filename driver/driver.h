// Program entry and the run-wide function counter.
#ifndef TARVOKIN_DRIVER_DRIVER_H
#define TARVOKIN_DRIVER_DRIVER_H

#include <stdint.h>

#define TARVOKIN_VERSION "1.0.0.3 dated 24-Feb-2011"

// Card functions set up so far in this run; the custom base row of the
// function being set up.
extern int16_t g_FuncIndex;

// Runs the installer once. argv[0] is the program name; the words after it
// are examined (and lower-cased in place). Returns the exit status once all
// output has been handed to the platform; the platform's entry ends the
// process with it.
int16_t TarvokinMain(int16_t argc, char** argv);

// Empties the run's slot tables as a new process finds them, for a host that
// runs the installer more than once in one process (the fuzz targets). The
// DOS program never calls it, so its link drops it.
void ClearRunTables();

#endif
