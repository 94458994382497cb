// One installer run on a machine: its words handed over the DOS way, standard
// output flushed after it.
#include <cstdio>

#include "dos/command_tail.h"
#include "driver/driver.h"
#include "sim/sim.h"

namespace sim {

namespace {

// The command tail DOS would hand the installer for `words`: a blank before
// each word, as the shell copies it to the program segment prefix, with room
// for the splitter's terminating NUL.
std::vector<char> DosTail(const std::vector<std::string>& words)
{
    std::vector<char> tail;
    for (const std::string& w : words) {
        tail.push_back(' ');
        tail.insert(tail.end(), w.begin(), w.end());
    }
    tail.push_back('\0');
    return tail;
}

}  // namespace

int RunInstaller(Machine& machine, const std::vector<std::string>& words)
{
    // argv as TARVOKIN.COM builds it: the program name, then the words the
    // DOS runtime's own splitter finds in the tail (split at blanks and
    // tabs, empty words none). The installer lower-cases its words in place:
    // they live in the writable tail.
    char program[] = "Tarvokin";
    std::vector<char> tail = DosTail(words);
    std::vector<char*> argv(kMaxTailWords + 2);
    argv[0] = program;
    const int count = SplitCommandTail(tail.data(), static_cast<unsigned>(tail.size() - 1),
                                       argv.data() + 1, kMaxTailWords);
    argv[static_cast<size_t>(count) + 1] = nullptr;

    Machine* previous = SimGetMachine();
    SimSetMachine(&machine);
    int status = TarvokinMain(static_cast<int16_t>(count + 1), argv.data());
    std::fflush(stdout);
    SimSetMachine(previous);
    return status;
}

}  // namespace sim
