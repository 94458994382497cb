// Fuzz target: the installer core on a machine, command line and custom base
// file decoded from the input, run in-process on the simulated PC; every run
// must keep the run invariants.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/custom_base.h"
#include "hw/uart_regs.h"
#include "fuzz/private_folder.h"
#include "fuzz/whole_run_case.h"
#include "ports/bda_layout.h"
#include "sim/card_layout.h"
#include "sim/run_invariants.h"

namespace {

constexpr const char* kBaseFileName = BASE_FILE_NAME;

void PlaceBaseFile(const std::optional<std::string>& content)
{
    if (!content) {
        std::remove(kBaseFileName);
        return;
    }
    FILE* f = std::fopen(kBaseFileName, "wb");
    if (!f)
        std::abort();
    std::fwrite(content->data(), 1, content->size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The base file is read from the current folder: a private one. The
    // installer's output is checked from the run log, not shown.
    fuzz::EnterPrivateFolder();
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WholeRunCase c = fuzz::DecodeWholeRun(data, size);
    PlaceBaseFile(c.base_file);
    const sim::Machine before = c.machine;
    const int status = sim::RunInstaller(c.machine, c.words) & 0xFF;
    const std::vector<std::string> violations =
        sim::CheckRunInvariants(before, c.machine.log, status);
    if (violations.empty())
        return 0;
    std::fprintf(stderr, "run invariant violated; words:");
    for (const std::string& w : c.words)
        std::fprintf(stderr, " [%s]", w.c_str());
    std::fprintf(stderr, "\n");
    for (const std::string& v : violations)
        std::fprintf(stderr, "  %s\n", v.c_str());
    std::abort();
}
