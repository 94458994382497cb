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

#include "sim/sim.h"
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
        sim::SimSetBaseFile("");
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Every number the file yields, and whether reading stopped on a
    // failed conversion (as opposed to end of file). The file is written
    // as `name`; the installer opens it as vlconfig.cfg.
    std::vector<uint16_t> ReadAll(const std::string& text, const std::string& name = "vlconfig.cfg")
    {
        std::ofstream(name) << text;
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

// DOS names ignore case: the installer's vlconfig.cfg is found whatever the
// case of the name on the host.
TEST_F(BaseFile, FoundWhateverItsCase)
{
    using V = std::vector<uint16_t>;
    for (const char* name : {"VLCONFIG.CFG", "VlConfig.Cfg", "vlconfig.CFG"}) {
        EXPECT_EQ(ReadAll("2F8 3E8", name), (V{0x2F8, 0x3E8})) << name;
        fs::remove(name);
    }
}

// Names that differ only in case, in byte order (upper case first), from the
// folder the path names; other names are not among them.
TEST_F(BaseFile, NamesThatDifferOnlyInCase)
{
    fs::create_directory("sub");
    for (const char* name :
         {"vlconfig.cfg", "VlConfig.cfg", "VLCONFIG.CFG", "vlconfig.cfg~", "xvlconfig.cfg"})
        std::ofstream(fs::path("sub") / name) << "2F8\n";
    EXPECT_EQ(
        sim::NamesButForCase("sub/vlconfig.cfg"),
        (std::vector<std::string>{"sub/VLCONFIG.CFG", "sub/VlConfig.cfg", "sub/vlconfig.cfg"}));
    EXPECT_EQ(sim::NamesButForCase("vlconfig.cfg"), std::vector<std::string>{});
    EXPECT_EQ(sim::SimBaseFile("vlconfig.cfg"), "vlconfig.cfg");  // none: the name itself
}

// With a file named for it (--base-file), the installer's open takes that
// file, whatever stands in the folder under the installer's name.
TEST_F(BaseFile, NamedFileStandsForTheInstallersName)
{
    std::ofstream("vlconfig.cfg") << "2F8\n";
    std::ofstream("office.cfg") << "3E8\n";
    sim::SimSetBaseFile("office.cfg");
    ASSERT_EQ(OpenBaseFile("vlconfig.cfg"), 1);
    uint16_t v = 0;
    EXPECT_EQ(ReadBaseNumber(&v), 1);
    EXPECT_EQ(v, 0x3E8);
}

}  // namespace
