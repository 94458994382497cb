// Fuzz target: machine file text and pciutils dump text. Either a machine
// comes back or a MachineError (tarvokin-sim's exit status 2 with its
// message); nothing else may escape and nothing may crash.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/private_folder.h"
#include "sim/dump_machine.h"
#include "sim/sim.h"

namespace {

// First byte even: the rest is a machine file; odd: a dump.
constexpr uint8_t kDumpBit = 0x01;
constexpr const char* kDumpName = "fuzz.lspci";

sim::Machine Load(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!(data[0] & kDumpBit)) {
        return sim::LoadMachineText(text, "fuzz.toml");
    }
    FILE* f = std::fopen(kDumpName, "wb");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return sim::MachineFromDump(kDumpName, {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A `dump` path in a machine file is taken from its folder: a private one.
    fuzz::EnterPrivateFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    try {
        sim::Machine m = Load(data, size);
        // A machine that loaded is one the simulator can report on.
        (void)sim::StateJson(m, 0);
    } catch (const sim::MachineError& e) {
        if (e.message.empty())
            std::abort();
    }
    return 0;
}
