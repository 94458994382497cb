// platform.h on the simulated PC: console to stdout, the base file from the
// current directory, and the PCI BIOS, BIOS data area and I/O ports of the
// loaded machine. Each access becomes one record in the machine's run log
// (none when no machine is set), and the trace lines are printed from it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "sim/input_file.h"
#include "sim/pci_bios_model.h"
#include "sim/printable_text.h"
#include "sim/run_log.h"
#include "sim/sim.h"
#include "sim/trace.h"

namespace sim {

namespace {

Machine* g_machine = nullptr;
FILE* g_trace = nullptr;
FILE* g_notes = nullptr;
FILE* g_base_file = nullptr;
std::string g_base_file_path;  // SimSetBaseFile's file; "" = look the name up
// With no machine set the platform behaves as an empty PC.
Machine& Current()
{
    static Machine empty;
    return g_machine ? *g_machine : empty;
}

// Keeps `a` in the machine's run log and traces it.
void Record(const RunAccess& a)
{
    if (g_machine)
        g_machine->log.accesses.push_back(a);
    if (g_trace)
        TraceAccess(g_trace, a);
}

RunAccess Access(RunAccess::What what, uint16_t where, uint16_t value)
{
    RunAccess a;
    a.what = what;
    a.where = where;
    a.value = value;
    return a;
}

}  // namespace

void SimSetMachine(Machine* machine)
{
    g_machine = machine;
}
Machine* SimGetMachine()
{
    return g_machine;
}
void SimSetTrace(FILE* sink)
{
    g_trace = sink;
}
void SimSetNotes(FILE* sink)
{
    g_notes = sink;
}
void SimSetBaseFile(const std::string& path)
{
    g_base_file_path = path;
}

namespace {

bool SameButForCase(const std::string& a, const std::string& b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<std::string> NamesButForCase(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    const std::string name = p.filename().string();
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameButForCase(it->path().filename().string(), name))
            names.push_back((p.parent_path() / it->path().filename()).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string SimBaseFile(const std::string& name, std::vector<std::string>* names)
{
    if (!g_base_file_path.empty())
        return g_base_file_path;
    std::vector<std::string> found = NamesButForCase(name);
    const std::string taken = found.empty() ? name : found.front();
    if (names)
        *names = std::move(found);
    return taken;
}

}  // namespace sim

using sim::Current;
using What = sim::RunAccess::What;

void PlatformWriteStdout(const char* bytes, uint16_t length)
{
    std::fwrite(bytes, 1, length, stdout);
    if (sim::g_machine)
        sim::g_machine->log.output.append(bytes, length);
}

int PlatformOpenBaseFile(const char* name)
{
    if (sim::g_base_file)
        std::fclose(sim::g_base_file);
    sim::g_base_file = nullptr;
    // DOS names ignore case: the file is found whatever its case, and where
    // several names differ only in case the notes say which one is read.
    std::vector<std::string> names;
    const std::string path = sim::SimBaseFile(name, &names);
    if (names.size() > 1 && sim::g_notes) {
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + sim::PrintableText(n);
        std::fprintf(sim::g_notes,
                     "tarvokin-sim: %s: names that differ only in case; the installer reads "
                     "%s, the first in byte order\n",
                     list.c_str(), sim::PrintableText(path).c_str());
    }
    // Only a regular file opens, as a file does on DOS: the host's fopen
    // would open a directory, and would wait for ever on a pipe with no
    // writer.
    std::string problem;
    const int fd = sim::OpenRegularFile(path, &problem);
    if (fd < 0)
        return 0;
    sim::g_base_file = ::fdopen(fd, "rb");
    if (!sim::g_base_file)
        ::close(fd);
    return sim::g_base_file != nullptr;
}

uint16_t PlatformReadBaseFile(char* buffer, uint16_t length)
{
    if (!sim::g_base_file)
        return 0;
    return static_cast<uint16_t>(std::fread(buffer, 1, length, sim::g_base_file));
}

void PlatformCloseBaseFile()
{
    if (sim::g_base_file)
        std::fclose(sim::g_base_file);
    sim::g_base_file = nullptr;
}

void PlatformPciBios(PciBiosRegs* regs)
{
    sim::Machine& m = Current();
    sim::RunAccess a;
    a.what = What::kPciBios;
    a.answered = m.pci_bios.has_value();
    a.before = *regs;
    // The function a configuration write addresses, and the BAR a BAR
    // byte's write may change.
    sim::PciFunction* f = nullptr;
    if (a.IsConfigWrite()) {
        f = m.FindFunction(PciAddressBus(regs->bx), static_cast<uint8_t>(regs->bx));
        if (f && regs->di >= PCI_CFG_BASE_ADDRESS_0 && regs->di < PCI_CFG_BASE_ADDRESS_END) {
            a.bar = static_cast<int8_t>((regs->di - PCI_CFG_BASE_ADDRESS_0) / PCI_BAR_SIZE);
            a.old_value = f->Bar(a.bar);
        }
    }
    sim::PciBiosCall(m, regs);
    a.after = *regs;
    if (a.bar >= 0)
        a.new_value = f->Bar(a.bar);
    if (f && a.answered && regs->di < PCI_CONFIG_SIZE)
        a.stored = f->config[regs->di];
    sim::Record(a);
}

uint16_t PlatformReadBdaWord(uint16_t offset)
{
    const uint16_t v = Current().BdaWord(offset);
    sim::Record(sim::Access(What::kBdaRead, offset, v));
    return v;
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value)
{
    sim::Machine& m = Current();
    sim::RunAccess a = sim::Access(What::kBdaWrite, offset, value);
    a.old_value = m.BdaWord(offset);
    m.WriteBdaWord(offset, value);
    a.new_value = m.BdaWord(offset);
    sim::Record(a);
}

uint8_t PlatformInByte(uint16_t port)
{
    sim::Machine& m = Current();
    const uint8_t v = m.In(port);
    sim::RunAccess a = sim::Access(What::kIn, port, v);
    a.answered = m.Decodes(port);
    sim::Record(a);
    return v;
}

void PlatformOutByte(uint16_t port, uint8_t value)
{
    sim::Machine& m = Current();
    sim::RunAccess a = sim::Access(What::kOut, port, value);
    a.answered = m.Decodes(port);
    // Before the write: the ECR records Out adds follow it.
    sim::Record(a);
    m.Out(port, value);
}
