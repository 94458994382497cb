// Puts every run-wide table of the core back to its start-of-run value, so
// several unit tests can share one process.
#ifndef TARVOKIN_TESTS_CORE_STATE_H
#define TARVOKIN_TESTS_CORE_STATE_H

void ResetCoreState();

#endif
