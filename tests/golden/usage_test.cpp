// Command lines that end in the usage text: help words, invalid words and
// option combinations that do not fit together. Each is run through the
// simulator on the default machine and compared byte for byte with the
// expected text in usage/ (the banner, the message and the usage text).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct UsageCase {
    const char* words;     // installer words
    const char* expected;  // file in usage/
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the simulator in a folder without vlconfig.cfg; returns its output.
std::string RunSimulator(const std::string& words, int* status)
{
    std::string command = "cd " TARVOKIN_TEST_EMPTY_DIR " && " TARVOKIN_SIM " -- " + words;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    *status = WEXITSTATUS(pclose(pipe));
    return output;
}

const UsageCase kCases[] = {
    // Help words: the usage text with its "By default" line; later words unread.
    {"-h", "help.txt"},
    {"-help", "help.txt"},
    {"-?", "help.txt"},
    {"?", "help.txt"},
    {"-HELP", "help.txt"},
    {"-a -h -x", "help.txt"},
    {"-h -v", "help.txt"},
    {"-v -h", "help-verbose.txt"},
    // Invalid words: whole-word matches only.
    {"-ad", "invalid-option.txt"},
    {"-adds", "invalid-option.txt"},
    {"-c", "invalid-option.txt"},
    {"-config", "invalid-option.txt"},
    {"-conf:lpt=spp", "invalid-option.txt"},
    {"help", "invalid-option.txt"},
    {"-del", "invalid-option.txt"},
    {"-a1", "invalid-option.txt"},
    {"-x -h", "invalid-option.txt"},
    {"-v -x", "invalid-option-verbose.txt"},
    // Mode parameters.
    {"-c:lpt4=spp", "invalid-config.txt"},
    {"-CONFIG:LPT1=SPPX", "invalid-config.txt"},
    {"-c:lpt=spp -x", "invalid-option.txt"},
    // Combination checks, first failing one only.
    {"-d -a", "add-delete.txt"},
    {"-d -r -u", "remap-delete.txt"},
    {"-d -f", "remap-delete.txt"},
    {"-d -u", "unused-delete.txt"},
    {"-r", "remap-needs-add.txt"},
    {"-f", "remap-needs-add.txt"},
    {"-u", "unused-needs-remap.txt"},
    {"-a -u", "unused-needs-remap.txt"},
    {"-a -f -u", "file-open-error-then-unused.txt"},
    {"-t -s", "test-silent.txt"},
    {"-v -t -s", "test-silent-verbose.txt"},
    {"-T -S -V", "test-silent-verbose.txt"},
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, PrintsBannerMessageAndUsageThenExitsZero)
{
    const UsageCase& c = GetParam();
    int status;
    std::string output = RunSimulator(c.words, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, ReadFile(std::string(TARVOKIN_USAGE_DIR "/") + c.expected));
}

std::string CaseName(const ::testing::TestParamInfo<UsageCase>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.words; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
