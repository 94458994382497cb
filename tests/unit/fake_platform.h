// An in-memory machine for unit tests of the core: configuration space, BIOS
// data area and captured output.
#ifndef TARVOKIN_TESTS_FAKE_PLATFORM_H
#define TARVOKIN_TESTS_FAKE_PLATFORM_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pci/pci_bios_call.h"

struct FakePciCall {
    uint16_t ax;
    uint16_t bx;
    uint16_t di;
    uint8_t value;  // CL in (write) or out (read)
};

struct FakeMachine {
    // Presence check answer.
    bool pciPresent = true;
    bool carry = false;
    uint16_t signature = PCI_SIGNATURE_LOW;
    uint8_t status = 0;
    uint8_t lastBus = 0;
    // Configuration space by BX (bus << 8 | devfn); absent functions read 0xFF.
    std::map<uint16_t, std::vector<uint8_t>> config;
    std::set<std::pair<uint16_t, uint16_t>> failing;        // (BX, register): reads and writes
    std::set<std::pair<uint16_t, uint16_t>> failingWrites;  // writes only; reads succeed
    // Bits of a register that writes leave as they are: a BAR's size bits,
    // or 0xFF for a card that keeps the register.
    std::map<std::pair<uint16_t, uint16_t>, uint8_t> fixedBits;
    std::vector<FakePciCall> pciCalls;
    uint16_t bda[128] = {};
    std::set<uint16_t> bdaOffsetsTouched;
    std::string output;
    // The custom base file: opened when baseFileExists, read from baseFile.
    bool baseFileExists = false;
    std::string baseFile;
    size_t baseFileRead = 0;
};

extern FakeMachine g_Fake;

// Fresh machine and core state.
void ResetFake();

// Everything the core printed so far (its console flushed first).
const std::string& FakeOutput();

#endif
