// Fuzz target: machine file text and pciutils dump text. Either a machine
// comes back or a MachineError (tarvokin-sim's exit status 2 with its
// message); nothing else may escape and nothing may crash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/dump_machine.h"
#include "sim/sim.h"

namespace {

// First byte even: the rest is a machine file; odd: a dump.
constexpr uint8_t kDumpBit = 0x01;
constexpr const char* kDumpName = "fuzz.lspci";

// With TARVOKIN_FUZZ_SKIP_PENDING set, machine files are left out that hold
// a character the TOML library's whitespace test cannot classify (it reaches
// an unreachable point: fuzz/findings/toml-unreachable): U+00A1..U+0499,
// U+2C5E..U+3057 and U+FB26..U+FEFE, less U+3000.
bool g_skip_pending = false;

bool IsUnclassifiable(uint32_t c)
{
    return (c >= 0x00A1 && c <= 0x0499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
           (c >= 0xFB26 && c <= 0xFEFE);
}

// Decodes UTF-8 loosely (what a sequence would encode, valid or not).
bool HasUnclassifiable(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : lead & 0x1F;
        if (more == 0)
            continue;
        for (; more > 0 && i + 1 < text.size(); --more)
            c = c << 6 | (text[++i] & 0x3F);
        if (IsUnclassifiable(c))
            return true;
    }
    return false;
}

sim::Machine Load(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!(data[0] & kDumpBit)) {
        if (g_skip_pending && HasUnclassifiable(text))
            throw sim::MachineError("fuzz.toml", 0, "left out");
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
    char dir[] = "/tmp/tarvokin-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    g_skip_pending = std::getenv("TARVOKIN_FUZZ_SKIP_PENDING") != nullptr;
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
