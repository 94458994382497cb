// Where PlatformExit returns to while the runner has a run going.
#ifndef TARVOKIN_SIM_EXIT_HOOK_H
#define TARVOKIN_SIM_EXIT_HOOK_H

#include <csetjmp>

namespace sim {

// Set by the runner around TarvokinMain; PlatformExit stores the status in
// g_exit_status and jumps to it. nullptr: PlatformExit ends the process.
extern std::jmp_buf* g_exit_jump;
extern int g_exit_status;

}  // namespace sim

#endif
