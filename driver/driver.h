// Program entry and the run-wide function counter.
#ifndef TARVOKIN_DRIVER_DRIVER_H
#define TARVOKIN_DRIVER_DRIVER_H

#include <stdint.h>

#define TARVOKIN_VERSION "1.0.0.3 dated 24-Feb-2011"

// Runs the installer once. argv[0] is the program name; the words after it
// are examined (and lower-cased in place). Returns the exit status once all
// output has been handed to the platform; the platform's entry ends the
// process with it.
int16_t TarvokinMain(int16_t argc, char** argv);

#endif
