// Parallel-port mode requests of the -c:/-config: words.
#ifndef TARVOKIN_DRIVER_LPT_MODES_H
#define TARVOKIN_DRIVER_LPT_MODES_H

#include <stdint.h>

struct PortSlotTables;

enum LptModeCode {
    LPT_MODE_SPP = 0,
    LPT_MODE_BPP = 1,
    LPT_MODE_PPF = 2,
    LPT_MODE_ECP = 3,
    LPT_MODE_EPP = 4,
    LPT_MODE_COUNT = 5,
};

// Parameter words of the mode codes, by code: "spp", "bpp", ...
extern const char* const g_LptModeWords[LPT_MODE_COUNT];
// Report names of the mode codes, by code: "SPP", "BPP", ... A code is also
// the ECR mode it is set with.
extern const char g_LptModeNames[LPT_MODE_COUNT][4];

// Parses one lower-cased word that begins with "-c:" or "-config:" and
// stores its requests in the LPT slots of tables. Returns 1 when the whole word is
// valid, 0 at the first error (requests before it stay stored).
int16_t ParseLptModes(PortSlotTables* tables, const char* word);

#endif
