// pciutils hex dumps (lspci -x / -xxx / -xxxx output) read through libpci's
// dump access method, the same reader lspci -F uses. The text is checked
// first and handed to libpci from memory, ending in a newline.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <set>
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

// The longest line libpci's dump reader takes: it reads lines with fgets
// into a 256-byte buffer less one, so the line's characters (a CR
// included) and its newline fill at most 254 bytes.
constexpr size_t kMaxDumpLine = 253;
// Configuration space bytes a dump function may give (offsets 000..fff).
constexpr unsigned long long kDumpConfigBytes = 4096;

// Whether `line` starts with `pattern`, where '#' stands for a hexadecimal
// digit and every other character for itself, as libpci matches its lines.
bool Matches(const std::string& line, const char* pattern)
{
    size_t i = 0;
    for (; pattern[i]; ++i) {
        if (i >= line.size())
            return false;
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (pattern[i] == '#' ? !std::isxdigit(c) : line[i] != pattern[i])
            return false;
    }
    return true;
}

// A function line as libpci's dump reader takes it: "BB:DD.F ",
// "DDDD:BB:DD.F " or "DDDDD:BB:DD.F ", hexadecimal digits and a decimal
// function digit. Its device and function are as written, not yet checked
// for range.
bool FunctionLine(const std::string& line, unsigned* dev, unsigned* fn)
{
    unsigned domain, bus;
    if (Matches(line, "##:##.# "))
        return std::sscanf(line.c_str(), "%x:%x.%u", &bus, dev, fn) == 3;
    if (Matches(line, "####:##:##.# ") || Matches(line, "#####:##:##.# "))
        return std::sscanf(line.c_str(), "%x:%x:%x.%u", &domain, &bus, dev, fn) == 4;
    return false;
}

// A function line with a domain of six or more digits: libpci takes it for
// text and would give its rows to the function above it.
bool LongDomainLine(const std::string& line)
{
    size_t digits = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    return digits > 5 && Matches(line.substr(digits), ":##:##.# ");
}

// The address of a function line: its text up to the first blank.
std::string AddressOf(const std::string& line)
{
    return line.substr(0, line.find(' '));
}

// A row of a function's hex dump as libpci takes it: two to eight
// hexadecimal digits, a colon and a blank. Its offset as written.
bool RowLine(const std::string& line, unsigned long long* offset)
{
    size_t digits = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    if (digits < 2 || digits > 8 || !Matches(line.substr(digits), ": "))
        return false;
    *offset = std::stoull(line.substr(0, digits), nullptr, 16);
    return true;
}

// Checks a row's bytes as libpci stores them: two hexadecimal digits each,
// single blanks between them, none past offset fff.
void CheckRowBytes(const std::string& line, unsigned long long offset, int number)
{
    const std::string row = line.substr(0, line.find(':'));
    const size_t first = line.find(' ') + 1;
    auto digit = [&](size_t i) {
        return i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]));
    };
    size_t at = first;
    while (digit(at) && digit(at + 1) && (at + 2 == line.size() || line[at + 2] == ' ')) {
        if (offset >= kDumpConfigBytes && at == first)
            throw DumpError(number, "bad row offset '" + row + "' (configuration space 000..fff)");
        if (offset >= kDumpConfigBytes)
            throw DumpError(number, "row '" + row +
                                        "' runs past offset fff (configuration space 000..fff)");
        ++offset;
        at += 2;
        if (at < line.size())
            ++at;
    }
    if (at < line.size())
        throw DumpError(number,
                        "malformed row (two hexadecimal digits a byte, one blank between bytes)");
}

// Checks every line of the dump as libpci's dump reader walks it, so that
// each line it would refuse, misread or let write outside a configuration
// space is an error with its line: a line too long or holding a NUL byte,
// a function line naming a device above 0x1F or a function above 7 (read as
// another address) or a domain of six or more digits, a malformed row, a
// row past offset fff. `text` ends in a newline. Returns the number of
// function lines followed by at least one row: the functions the dump gives
// bytes of.
size_t CheckDumpLines(const std::string& text)
{
    std::istringstream in(text);
    int number = 0;
    bool in_function = false, has_rows = false;
    size_t with_rows = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.size() > kMaxDumpLine)
            throw DumpError(number, "line too long (a dump line holds at most " +
                                        std::to_string(kMaxDumpLine) + " characters)");
        if (line.find('\0') != std::string::npos)
            throw DumpError(number, "a NUL byte in the line");
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        unsigned dev, fn;
        unsigned long long offset;
        if (FunctionLine(line, &dev, &fn)) {
            if (dev > PCI_DEVICE_MASK || fn > PCI_FUNCTION_MASK)
                throw DumpError(number, "bad address '" + AddressOf(line) +
                                            "' (device 00..1f, function 0..7)");
            in_function = true;
            has_rows = false;
        } else if (LongDomainLine(line)) {
            throw DumpError(number, "bad address '" + AddressOf(line) +
                                        "' (a domain has at most 5 hexadecimal digits)");
        } else if (line.empty()) {
            in_function = false;
        } else if (in_function && RowLine(line, &offset)) {
            CheckRowBytes(line, offset, number);
            with_rows += !has_rows;
            has_rows = true;
        }
    }
    return with_rows;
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
    int domain, bus, dev, fn;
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
        RawFunction raw;
        raw.domain = d->domain;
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

bool LooksLikePciDump(const std::string& text)
{
    std::istringstream in(text);
    bool in_function = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        unsigned dev, fn;
        unsigned long long offset;
        if (FunctionLine(line, &dev, &fn))
            in_function = true;
        else if (line.empty())
            in_function = false;
        else if (in_function && RowLine(line, &offset))
            return true;
    }
    return false;
}

PciDump ParsePciDump(std::string text)
{
    // libpci refuses a last line without its newline.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    PciDump dump;
    dump.functions_with_rows = CheckDumpLines(text);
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
    std::vector<bool> seen(kPciAddresses);
    std::set<std::string> seen_elsewhere;
    for (auto it = raw.rbegin(); it != raw.rend(); ++it) {
        if (it->domain != 0) {
            char address[32];
            std::snprintf(address, sizeof address, "%04x:%02x:%02x.%d", it->domain, it->bus,
                          it->dev, it->fn);
            if (seen_elsewhere.insert(address).second)
                dump.left_out.push_back(address);
            continue;
        }
        PciFunction f;
        f.bus = static_cast<uint8_t>(it->bus);
        f.dev = static_cast<uint8_t>(it->dev);
        f.fn = static_cast<uint8_t>(it->fn);
        std::copy(std::begin(it->config), std::end(it->config), f.config.begin());
        const size_t key = f.Key();
        if (seen[key])
            continue;
        seen[key] = true;
        dump.functions.push_back(f);
    }
    return dump;
}

std::vector<PciFunction> ReadPciDump(const std::string& path)
{
    std::string text, problem;
    if (!ReadInputFile(path, &text, &problem))
        throw DumpError(0, problem);
    return ParsePciDump(std::move(text)).functions;
}

}  // namespace sim
