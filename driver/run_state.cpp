/*
 * Defines the single run state and resets it to all zero.
 */
#include "driver/run_state.h"

RunState g_Run;

void ClearRunState()
{
#ifndef TARVOKIN_STATE_ZEROED_AT_LOAD
    g_Run = RunState{};
#endif
}
