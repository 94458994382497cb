// Prints every key a machine file may hold, one a line: the docs test asks
// docs/machine-files.md for a row of each.
#include <cstdio>

#include "sim/machine_schema.h"

int main()
{
    for (const sim::MachineKey& k : sim::kMachineKeys)
        std::printf("%.*s\n", static_cast<int>(k.name.size()), k.name.data());
    for (const sim::UartFault& f : sim::kUartFaults)
        std::printf("%.*s\n", static_cast<int>(f.name.size()), f.name.data());
    return 0;
}
