// Fuzz target: the pure parts of the DOS runtime and the console, each against
// an oracle. The first byte picks the part:
//   command-tail splitting  against a plain split of the same bytes
//   the formatter           against the C library's vsnprintf
//   the base file scanner   against the C library's fscanf("%04x ")
#include <stdarg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/command_tail.h"
#include "textio/format.h"
#include "textio/hex_scan.h"
#include "tests/unit/format_pair.h"

namespace {

[[noreturn]] void Mismatch(const char* part, const std::string& ours, const std::string& oracle)
{
    std::fprintf(stderr, "%s differs\n  ours:   [%s]\n  oracle: [%s]\n", part, ours.c_str(),
                 oracle.c_str());
    std::abort();
}

// ---- command tail ----------------------------------------------------------------

// Words as DOS hands the tail over: at most kMaxTailLength bytes, up to the
// first carriage return, split at blanks and tabs; each read as a C string.
std::vector<std::string> PlainSplit(const std::string& tail, size_t max_words)
{
    const std::string line = tail.substr(0, std::min<size_t>(tail.find('\r'), kMaxTailLength));
    std::vector<std::string> words;
    size_t i = 0;
    while (words.size() < max_words) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        words.push_back(line.substr(i, end - i).c_str());
        i = end + 1;
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += "<" + w + ">";
    return s;
}

void CommandTail(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const size_t max_words = data[0] % 24;
    const std::string tail(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Exactly the room the splitter may use: the bytes and one more.
    std::vector<char> buffer(tail.begin(), tail.end());
    buffer.push_back('\0');
    std::vector<char*> pointers(max_words + 1, nullptr);
    const int n = SplitCommandTail(buffer.data(), static_cast<unsigned>(tail.size()),
                                   pointers.data(), static_cast<int>(max_words));
    std::vector<std::string> ours;
    for (int i = 0; i < n; ++i) {
        if (pointers[i] < buffer.data() || pointers[i] >= buffer.data() + buffer.size())
            std::abort();
        ours.push_back(pointers[i]);
    }
    const std::vector<std::string> oracle = PlainSplit(tail, max_words);
    if (ours != oracle)
        Mismatch("command tail", Joined(ours), Joined(oracle));
}

// ---- formatter ------------------------------------------------------------------------

// One conversion with literal text around it, from the bytes at `p`:
// flags, width, conversion, the argument, and a text byte.
struct Bytes {
    const uint8_t* p;
    size_t left;
    uint8_t Next()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    uint32_t Value()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Next();
        return v;
    }
};

// A literal byte of the format: anything but the conversion's '%' and NUL.
char LiteralByte(uint8_t b)
{
    return b == '%' || b == 0 ? 'A' : static_cast<char>(b);
}

void OneConversion(Bytes& in)
{
    const uint8_t shape = in.Next();
    const char conversions[] = {'d', 'u', 'x', 'X', 'c', 's', '%'};
    const char conversion = conversions[(shape >> 4) % sizeof conversions];
    std::string directive = "%";
    if (conversion != '%') {
        if (shape & 0x01)
            directive += '-';
        if (shape & 0x02)
            directive += '0';
        const uint8_t width = in.Next() % 100;
        if (shape & 0x04)
            directive += std::to_string(width);
        if ((shape & 0x08) && conversion != 'c' && conversion != 's')
            directive += 'l';
    }
    directive += conversion;
    const std::string format =
        std::string(1, LiteralByte(in.Next())) + directive + LiteralByte(in.Next());
    const uint32_t value = in.Value();
    const bool is_long = directive.find('l') != std::string::npos;
    const char* f = format.c_str();
    format_pair::Outputs out;
    switch (conversion) {
    case 'd':
        if (is_long)
            out = format_pair::Both(f, static_cast<long>(static_cast<int32_t>(value)));
        else
            out = format_pair::Both(f, static_cast<int>(static_cast<int16_t>(value)));
        break;
    case 'u':
    case 'x':
    case 'X':
        if (is_long)
            out = format_pair::Both(f, static_cast<unsigned long>(value));
        else
            out = format_pair::Both(f, static_cast<unsigned>(static_cast<uint16_t>(value)));
        break;
    case 'c': out = format_pair::Both(f, static_cast<int>(static_cast<uint8_t>(value))); break;
    case 's': {
        // A string of up to 15 bytes, no NUL inside.
        std::string text;
        for (uint32_t i = 0; i < (value & 0x0F); ++i)
            text += LiteralByte(in.Next());
        out = format_pair::Both(f, text.c_str());
        break;
    }
    default: out = format_pair::Both(f);
    }
    if (out.ours != out.reference)
        Mismatch(("formatter " + format).c_str(), out.ours, out.reference);
}

void Formatter(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    while (in.left > 0)
        OneConversion(in);
}

// ---- base file scanner ----------------------------------------------------------------

constexpr size_t kMaxNumbers = 200;

struct StringSource {
    const std::string* text;
    size_t position;
};

int NextByte(void* context)
{
    StringSource* s = static_cast<StringSource*>(context);
    if (s->position >= s->text->size())
        return -1;
    return static_cast<unsigned char>((*s->text)[s->position++]);
}

std::string Numbers(const std::vector<uint16_t>& values)
{
    std::string s;
    for (uint16_t v : values)
        s += std::to_string(v) + " ";
    return s;
}

void Scanner(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint16_t> ours;
    StringSource source{&text, 0};
    HexScanner scanner;
    HexScanStart(&scanner, NextByte, &source);
    uint16_t value = 0;
    while (ours.size() < kMaxNumbers && HexScanNumber(&scanner, &value) == 1)
        ours.push_back(value);

    std::vector<uint16_t> oracle;
    if (!text.empty()) {
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        if (!f)
            std::abort();
        unsigned v = 0;
        while (oracle.size() < kMaxNumbers && std::fscanf(f, "%04x ", &v) == 1)
            oracle.push_back(static_cast<uint16_t>(v));
        std::fclose(f);
    }
    if (ours != oracle)
        Mismatch("base file scanner", Numbers(ours), Numbers(oracle));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: CommandTail(data + 1, size - 1); break;
    case 1: Formatter(data + 1, size - 1); break;
    default: Scanner(data + 1, size - 1); break;
    }
    return 0;
}
