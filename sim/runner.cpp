// One installer run on a machine: argv built the DOS way, PlatformExit
// caught, standard output flushed.
#include <cstdio>

#include "driver/driver.h"
#include "sim/exit_hook.h"
#include "sim/sim.h"

namespace sim {

namespace {

// Kept out of the frame that calls setjmp so that nothing there changes
// between setjmp and the jump back.
int CallInstaller(int argc, char** argv) {
    std::jmp_buf jump;
    g_exit_jump = &jump;
    if (setjmp(jump) != 0) {
        g_exit_jump = nullptr;
        return g_exit_status;
    }
    int status = TarvokinMain(static_cast<int16_t>(argc), argv);
    g_exit_jump = nullptr;
    return status;
}

}  // namespace

int RunInstaller(Machine& machine, const std::vector<std::string>& words) {
    // The installer lower-cases its words in place: hand it writable copies.
    std::vector<std::vector<char>> storage;
    storage.reserve(words.size() + 1);
    auto keep = [&](const std::string& s) {
        storage.emplace_back(s.begin(), s.end());
        storage.back().push_back('\0');
    };
    keep("Tarvokin");
    for (const std::string& w : words) keep(w);
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    Machine* previous = SimGetMachine();
    SimSetMachine(&machine);
    int status = CallInstaller(static_cast<int>(words.size() + 1), argv.data());
    std::fflush(stdout);
    SimSetMachine(previous);
    return status;
}

}  // namespace sim
