// One installer run on a machine: argv built the DOS way, standard output
// flushed after it.
#include <cstdio>

#include "driver/driver.h"
#include "sim/sim.h"

namespace sim {

int RunInstaller(Machine& machine, const std::vector<std::string>& words)
{
    // The installer lower-cases its words in place: hand it writable copies.
    std::vector<std::vector<char>> storage;
    storage.reserve(words.size() + 1);
    auto keep = [&](const std::string& s) {
        storage.emplace_back(s.begin(), s.end());
        storage.back().push_back('\0');
    };
    keep("Tarvokin");
    for (const std::string& w : words)
        keep(w);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    Machine* previous = SimGetMachine();
    SimSetMachine(&machine);
    int status = TarvokinMain(static_cast<int16_t>(words.size() + 1), argv.data());
    std::fflush(stdout);
    SimSetMachine(previous);
    return status;
}

}  // namespace sim
