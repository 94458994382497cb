// Hexadecimal text for the simulator's messages and files.
#ifndef TARVOKIN_SIM_HEX_H
#define TARVOKIN_SIM_HEX_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// "0x" and upper-case digits, at least `digits` of them (0: as many as needed).
inline std::string Hex(uint64_t value, int digits = 0)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

// The same without the prefix: "02F8".
inline std::string HexDigits(uint64_t value, int digits)
{
    return Hex(value, digits).substr(2);
}

}  // namespace sim

#endif
