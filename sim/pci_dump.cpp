// pciutils hex dumps (lspci -x / -xxx / -xxxx output) read through libpci's
// dump access method, the same reader lspci -F uses. The text is checked
// first and handed to libpci from memory, ending in a newline.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <pci/pci.h>
}

#include "sim/input_file.h"
#include "sim/sim.h"

namespace sim {

DumpError::DumpError(int line_, const std::string& message_)
    : std::runtime_error(line_ > 0 ? "line " + std::to_string(line_) + ": " + message_ : message_),
      line(line_), message(message_)
{
}

namespace {

// A function line as libpci's dump reader takes it: "BB:DD.F " or
// "DDDD:BB:DD.F ", hexadecimal bus and device, a decimal function digit.
// Its device and function are as written, not yet checked for range.
bool FunctionLine(const std::string& line, unsigned* dev, unsigned* fn)
{
    unsigned domain, bus;
    if (line.size() >= 8 && line[2] == ':' && line[5] == '.' && line[7] == ' ')
        return std::sscanf(line.c_str(), "%x:%x.%u", &bus, dev, fn) == 3;
    if (line.size() >= 13 && line[4] == ':' && line[7] == ':' && line[10] == '.' && line[12] == ' ')
        return std::sscanf(line.c_str(), "%x:%x:%x.%u", &domain, &bus, dev, fn) == 4;
    return false;
}

// A function line naming a device above 0x1F or a function above 7 would be
// read as another address: it is an error, with its line.
void CheckFunctionLines(const std::string& text)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        unsigned dev, fn;
        if (!FunctionLine(line, &dev, &fn))
            continue;
        if (dev > PCI_DEVICE_MASK || fn > PCI_FUNCTION_MASK)
            throw DumpError(number, "bad address '" + line.substr(0, line.find(' ')) +
                                        "' (device 00..1f, function 0..7)");
    }
}

// A row of a function's hex dump, "OFFSET: XX XX ...", as libpci reads it; its
// offset as written (any size), and the offset text.
bool RowLine(const std::string& line, unsigned long long* offset, std::string* text)
{
    int end = 0;
    if (std::sscanf(line.c_str(), "%llx:%n", offset, &end) != 1 || end == 0)
        return false;
    const size_t first = line.find_first_not_of(" \t");
    *text = line.substr(first, static_cast<size_t>(end) - 1 - first);
    return true;
}

// A row of a function at an offset that does not fit an int is an error,
// with its line: libpci takes the offset as an int, refuses one past the
// 4096 bytes of a configuration space, but writes one that turns negative
// outside its buffer.
void CheckRowOffsets(const std::string& text)
{
    constexpr unsigned long long kFirstNegativeAsInt = 0x80000000uLL;
    std::istringstream in(text);
    int number = 0;
    bool in_function = false;
    for (std::string line; std::getline(in, line);) {
        ++number;
        unsigned dev, fn;
        if (FunctionLine(line, &dev, &fn)) {
            in_function = true;
            continue;
        }
        unsigned long long offset;
        std::string offset_text;
        if (in_function && RowLine(line, &offset, &offset_text) && offset >= kFirstNegativeAsInt)
            throw DumpError(number,
                            "bad row offset '" + offset_text + "' (configuration space 000..fff)");
    }
}

// A file holding `text`, for libpci to read by name; -1 when none can be made.
int MemoryFile(const std::string& text)
{
    const int fd = ::memfd_create("tarvokin-dump", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return fd;
}

// libpci's error handler must not return; it jumps back here instead of
// ending the process. Only plain C frames lie between setjmp and longjmp.
std::jmp_buf g_pci_error_jump;
char g_pci_message[512];

void Record(const char* msg, va_list args)
{
    std::vsnprintf(g_pci_message, sizeof g_pci_message, msg, args);
}

// GNU form: clang takes it as part of the type libpci's handler pointer has.
__attribute__((noreturn)) void OnPciError(char* msg, ...)
{
    va_list args;
    va_start(args, msg);
    Record(msg, args);
    va_end(args);
    std::longjmp(g_pci_error_jump, 1);
}

// A warning means the dump is not what it claims to be: treated like an error.
void OnPciWarning(char* msg, ...)
{
    va_list args;
    va_start(args, msg);
    Record(msg, args);
    va_end(args);
    std::longjmp(g_pci_error_jump, 1);
}

void OnPciDebug(char*, ...) {}

struct RawFunction {
    int bus, dev, fn;
    uint8_t config[PCI_CONFIG_SIZE];
};

// Fills `out` from the dump; returns false with g_pci_message set on failure.
// Nothing with a destructor lives in this frame, so the jump skips none.
bool ReadDump(const char* path, std::vector<RawFunction>* out)
{
    pci_access* volatile access = pci_alloc();
    access->error = OnPciError;
    access->warning = OnPciWarning;
    access->debug = OnPciDebug;
    if (setjmp(g_pci_error_jump) != 0) {
        // The dump reader stopped half-way; what it built is still freed
        // (its open file is not).
        access->error = OnPciError;
        if (setjmp(g_pci_error_jump) == 0)
            pci_cleanup(access);
        return false;
    }
    access->method = PCI_ACCESS_DUMP;
    if (pci_set_param(access, const_cast<char*>("dump.name"), const_cast<char*>(path)) != 0) {
        std::snprintf(g_pci_message, sizeof g_pci_message, "libpci has no dump.name parameter");
        pci_cleanup(access);
        return false;
    }
    pci_init(access);
    pci_scan_bus(access);
    for (pci_dev* d = access->devices; d; d = d->next) {
        if (d->domain != 0)
            continue;
        RawFunction raw;
        raw.bus = d->bus;
        raw.dev = d->dev;
        raw.fn = d->func;
        for (int i = 0; i < PCI_CONFIG_SIZE; ++i)
            raw.config[i] = pci_read_byte(d, i);
        out->push_back(raw);
    }
    pci_cleanup(access);
    return true;
}

}  // namespace

std::vector<PciFunction> ReadPciDump(const std::string& path)
{
    std::string text, problem;
    if (!ReadInputFile(path, &text, &problem))
        throw DumpError(0, problem);
    CheckFunctionLines(text);
    CheckRowOffsets(text);
    // libpci refuses a last line without its newline.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    const int fd = MemoryFile(text);
    if (fd < 0)
        throw DumpError(0, "cannot hand the dump to libpci");
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    std::vector<RawFunction> raw;
    const bool read = ReadDump(name.c_str(), &raw);
    ::close(fd);
    if (!read)
        throw DumpError(0, g_pci_message);
    // libpci lists devices last-read first; keep the dump's own order, and
    // the first entry where one address appears twice.
    std::vector<PciFunction> ordered;
    std::vector<bool> seen(kPciAddresses);
    for (auto it = raw.rbegin(); it != raw.rend(); ++it) {
        PciFunction f;
        f.bus = static_cast<uint8_t>(it->bus);
        f.dev = static_cast<uint8_t>(it->dev);
        f.fn = static_cast<uint8_t>(it->fn);
        std::copy(std::begin(it->config), std::end(it->config), f.config.begin());
        const size_t key = f.Key();
        if (seen[key])
            continue;
        seen[key] = true;
        ordered.push_back(f);
    }
    return ordered;
}

}  // namespace sim
