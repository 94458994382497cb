// Puts every run-wide table of the core back to its start-of-run value, so
// several unit tests can share one process; and the function resources and
// slot tables the tests hand to the core.
#ifndef TARVOKIN_TESTS_CORE_STATE_H
#define TARVOKIN_TESTS_CORE_STATE_H

#include "discovery/func_setup.h"
#include "ports/slots.h"

extern FuncResources g_Res;
extern PortSlotTables g_Slots;

void ResetCoreState();

#endif
