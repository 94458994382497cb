// Output files (--state, --save): replaced whole through a temporary file,
// or left as they were when the write fails or the writer is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/output_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, so Names() can list exactly what a write left behind, hidden
// temporary files included, and TearDown can delete the whole folder at once.
class OutputFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel test processes and separate tests out of
        // each other's folders.
        dir_ = fs::temp_directory_path() /
               ("tarvokin-sim-output-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "kept.toml").string();
    }
    void TearDown() override
    {
        // Owner rwx is added back first because FolderWithoutWritePermission leaves the folder
        // read-and-search only, and remove_all could not delete its entries.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names in the folder, hidden temporary files included.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Only the permission bits (including setuid, setgid and sticky) are kept, so the file-type
    // bits do not spoil comparisons such as 0640.
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(OutputFile, ReplacesAFileKeepingItsPermissionBits)
{
    // The old text is longer than "new", so a write over the old bytes that kept the old length
    // would leave a visible tail.
    std::ofstream(path_) << "old text that is longer than the new";
    ::chmod(path_.c_str(), 0640);
    std::string problem;
    ASSERT_TRUE(sim::WriteOutputFile(path_, "new", &problem)) << problem;
    EXPECT_EQ(Read(path_), "new");
    EXPECT_EQ(Mode(path_), 0640u);
    // A single name means the temporary file was renamed over the target rather than left beside
    // it.
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.toml"});
}

TEST_F(OutputFile, NewFileGetsTheModeOfAPlainCreate)
{
    // With umask 027, a plain create with mode 0666 gives 0640, which is what the new file must
    // get. The umask is per process, so it is put back before any assertion can return early.
    const mode_t old_mask = ::umask(027);
    std::string problem;
    const bool written = sim::WriteOutputFile(path_, "new", &problem);
    ::umask(old_mask);
    ASSERT_TRUE(written) << problem;
    EXPECT_EQ(Mode(path_), 0640u);
    EXPECT_EQ(Read(path_), "new");
}

// A symbolic link stays a link: the file it points to is replaced.
TEST_F(OutputFile, FollowsASymbolicLink)
{
    std::ofstream(path_) << "old";
    // The link target is relative, so it resolves inside dir_.
    fs::create_symlink("kept.toml", dir_ / "link.toml");
    std::string problem;
    ASSERT_TRUE(sim::WriteOutputFile((dir_ / "link.toml").string(), "new", &problem)) << problem;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.toml"));
    EXPECT_EQ(Read(path_), "new");
}

// A write that fails part-way (here: past the file size limit, EFBIG)
// leaves the old file and no temporary file.
TEST_F(OutputFile, FailedWriteLeavesTheOldFile)
{
    std::ofstream(path_) << "old";
    // Fork so that the file size limit and the ignored signal affect only the child and not the
    // test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string problem;
        const bool written = sim::WriteOutputFile(path_, std::string(4096, 'x'), &problem);
        ::_exit(written ? 0 : problem == std::strerror(EFBIG) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Read(path_), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.toml"});
}

// A writer killed (SIGKILL) once the text is written but before the rename:
// the old file stands whole; the complete temporary file beside it is all
// that is left (no handler runs on SIGKILL to remove it).
TEST_F(OutputFile, WriterKilledBeforeTheRenameLeavesTheOldFile)
{
    std::ofstream(path_) << "old";
    // The child writes one byte to this pipe to tell the parent it has reached the callback.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string problem;
        // The callback runs at the point described above the test. It signals readiness and then
        // pauses forever, so SIGKILL always lands there.
        sim::WriteOutputFile(path_, "new", &problem, [&] {
            const char byte = 1;
            if (::write(ready[1], &byte, 1) == 1)
                for (;;)
                    ::pause();
        });
        ::_exit(1);
    }
    char byte;
    // Blocks until the child sits inside the callback, so the kill cannot come early.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(Read(path_), "old");
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 2u);
    // The leftover is "." plus the target name plus "." and six more characters, in the manner of
    // an mkstemp template. A leading '.' sorts before 'k', which is why it is names[0].
    EXPECT_EQ(names[0].rfind(".kept.toml.", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".kept.toml.XXXXXX").size());
    EXPECT_EQ(Read((dir_ / names[0]).string()), "new");
}

// Destinations that cannot be written: the reason, nothing created, the
// old file as it was.
TEST_F(OutputFile, ProblemsAreReportedWithTheirReason)
{
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string problem;
    };
    const Case cases[] = {
        {(dir_ / "folder").string(), "it is a directory, not a file"},
        {(dir_ / "pipe").string(), "it is a pipe, not a file"},
        {(dir_ / "missing" / "x.toml").string(), std::strerror(ENOENT)},
        {path_ + "/x.toml", std::strerror(ENOTDIR)},
        {"/dev/full", std::strerror(ENOSPC)},
        {"", "the path is empty"},
    };
    std::ofstream(path_) << "old";
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(sim::WriteOutputFile(c.path, "new", &problem)) << c.path;
        EXPECT_EQ(problem, c.problem) << c.path;
    }
    // No temporary file or new entry was left by any of the failed cases.
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "kept.toml", "pipe"}));
    EXPECT_EQ(Read(path_), "old");
    std::string problem;
    // A character device such as /dev/null is accepted, unlike the pipe above.
    EXPECT_TRUE(sim::WriteOutputFile("/dev/null", "new", &problem)) << problem;
}

TEST_F(OutputFile, FolderWithoutWritePermission)
{
    // Permission checks do not apply to root, so the folder's missing write bit would not stop the
    // write.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder";
    std::ofstream(path_) << "old";
    // Without write permission on the folder, the existing file can still be opened, but no
    // temporary file can be created beside it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    std::string problem;
    // OutputFileProblem gives the reason without writing anything.
    EXPECT_EQ(sim::OutputFileProblem(path_), std::strerror(EACCES));
    EXPECT_FALSE(sim::WriteOutputFile(path_, "new", &problem));
    EXPECT_EQ(Read(path_), "old");
}

// Hard links and paths through ".." name one file. A file that exists and one that does not are
// different, but two spellings of the same missing path count as the same file.
TEST_F(OutputFile, SameFileIsOneDeviceAndInode)
{
    std::ofstream(path_) << "old";
    fs::create_hard_link(path_, dir_ / "hard.toml");
    std::ofstream(dir_ / "other.toml") << "old";
    fs::create_directory(dir_ / "folder");
    const std::string d = dir_.string();
    EXPECT_TRUE(sim::SameFile(path_, d + "/hard.toml"));
    EXPECT_TRUE(sim::SameFile(path_, d + "/folder/../kept.toml"));
    EXPECT_FALSE(sim::SameFile(path_, d + "/other.toml"));
    EXPECT_FALSE(sim::SameFile(path_, d + "/new.toml"));
    EXPECT_TRUE(sim::SameFile(d + "/new.toml", d + "/./new.toml"));
}

}  // namespace
