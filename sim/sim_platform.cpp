// platform.h on the simulated PC: console to stdout, the base file from the
// current directory, and the PCI BIOS, BIOS data area and I/O ports of the
// loaded machine, each access optionally traced to the trace sink.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "sim/pci_bios_model.h"
#include "sim/run_log.h"
#include "sim/sim.h"
#include "sim/trace.h"

namespace sim {

namespace {

Machine* g_machine = nullptr;
FILE* g_trace = nullptr;
FILE* g_base_file = nullptr;
RunLog* g_log = nullptr;

void Log(RunAccess::What what, uint16_t where, uint8_t value)
{
    if (!g_log)
        return;
    RunAccess a;
    a.what = what;
    a.where = where;
    a.value = value;
    g_log->accesses.push_back(a);
}

// With no machine set the platform behaves as an empty PC.
Machine& Current()
{
    static Machine empty;
    return g_machine ? *g_machine : empty;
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
void SimSetRunLog(RunLog* log)
{
    g_log = log;
}
RunLog* SimGetRunLog()
{
    return g_log;
}

}  // namespace sim

using sim::Current;
using sim::g_log;
using sim::g_trace;
using What = sim::RunAccess::What;

void PlatformWriteStdout(const char* bytes, uint16_t length)
{
    std::fwrite(bytes, 1, length, stdout);
    if (g_log)
        g_log->output.append(bytes, length);
}

int PlatformOpenBaseFile(const char* name)
{
    if (sim::g_base_file)
        std::fclose(sim::g_base_file);
    sim::g_base_file = nullptr;
    // Only a regular file opens, as a file does on DOS: the host's fopen
    // would open a directory, and would wait for ever on a pipe with no
    // writer. The open does not wait (O_NONBLOCK); what it opened is then
    // judged by its descriptor, so the path cannot change in between.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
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
    const PciBiosRegs before = *regs;
    sim::PciBiosCall(m, regs);
    if (g_trace)
        sim::TracePciBios(g_trace, m, before, *regs);
    if (g_log)
        sim::LogPciBiosCall(g_log, m, before);
}

uint16_t PlatformReadBdaWord(uint16_t offset)
{
    uint16_t v = Current().BdaWord(offset);
    if (g_trace)
        sim::TraceBdaRead(g_trace, offset, v);
    sim::Log(What::kBdaRead, offset, static_cast<uint8_t>(v));
    return v;
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value)
{
    Current().WriteBdaWord(offset, value);
    if (g_trace)
        sim::TraceBdaWrite(g_trace, offset, value);
    sim::Log(What::kBdaWrite, offset, static_cast<uint8_t>(value));
}

uint8_t PlatformInByte(uint16_t port)
{
    sim::Machine& m = Current();
    ++m.counters.io_reads;
    uint8_t v = m.In(port);
    if (g_trace) {
        sim::TraceIn(g_trace, port, v);
        if (!m.Decodes(port))
            sim::TraceNoDevice(g_trace, port);
    }
    sim::Log(What::kIn, port, v);
    return v;
}

void PlatformOutByte(uint16_t port, uint8_t value)
{
    sim::Machine& m = Current();
    ++m.counters.io_writes;
    m.Out(port, value);
    if (g_trace) {
        sim::TraceOut(g_trace, port, value);
        if (!m.Decodes(port))
            sim::TraceNoDevice(g_trace, port);
    }
    sim::Log(What::kOut, port, value);
}
