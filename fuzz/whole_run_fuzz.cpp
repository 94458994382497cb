// Fuzz target: the installer core on a machine, command line and custom base
// file decoded from the input, run in-process on the simulated PC; every run
// must keep the run invariants.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "discovery/card_table.h"
#include "driver/custom_base.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "hw/uart_regs.h"
#include "fuzz/whole_run_case.h"
#include "pci/pci_bios.h"
#include "ports/bda_layout.h"
#include "sim/card_layout.h"
#include "sim/run_invariants.h"

namespace {

constexpr const char* kBaseFileName = "vlconfig.cfg";

// With TARVOKIN_FUZZ_SKIP_PENDING set, the known finding the core does not
// handle yet is left out: BIOS LPT entries at a card's other I/O bases
// (fuzz/findings/); without the variable it is fuzzed too.
bool g_skip_pending = false;

// A BIOS LPT entry at a card function's I/O base that is no parallel port's
// (a serial port's, or one the layout leaves free): the claim of BIOS-listed
// bases takes the next base as its ECP block and the mode step reads and
// writes the ECR there (fuzz/findings/lpt-entry-at-serial-port).
constexpr int kSingleBarWindows = 8;

std::vector<uint16_t> IoBases(const sim::PciFunction& f)
{
    std::vector<uint16_t> bases;
    if ((f.config[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) != 0)
        return bases;
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        if (PciBarIsAcceptedIo(f.Bar(bar)))
            bases.push_back(IoBaseOf(f.Bar(bar)));
    if (bases.size() == 1)
        for (int i = 1; i < kSingleBarWindows; ++i)
            bases.push_back(static_cast<uint16_t>(bases.front() + UART_REGISTER_COUNT * i));
    return bases;
}

void ClearLptEntriesAtOtherCardBases(sim::Machine& m)
{
    for (const sim::PciFunction& f : m.functions) {
        if (!IsAcceptedCardFunction(f.Word(PCI_CFG_VENDOR_ID), f.Word(PCI_CFG_DEVICE_ID)))
            continue;
        std::vector<uint16_t> parallel;
        for (const sim::Port& p : sim::CardPorts(f, false))
            if (p.Kind() == sim::PortKind::kParallel)
                parallel.push_back(static_cast<uint16_t>(IoBaseOf(f.Bar(p.bar)) + p.offset));
        for (uint16_t base : IoBases(f)) {
            if (std::find(parallel.begin(), parallel.end(), base) != parallel.end())
                continue;
            for (int i = 0; i < BDA_LPT_WORDS; ++i)
                if (m.BdaWord(BdaLptOffset(static_cast<int16_t>(i))) == base)
                    m.SetBdaWord(BdaLptOffset(static_cast<int16_t>(i)), 0);
        }
    }
}

// The run-wide tables a DOS run starts with (zero), before every run.
void ResetCore()
{
    ClearRunTables();
    g_Options = {};
    g_FuncIndex = 0;
    g_PciBiosInfo = {};
    g_FuncIdentity = {};
    g_CustomBases = {};
}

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
    char dir[] = "/tmp/tarvokin-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    g_skip_pending = std::getenv("TARVOKIN_FUZZ_SKIP_PENDING") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WholeRunCase c = fuzz::DecodeWholeRun(data, size);
    if (g_skip_pending)
        ClearLptEntriesAtOtherCardBases(c.machine);
    PlaceBaseFile(c.base_file);
    ResetCore();
    const sim::Machine before = c.machine;
    sim::RunLog log;
    sim::SimSetRunLog(&log);
    const int status = sim::RunInstaller(c.machine, c.words) & 0xFF;
    sim::SimSetRunLog(nullptr);
    const std::vector<std::string> violations = sim::CheckRunInvariants(before, log, status);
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
