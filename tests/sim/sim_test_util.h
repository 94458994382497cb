// Helpers shared by the simulator tests: machines from inline text, PCI BIOS
// calls in register form, and a machine bound to the platform functions.
#ifndef TARVOKIN_TESTS_SIM_SIM_TEST_UTIL_H
#define TARVOKIN_TESTS_SIM_SIM_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "sim/sim.h"

namespace simtest {

inline std::string Fixture(const std::string& name)
{
    return std::string(TARVOKIN_SIM_FIXTURES) + "/" + name;
}

// Machine text as if it were a file in the fixtures folder.
inline sim::Machine Load(const std::string& text)
{
    return sim::LoadMachineText(text, Fixture("inline.toml"));
}

inline uint16_t Bx(int bus, int dev, int fn)
{
    return static_cast<uint16_t>(bus << 8 | dev << 3 | fn);
}

struct ByteResult {
    uint8_t value;
    uint8_t ah;
    uint8_t carry;
};

inline ByteResult PciRead(int bus, int dev, int fn, uint16_t reg)
{
    PciBiosRegs r{};
    r.ax = 0xB108;
    r.bx = Bx(bus, dev, fn);
    r.di = reg;
    PlatformPciBios(&r);
    return {static_cast<uint8_t>(r.cx), static_cast<uint8_t>(r.ax >> 8), r.carry};
}

inline uint8_t PciWrite(int bus, int dev, int fn, uint16_t reg, uint8_t value)
{
    PciBiosRegs r{};
    r.ax = 0xB10B;
    r.bx = Bx(bus, dev, fn);
    r.di = reg;
    r.cx = value;
    PlatformPciBios(&r);
    return static_cast<uint8_t>(r.ax >> 8);
}

// Rewrites the low 16 bits of a BAR the way the installer does: two byte
// writes.
inline void WriteBar16(int bus, int dev, int fn, int bar, uint16_t value)
{
    PciWrite(bus, dev, fn, static_cast<uint16_t>(0x10 + 4 * bar), static_cast<uint8_t>(value));
    PciWrite(bus, dev, fn, static_cast<uint16_t>(0x11 + 4 * bar), static_cast<uint8_t>(value >> 8));
}

// A test whose machine the platform functions act on.
class BoundMachine : public ::testing::Test {
protected:
    void Bind(const std::string& text)
    {
        machine_ = Load(text);
        sim::SimSetMachine(&machine_);
    }
    void TearDown() override
    {
        sim::SimSetMachine(nullptr);
        sim::SimSetTrace(nullptr);
    }
    sim::Machine machine_;
};

}  // namespace simtest

#endif
