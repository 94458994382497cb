// pciutils hex dumps (lspci -x / -xxx / -xxxx output) read through libpci's
// dump access method, the same reader lspci -F uses.
#include <algorithm>
#include <csetjmp>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

extern "C" {
#include <pci/pci.h>
}

#include "sim/sim.h"

namespace sim {

namespace {

// libpci's error handler must not return; it jumps back here instead of
// ending the process. Only plain C frames lie between setjmp and longjmp.
std::jmp_buf g_pci_error_jump;
char g_pci_message[512];

void Record(const char* msg, va_list args) {
    std::vsnprintf(g_pci_message, sizeof g_pci_message, msg, args);
}

// GNU form: clang takes it as part of the type libpci's handler pointer has.
__attribute__((noreturn)) void OnPciError(char* msg, ...) {
    va_list args;
    va_start(args, msg);
    Record(msg, args);
    va_end(args);
    std::longjmp(g_pci_error_jump, 1);
}

// A warning means the dump is not what it claims to be: treated like an error.
void OnPciWarning(char* msg, ...) {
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
bool ReadDump(const char* path, std::vector<RawFunction>* out) {
    pci_access* volatile access = pci_alloc();
    access->error = OnPciError;
    access->warning = OnPciWarning;
    access->debug = OnPciDebug;
    if (setjmp(g_pci_error_jump) != 0) {
        // The dump reader stopped half-way; what it built is still freed
        // (its open file is not).
        access->error = OnPciError;
        if (setjmp(g_pci_error_jump) == 0) pci_cleanup(access);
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
        if (d->domain != 0) continue;
        RawFunction raw;
        raw.bus = d->bus;
        raw.dev = d->dev;
        raw.fn = d->func;
        for (int i = 0; i < PCI_CONFIG_SIZE; ++i) raw.config[i] = pci_read_byte(d, i);
        out->push_back(raw);
    }
    pci_cleanup(access);
    return true;
}

}  // namespace

std::vector<PciFunction> ReadPciDump(const std::string& path) {
    std::vector<RawFunction> raw;
    if (!ReadDump(path.c_str(), &raw)) throw std::runtime_error(g_pci_message);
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
        if (seen[key]) continue;
        seen[key] = true;
        ordered.push_back(f);
    }
    return ordered;
}

}  // namespace sim
