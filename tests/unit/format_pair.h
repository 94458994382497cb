// The core's formatter and the C library's vsnprintf on the same format, as
// strings: the formatter's tests and its fuzz target compare the two.
#ifndef TARVOKIN_TESTS_UNIT_FORMAT_PAIR_H
#define TARVOKIN_TESTS_UNIT_FORMAT_PAIR_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "textio/format.h"

namespace format_pair {

inline void AppendChar(char c, void* context)
{
    static_cast<std::string*>(context)->push_back(c);
}

inline std::string Ours(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    FormatV(AppendChar, &out, format, args);
    va_end(args);
    return out;
}

// Every format compared is short: 512 bytes hold its longest output.
inline std::string Reference(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer, static_cast<size_t>(n));
}

// Both outputs for one format and its arguments.
struct Outputs {
    std::string ours;
    std::string reference;
};

template <typename... Args>
Outputs Both(const char* format, Args... args)
{
    return {Ours(format, args...), Reference(format, args...)};
}

}  // namespace format_pair

#endif
