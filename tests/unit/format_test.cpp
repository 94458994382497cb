// The core's formatter compiled for the host, compared with the C library's
// snprintf: every conversion the installer's sources use, at the edges of
// 16 and 32 bits and with random values, plus flag and text combinations.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>

#include <climits>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "textio/format.h"
#include "tests/unit/format_pair.h"

namespace {

using format_pair::Ours;
using format_pair::Reference;

// Conversion directives written in the installer's sources (the list
// of files comes from the build), e.g. "%04X", "%0lX", "%s".
std::set<std::string> CoreConversions()
{
    // Gathers the conversion directives from every path listed in the build's source list file.
    // Blank lines are skipped, and the set drops duplicates. If the list cannot be opened, getline
    // fails at once and the set stays empty, which the test's ASSERT_FALSE reports.
    std::set<std::string> found;
    std::ifstream list(TARVOKIN_CORE_SOURCE_LIST);
    std::string path;
    // Matches a double-quoted literal whose body is any run of characters other than quote and
    // backslash, or of backslash pairs. An escaped quote as in "a\"b" therefore does not end it
    // early. Group 1 is the body without the quotes.
    const std::regex literal(R"re("(([^"\\]|\\.)*)")re");
    // Flags, width, an optional precision and an optional length modifier, then one letter or %.
    // For example "%04X" has flag 0, width 4 and conversion X, and "%0lX" has flag 0 and length l.
    const std::regex conversion(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?(hh|h|ll|l|z|j|t)?[a-zA-Z%])");
    while (std::getline(list, path)) {
        if (path.empty()) {
            continue;
        }
        std::ifstream source(path);
        // EXPECT rather than ASSERT, so one unreadable path is reported and the remaining files
        // are still scanned.
        EXPECT_TRUE(source.good()) << path;
        std::stringstream text;
        text << source.rdbuf();
        std::string code = text.str();
        // The default-constructed end iterator is reused by the inner loop, since both loops run
        // over std::sregex_iterator.
        for (std::sregex_iterator l(code.begin(), code.end(), literal), end; l != end; ++l) {
            std::string body = (*l)[1];
            for (std::sregex_iterator c(body.begin(), body.end(), conversion); c != end; ++c) {
                found.insert(c->str());
            }
        }
    }
    return found;
}

const long long kEdgeValues[] = {
    0,       1,          7,       9,           10,           15,           16,           99,
    100,     255,        256,     0x3F8,       0x7FFF,       0x8000,       0xFFFF,       0x10000,
    0x12345, 0x7FFFFFFF, -1,      -2,          -9,           -10,          -0x8000,      -0x8001,
    -0xFFFF, -0x10000,   INT_MIN, INT_MIN + 1, 0xFFFFFFFFLL, 0x80000000LL, 0xDEADBEEFLL,
};

const char* const kStrings[] = {"", "a", "COM1", "Brenmark Semiconductor", "100% sure", "\t\r\n"};

// Compares one conversion with one value, also with text around it.
void ExpectSame(const std::string& directive, long long value, const char* text)
{
    // The argument type follows the last character and whether an l length appears. %c and a plain
    // %d take int, %ld takes long, and other l conversions take unsigned long. Every remaining
    // conversion takes unsigned.
    char conversion = directive.back();
    bool isLong = directive.find('l') != std::string::npos;
    // The directive alone, inside brackets, and twice between text. The doubled form uses two
    // arguments, so every call passes the value twice; with one directive the second is ignored by
    // both formatters.
    for (const std::string& format :
         {directive, "<" + directive + ">", "x" + directive + directive + "y"}) {
        const char* f = format.c_str();
        format_pair::Outputs out;
        if (conversion == 's') {
            out = format_pair::Both(f, text, text);
        } else if (conversion == 'c' || (conversion == 'd' && !isLong)) {
            // The cast truncates to the parameter type, so 0xFFFFFFFF becomes -1 for %d, and both
            // sides see that same int.
            int v = static_cast<int>(value);
            out = format_pair::Both(f, v, v);
        } else if (conversion == 'd') {
            long v = static_cast<long>(value);
            out = format_pair::Both(f, v, v);
        } else if (isLong) {
            unsigned long v = static_cast<unsigned long>(value);
            out = format_pair::Both(f, v, v);
        } else {
            // For a plain %X, 0x10000 prints 10000 and 0x12345 prints 12345 while the value fits
            // in 32-bit unsigned.
            unsigned v = static_cast<unsigned>(value);
            out = format_pair::Both(f, v, v);
        }
        // The first mismatch ends this call. The text part is printed only for %s, since the other
        // conversions pass nullptr.
        ASSERT_EQ(out.ours, out.reference)
            << "format \"" << format << "\" value " << value
            << (text != nullptr ? std::string(" text \"") + text + "\"" : "");
    }
}

void ExpectSameOverValues(const std::string& directive, std::mt19937_64& random)
{
    // "%%" takes no argument, so it is compared once, inside a fixed string.
    if (directive == "%%") {
        EXPECT_EQ(Ours("a%%b"), Reference("a%%b"));
        return;
    }
    if (directive.back() == 's') {
        for (const char* text : kStrings) {
            ExpectSame(directive, 0, text);
        }
        return;
    }
    if (directive.back() == 'c') {
        // Includes 0x7F and 0xB3, which lie outside printable ASCII, as well as the % and 0
        // characters that mean something in a format.
        for (int c : {int('A'), int('z'), int(' '), int('%'), int('0'), 0x7F, 0xB3}) {
            ExpectSame(directive, c, nullptr);
        }
        return;
    }
    for (long long value : kEdgeValues) {
        ExpectSame(directive, value, nullptr);
    }
    for (int i = 0; i < 2000; ++i) {
        // These bits only choose the shift, and a second draw gives the value. A shift of 60
        // leaves a value below 16 and a shift of 0 keeps all 64 bits, so small and large
        // magnitudes both occur.
        uint64_t bits = random();
        // Values of every magnitude, not only huge ones.
        int shift = static_cast<int>(bits % 64);
        ExpectSame(directive, static_cast<long long>(random() >> shift), nullptr);
    }
}

TEST(Formatter, MatchesSnprintfForEveryConversionInTheInstallerSources)
{
    std::set<std::string> specs = CoreConversions();
    ASSERT_FALSE(specs.empty()) << "no conversion found in " << TARVOKIN_CORE_SOURCE_LIST;
    // A fixed seed makes every failing value reproducible.
    std::mt19937_64 random(5);
    for (const std::string& directive : specs) {
        SCOPED_TRACE(directive);
        ExpectSameOverValues(directive, random);
    }
}

TEST(Formatter, MatchesSnprintfForFlagWidthAndLengthCombinations)
{
    std::mt19937_64 random(7);
    // Repeated zeros and both orders of 0 and - are included. In C, - overrides 0, so "%-05d" pads
    // with spaces on the right.
    for (const char* flags : {"", "0", "-", "-0", "0-", "00"}) {
        for (const char* width : {"", "1", "2", "3", "4", "5", "8", "12"}) {
            for (const char* length : {"", "l"}) {
                for (char conversion : {'d', 'u', 'x', 'X', 's', 'c'}) {
                    // An l on %s or %c would mean wide strings or characters, so those are
                    // skipped.
                    if (*length != '\0' && (conversion == 's' || conversion == 'c')) {
                        continue;
                    }
                    std::string directive = std::string("%") + flags + width + length + conversion;
                    SCOPED_TRACE(directive);
                    ExpectSameOverValues(directive, random);
                }
            }
        }
    }
}

TEST(Formatter, PrintsTextAndLineEndsUnchanged)
{
    const char* const formats[] = {
        "",
        "plain text",
        "Usage : Tarvokin [<options>]\r\n",
        "\nError reading vlconfig.cfg file. -f option ignored\n\n",
        "50%% done %%",
    };
    for (const char* format : formats) {
        EXPECT_EQ(Ours(format), Reference(format)) << format;
    }
}

TEST(Formatter, MatchesSnprintfForLinesWithSeveralConversions)
{
    EXPECT_EQ(Ours("\nFound %s pci device %04X", "Brenmark Semiconductor", 0x5102u),
              Reference("\nFound %s pci device %04X", "Brenmark Semiconductor", 0x5102u));
    EXPECT_EQ(Ours(" (%04X%04X) Rev%02X", 0x3002u, 0x6A5Cu, 0x1u),
              Reference(" (%04X%04X) Rev%02X", 0x3002u, 0x6A5Cu, 0x1u));
    EXPECT_EQ(Ours(" on Bus%02X Slot%02X", 0u, 31u), Reference(" on Bus%02X Slot%02X", 0u, 31u));
    EXPECT_EQ(Ours("%s: %d %u %x %c %0lX|", "mix", -5, 5u, 255u, 'q', 0xE001UL),
              Reference("%s: %d %u %x %c %0lX|", "mix", -5, 5u, 255u, 'q', 0xE001UL));
}

TEST(Formatter, PassesPercentSignsInsideStringArgumentsThrough)
{
    // The argument's % sequences must come out literally and not be read as directives, so the
    // result is compared with the fixed text.
    EXPECT_EQ(Ours("%s", "100%d %s %%"), "100%d %s %%");
}

}  // namespace
