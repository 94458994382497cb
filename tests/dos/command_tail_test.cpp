// The PSP command tail split into words: blanks and tabs separate them, the
// carriage return or the length byte ends the tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_tail.h"

namespace {

std::vector<std::string> Split(std::string tail, unsigned length, int maxWords = 64)
{
    tail.resize(200, 'Z');  // bytes beyond the tail must not be taken
    std::vector<char*> words(maxWords + 1, nullptr);
    int count = SplitCommandTail(&tail[0], length, words.data(), maxWords);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.emplace_back(words[i]);
    }
    return result;
}

using Words = std::vector<std::string>;

TEST(CommandTail, SplitsAtBlanksAndTabs)
{
    struct Case {
        const char* tail;
        unsigned length;
        Words words;
    };
    const Case cases[] = {
        {"\r", 0, {}},
        {"   \r", 3, {}},
        {"\t \t\r", 3, {}},
        {" -h\r", 3, {"-h"}},
        {"-h\r", 2, {"-h"}},
        {" -a -r\r", 6, {"-a", "-r"}},
        {" -a\t-r\r", 6, {"-a", "-r"}},
        {"  -a  \t  -r  \r", 13, {"-a", "-r"}},
        {" -C:LPT1=ECP,lpt2=spp ?\r", 23, {"-C:LPT1=ECP,lpt2=spp", "?"}},
        {" \"a b\"\r", 6, {"\"a", "b\""}},
        // A carriage return before the length's end ends the tail there.
        {" -a\r -r\r", 7, {"-a"}},
        // Without a carriage return the length byte ends it.
        {" -a -r -d", 6, {"-a", "-r"}},
        {" -add", 3, {"-a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.tail, c.length), c.words) << '"' << c.tail << "\" length " << c.length;
    }
}

TEST(CommandTail, TakesAtMost126Characters)
{
    std::string tail(" ");
    tail += std::string(123, 'a');  // 124 characters so far
    tail += " bcd\r";
    Words words = Split(tail, 200);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 123u);
    EXPECT_EQ(words[1], "b");
}

TEST(CommandTail, StoresNoMoreWordsThanAsked)
{
    EXPECT_EQ(Split(" a b c d\r", 8, 2), (Words{"a", "b"}));
}

}  // namespace
