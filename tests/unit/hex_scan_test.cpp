// The base file scanner compiled for the host, compared with the C
// library's fscanf(stream, "%04x ") over hand-made and random files: the
// numbers read one after the other until a read fails.
#include <gtest/gtest.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "textio/hex_scan.h"

namespace {

// Reads until the first failure (at most `limit` numbers).
std::vector<uint16_t> ReadWithFscanf(const std::string& content, size_t limit = 200)
{
    // The content goes through a temporary stream, so fscanf reads exactly the bytes the scanner
    // gets. "%04x" reads at most four characters, and the trailing space skips any whitespace,
    // including none. The loop ends at the first result other than 1.
    FILE* file = tmpfile();
    fwrite(content.data(), 1, content.size(), file);
    rewind(file);
    std::vector<uint16_t> values;
    unsigned value = 0;
    while (values.size() < limit && fscanf(file, "%04x ", &value) == 1) {
        // Only the low 16 bits are kept. For example, "-1" read into unsigned gives 0xFFFFFFFF,
        // which is stored as 0xFFFF.
        values.push_back(static_cast<uint16_t>(value));
    }
    fclose(file);
    return values;
}

// Position is the index of the next byte. readsAfterEnd counts calls made once the text is used
// up.
struct StringSource {
    const std::string* text;
    size_t position;
    int readsAfterEnd;
};

int NextByte(void* context)
{
    StringSource* s = static_cast<StringSource*>(context);
    // At the end, every call returns -1 again and adds one to the count.
    if (s->position >= s->text->size()) {
        ++s->readsAfterEnd;
        return -1;
    }
    // The cast through unsigned char turns bytes 0x80..0xFF into 128..255, leaving -1 as the only
    // end mark.
    return static_cast<unsigned char>((*s->text)[s->position++]);
}

std::vector<uint16_t> ReadWithScanner(const std::string& content, size_t limit = 200)
{
    StringSource source = {&content, 0, 0};
    HexScanner scanner;
    HexScanStart(&scanner, NextByte, &source);
    std::vector<uint16_t> values;
    uint16_t value = 0;
    while (values.size() < limit && HexScanNumber(&scanner, &value) == 1) {
        values.push_back(value);
    }
    return values;
}

// Control bytes, bytes from 0x7F up, and the backslash become \xNN. The backslash is escaped too,
// so a printed \x41 cannot be confused with literal text.
std::string Printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            snprintf(buffer, sizeof(buffer), "\\x%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Writes 28 numbers from 0x100 in steps of 0x11, ending at 0x2CB, each followed by the separator.
// With "," only the first number is read, because the comma stops the next read.
std::string TwentyEight(const char* separator)
{
    std::string s;
    for (int i = 0; i < 28; ++i) {
        char buffer[8];
        snprintf(buffer, sizeof(buffer), "%X", 0x100 + i * 0x11);
        s += buffer;
        s += separator;
    }
    return s;
}

TEST(HexScanner, MatchesFscanfOnHandMadeFiles)
{
    const std::string files[] = {
        "",
        " ",
        "\r\n",
        "3F8",
        "3f8 2f8 3e8 2e8 378 278 3bc\n",
        "3F8\r\n2F8\r\n3E8\r\n",
        "3F8\t\t2F8\t\n",
        "  \t 3F8",
        "03F8 0DEF 0def DEF def 0",
        "03F80 12345678 FFFFF 100000",
        "1,2,3",
        "1 ,2",
        "1, 2",
        ",1",
        "+3F8 -1 -0 +0 -FFF -FFFF -8000",
        "- 1",
        "+",
        "-",
        "+-1",
        "--1",
        "0x",
        "0x3F8 0X3f8 0x 1",
        "0x12345",
        "-0x1 -0x12 +0xF",
        "0xg",
        "x12",
        "00x1",
        "0000x",
        "0 0 0 0 0 0 0",
        "g12",
        "12g 34",
        "1\v2\f3",
        std::string("1 2\0 3", 6),
        "1 2\x1A 3",
        "1\xA0 2",
        "1 2 \xFF",
        TwentyEight(" "),
        TwentyEight("\r\n"),
        TwentyEight("\n") + "DEAD BEEF ,",
        TwentyEight(","),
    };
    for (const std::string& content : files) {
        EXPECT_EQ(ReadWithScanner(content), ReadWithFscanf(content))
            << '"' << Printable(content) << '"';
    }
}

TEST(HexScanner, ReadsLongDigitRunsFourCharactersAtATime)
{
    // "03F80" is split after four characters into 03F8 and 0. "0x12345" spends its width on
    // "0x12", then reads 345.
    EXPECT_EQ(ReadWithScanner("03F80"), (std::vector<uint16_t>{0x03F8, 0x0}));
    EXPECT_EQ(ReadWithScanner("0x12345"), (std::vector<uint16_t>{0x12, 0x345}));
    // The sign counts toward the four characters.
    EXPECT_EQ(ReadWithScanner("-FFFF -1"), (std::vector<uint16_t>{0xF001, 0x000F, 0xFFFF}));
    EXPECT_EQ(ReadWithScanner("0xg"), (std::vector<uint16_t>{0}));
}

TEST(HexScanner, StopsForGoodAtTheEndOfInput)
{
    // The first read also swallows the trailing space. Every later read meets the end of input and
    // returns 0.
    std::string content = "1 ";
    StringSource source = {&content, 0, 0};
    HexScanner scanner;
    HexScanStart(&scanner, NextByte, &source);
    uint16_t value = 0xAAAA;
    EXPECT_EQ(HexScanNumber(&scanner, &value), 1);
    EXPECT_EQ(value, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HexScanNumber(&scanner, &value), 0);
        EXPECT_EQ(value, 1) << "a failed read leaves the value alone";
    }
}

TEST(HexScanner, MatchesFscanfOnRandomFiles)
{
    // Characters that matter to the conversion, weighted toward digits.
    const std::string alphabet =
        "0123456789abcdefABCDEF0000ffFF    \t\t\r\n\n\r\nxX+-,;gG\v\f\x1A\xA0\xFF";
    std::mt19937 random(1234);
    // Runs 5000 files of 0 to 47 bytes with a fixed seed. ASSERT stops at the first differing
    // file.
    for (int i = 0; i < 5000; ++i) {
        std::string content;
        int length = static_cast<int>(random() % 48);
        for (int k = 0; k < length; ++k) {
            content += alphabet[random() % alphabet.size()];
        }
        ASSERT_EQ(ReadWithScanner(content), ReadWithFscanf(content))
            << '"' << Printable(content) << '"';
    }
}

}  // namespace
