// The custom base file as the core reads it on the simulated PC: by name
// from the current directory, one number per call with fscanf("%04x ")
// semantics.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textio/base_file.h"

namespace fs = std::filesystem;

namespace {

class BaseFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("tarvokin-sim-base-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        CloseBaseFile();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Every number the file yields, and whether reading stopped on a
    // failed conversion (as opposed to end of file).
    std::vector<uint16_t> ReadAll(const std::string& text)
    {
        std::ofstream("vlconfig.cfg") << text;
        EXPECT_EQ(OpenBaseFile("vlconfig.cfg"), 1);
        std::vector<uint16_t> numbers;
        uint16_t v = 0xAAAA;
        while (ReadBaseNumber(&v) == 1)
            numbers.push_back(v);
        EXPECT_EQ(ReadBaseNumber(&v), 0);
        CloseBaseFile();
        return numbers;
    }
    fs::path old_, dir_;
};

TEST_F(BaseFile, MissingFileDoesNotOpen)
{
    EXPECT_EQ(OpenBaseFile("vlconfig.cfg"), 0);
    uint16_t v = 7;
    EXPECT_EQ(ReadBaseNumber(&v), 0);
    EXPECT_EQ(v, 7);
}

// DOS opens no directory as a file: the installer reports an open error,
// not a read error.
TEST_F(BaseFile, DirectoryDoesNotOpen)
{
    fs::create_directory("vlconfig.cfg");
    EXPECT_EQ(OpenBaseFile("vlconfig.cfg"), 0);
}

// Only a regular file opens: a pipe (which would wait for a writer for
// ever) and a device do not, so the installer reports an open error.
TEST_F(BaseFile, PipeAndDeviceDoNotOpen)
{
    ASSERT_EQ(::mkfifo("vlconfig.cfg", 0600), 0);
    EXPECT_EQ(OpenBaseFile("vlconfig.cfg"), 0);
    fs::remove("vlconfig.cfg");
    fs::create_symlink("/dev/zero", "vlconfig.cfg");
    EXPECT_EQ(OpenBaseFile("vlconfig.cfg"), 0);
}

TEST_F(BaseFile, FourDigitHexFieldsSeparatedByWhitespace)
{
    using V = std::vector<uint16_t>;
    EXPECT_EQ(ReadAll("2F8 3e8\n\n  0DEF\t278\n"), (V{0x2F8, 0x3E8, 0x0DEF, 0x278}));
    EXPECT_EQ(ReadAll("12345"), (V{0x1234, 0x5}));  // width 4
}

TEST_F(BaseFile, StopsAtTextThatIsNotHex)
{
    using V = std::vector<uint16_t>;
    EXPECT_EQ(ReadAll("3F8 zz 2F8"), (V{0x3F8}));
    EXPECT_EQ(ReadAll(""), V{});
}

}  // namespace
