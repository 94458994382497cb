// tarvokin-sim as a program: its own errors, where the installer's output
// goes, the trace, the state file, and a second run from a saved machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/driver.h"

namespace fs = std::filesystem;

namespace {

std::string Machines(const std::string& name)
{
    return std::string(TARVOKIN_MACHINES) + "/" + name;
}
std::string Fixture(const std::string& name)
{
    return std::string(TARVOKIN_SIM_FIXTURES) + "/" + name;
}

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

struct SimRun {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("tarvokin-sim-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs tarvokin-sim with `args` (already quoted) in the test's folder;
    // `before` is shell text in front of it there (as "cat pc.lspci | ").
    SimRun Sim(const std::string& args, const std::string& before = "")
    {
        std::string cmd = "cd " + Quote(dir_.string()) + " && " + before + Quote(TARVOKIN_SIM_EXE) +
                          " " + args + " >out.txt 2>err.txt";
        int raw = std::system(cmd.c_str());
        SimRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(dir_ / "out.txt");
        r.err = ReadText(dir_ / "err.txt");
        return r;
    }

    nlohmann::json State(const std::string& name)
    {
        return nlohmann::json::parse(ReadText(dir_ / name));
    }

    fs::path dir_;
};

TEST_F(Cli, InvalidMachineFileStopsBeforeTheInstaller)
{
    SimRun r = Sim("--machine " + Quote(Fixture("bad-machine.toml")) + " --state s.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Fixture("bad-machine.toml") + ":8: unknown key 'irq' in [[function]]\n");
    EXPECT_FALSE(fs::exists(dir_ / "s.json"));
}

TEST_F(Cli, MissingMachineOrDumpFile)
{
    SimRun r = Sim("--machine nowhere.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("nowhere.toml"), std::string::npos);

    std::ofstream(dir_ / "m.toml") << "[pci_bios]\n\ndump = \"gone.lspci\"\n";
    r = Sim("--machine m.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("m.toml:3: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("gone.lspci"), std::string::npos);
}

TEST_F(Cli, OwnUsageErrors)
{
    for (const char* args : {"--state -", "--bogus", "--machine"}) {
        SimRun r = Sim(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
}

TEST_F(Cli, DefaultMachineIsTheBundledOne)
{
    SimRun implicit = Sim("");
    SimRun explicit_ = Sim("--machine " + Quote(Machines("default.toml")));
    EXPECT_EQ(implicit.status, explicit_.status);
    EXPECT_EQ(implicit.out, explicit_.out);
    EXPECT_NE(implicit.out.find("\r\n"), std::string::npos);  // CR LF kept
    EXPECT_EQ(implicit.err, "");
}

TEST_F(Cli, TraceHasOneLinePerAccessMatchingTheCounts)
{
    SimRun r = Sim("--trace --state s.json -- -test");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex line(
        "pci B101 -> AX=[0-9A-F]{4} BX=[0-9A-F]{4} CX=[0-9A-F]{4} DX=[0-9A-F]{4} CF=[01]"
        "|pci read [0-9a-f]{2}:[0-9a-f]{2}\\.[0-7] [0-9A-F]{2} -> [0-9A-F]{2} AH=[0-9A-F]{2}"
        "|pci write [0-9a-f]{2}:[0-9a-f]{2}\\.[0-7] [0-9A-F]{2} <- [0-9A-F]{2} AH=[0-9A-F]{2}"
        "|bda read 0x[0-9A-F]{2} -> 0x[0-9A-F]{4}"
        "|bda write 0x[0-9A-F]{2} <- 0x[0-9A-F]{4}"
        "|io in 0x[0-9A-F]{4} -> 0x[0-9A-F]{2}"
        "|io out 0x[0-9A-F]{4} <- 0x[0-9A-F]{2}"
        "|io none 0x[0-9A-F]{4}");
    std::map<std::string, uint64_t> counts;
    std::istringstream err(r.err);
    std::string l;
    while (std::getline(err, l)) {
        ASSERT_TRUE(std::regex_match(l, line)) << l;
        counts[l.substr(0, l.find(' ', 4))]++;
    }
    nlohmann::json s = State("s.json");
    EXPECT_EQ(counts["pci B101"], s["pci_bios_calls"]["present"]);
    EXPECT_EQ(counts["pci read"], s["pci_bios_calls"]["read_byte"]);
    EXPECT_EQ(counts["pci write"], s["pci_bios_calls"]["write_byte"]);
    EXPECT_EQ(counts["io in"], s["io"]["reads"]);
    EXPECT_EQ(counts["io out"], s["io"]["writes"]);
    EXPECT_GT(counts["io in"], 0u);
    EXPECT_GT(counts["bda read"], 0u);
}

TEST_F(Cli, RunEndedThroughExitStillWritesState)
{
    SimRun r = Sim("--machine " + Quote(Machines("no-pci-bios.toml")) + " --state s.json");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("PCI Services Not Available\n"), std::string::npos);
    nlohmann::json s = State("s.json");
    EXPECT_EQ(s["exit_status"], 0);
    EXPECT_EQ(s["pci_bios_calls"]["present"], 1);
    EXPECT_EQ(s["pci_bios_calls"]["read_byte"], 0);
    EXPECT_EQ(s["bda"]["com"], nlohmann::json({0x3F8, 0x2F8, 0, 0}));
}

TEST_F(Cli, SecondRunStartsWhereTheFirstLeftOff)
{
    SimRun first = Sim("--machine " + Quote(Machines("multifunction.toml")) +
                       " --state a.json --save saved.toml -- -add -remap -c:lpt2=ecp");
    ASSERT_EQ(first.status, 0) << first.err;
    nlohmann::json a = State("a.json");
    SimRun second = Sim("--machine saved.toml --state b.json");
    ASSERT_EQ(second.status, 0) << second.err;
    nlohmann::json b = State("b.json");
    EXPECT_EQ(b["bda"], a["bda"]);
    EXPECT_EQ(b["functions"], a["functions"]);
    ASSERT_EQ(b["ecr"].size(), 1u);
    EXPECT_EQ(b["ecr"][0]["value"], a["ecr"][0]["value"]);
    EXPECT_EQ(b["ecr"][0]["writes"], nlohmann::json::array());
    // The first run changed something for the second to start from.
    EXPECT_NE(a["bda"]["com"][2], 0);
    EXPECT_EQ(a["ecr"][0]["writes"].size(), 2u);
}

// Inputs that are no machine file or dump, and command lines DOS could not
// hand over: one line saying so, exit 2, the installer not run.
TEST_F(Cli, InputsThatCannotBeReadSaySo)
{
    std::ofstream(dir_ / "dir-dump.toml") << "[pci_bios]\ndump = \"sub\"\n";
    fs::create_directories(dir_ / "sub");
    // Pipes without a writer: read, they would wait for ever.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    std::ofstream(dir_ / "pipe-dump.toml") << "[pci_bios]\ndump = \"pipe\"\n";
    std::ofstream(dir_ / "far-device.lspci")
        << "00:01.0 Ok\n00: 86 80 00 01\n00:20.0 Past the last device\n00: 5c 6a 02 51\n";
    std::ofstream(dir_ / "far-function.lspci") << "0000:00:09.8 Function 8\n00: 5c 6a 02 51\n";
    std::ofstream(dir_ / "far.toml") << "[pci_bios]\n\ndump = \"far-function.lspci\"\n";
    // A row past the configuration space, at an offset that turns negative
    // as a 32-bit int (a fuzz finding: libpci wrote outside its buffer).
    std::ofstream(dir_ / "far-row.lspci")
        << "00:00.0 Host bridge\n00: 86 80 37 12\nBBBBBB10: 00 00\n";
    // Dots inside strings and comments are no key parts.
    std::string deep_key = "a";
    for (int i = 0; i < 100000; ++i)
        deep_key += ".a";
    std::ofstream(dir_ / "deep.toml") << "description = \"a.b.c\"  # d.e.f\n\n"
                                      << deep_key << " = 1\n";
    // At the limits: inline tables nested as deep as the parser allows, each
    // under a key of 64 parts, parse (and the unknown key is the error).
    std::string key64 = "a";
    for (int i = 1; i < 64; ++i)
        key64 += ".a";
    std::ofstream nested(dir_ / "nested.toml");
    nested << "x = ";
    for (int i = 0; i < 250; ++i)
        nested << "{" << key64 << " = ";
    nested << "1" << std::string(250, '}') << "\n";
    nested.close();
    const std::string words126 = [] {
        std::string w;
        for (int i = 0; i < 42; ++i)
            w += " -v";  // 42 words of 2 characters: 126
        return w;
    }();
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--machine ''", "tarvokin-sim: --machine '': the path is empty"},
        {"--lspci ''", "tarvokin-sim: --lspci '': the path is empty"},
        {"--machine .", ".: cannot read the machine file: it is a directory, not a file"},
        {"--machine /dev/null",
         "/dev/null: cannot read the machine file: it is a device, not a file"},
        {"--lspci sub", "sub: cannot read the dump file: it is a directory, not a file"},
        {"--lspci /dev/null", "/dev/null: cannot read the dump file: it is a device, not a file"},
        {"--machine dir-dump.toml", "dir-dump.toml:2: dump file 'sub' ("},
        {"--machine pipe", "pipe: cannot read the machine file: it is a pipe, not a file"},
        {"--lspci pipe", "pipe: cannot read the dump file: it is a pipe, not a file"},
        {"--machine pipe-dump.toml",
         "pipe-dump.toml:2: dump file 'pipe' (pipe): it is a pipe, not a file"},
        // A file whose first read fails (EIO) is no empty machine.
        {"--machine /proc/self/mem",
         "/proc/self/mem: cannot read the machine file: Input/output error"},
        {"--lspci /proc/self/mem", "/proc/self/mem: Input/output error"},
        {"--lspci far-device.lspci",
         "far-device.lspci:3: bad address '00:20.0' (device 00..1f, function 0..7)"},
        {"--lspci far-function.lspci", "far-function.lspci:1: bad address '0000:00:09.8'"},
        {"--machine far.toml", "far.toml:3: dump file 'far-function.lspci' line 1: bad address"},
        {"--lspci far-row.lspci",
         "far-row.lspci:3: bad row offset 'BBBBBB10' (configuration space 000..fff)"},
        {"--machine deep.toml",
         "deep.toml:3: a dotted key of 100001 parts; a machine file nests keys at most 64 deep"},
        {"--" + words126 + " -v",
         "tarvokin-sim: the installer's words make a DOS command tail of 129 characters"},
        {"--machine nested.toml", "nested.toml:1: unknown key 'x' in the machine file"},
        {"-- " + std::string(126, 'x'), "a DOS command tail of 127 characters"},
    };
    for (const Case& c : cases) {
        SimRun r = Sim("--state s.json " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "s.json")) << c.args;
    }
    EXPECT_NE(Sim("--state s.json --" + words126).status, 2);  // 126 fits
    EXPECT_NE(Sim("-- " + std::string(125, 'x')).status, 2);
}

// The installer gets one command tail, as on DOS, split by the DOS
// runtime's own splitter: a word holding blanks or tabs is several words,
// an empty word is none.
TEST_F(Cli, WordsReachTheInstallerAsDosSplitsTheTail)
{
    struct Case {
        const char* dos_words;
        const char* given;
    };
    const Case cases[] = {
        {"-- -add -remap -v", "-- '-add -remap' -v"},
        {"-- -add -remap -v", "-- ' -add  ' '' \"$(printf '%s\\t%s' -remap -v)\""},
        {"-- -v", "-- '' -v ''"},
        {"", "-- ''"},
    };
    for (const Case& c : cases) {
        SimRun dos = Sim(std::string("--changes ") + c.dos_words);
        SimRun given = Sim(std::string("--changes ") + c.given);
        EXPECT_EQ(given.status, dos.status) << c.given;
        EXPECT_EQ(given.out, dos.out) << c.given;
        EXPECT_EQ(given.err, dos.err) << c.given;
    }
}

// --state and --save never replace a file the run reads (judged by device
// and inode, so a hard link is caught), never name one file, and never
// standard output: one line, exit 2, the installer not run, nothing written.
TEST_F(Cli, OutputsThatWouldReplaceAnInputAreRefused)
{
    const std::string dump = ReadText(Fixture("card-pc.lspci"));
    std::ofstream(dir_ / "pc.lspci") << dump;
    std::ofstream(dir_ / "m.toml") << "[pci_bios]\ndump = \"pc.lspci\"\n";
    std::ofstream(dir_ / "vlconfig.cfg") << "2F8\n";
    fs::create_hard_link(dir_ / "pc.lspci", dir_ / "also-pc.lspci");
    fs::create_symlink("m.toml", dir_ / "link.toml");
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--machine m.toml --save m.toml",
         "--save m.toml would replace the machine file this run reads; name another file"},
        {"--machine m.toml --state link.toml", "--state link.toml would replace the machine file"},
        {"--machine m.toml --save also-pc.lspci",
         "--save also-pc.lspci would replace the dump file the machine file names this run "
         "reads"},
        {"--lspci pc.lspci --state ./also-pc.lspci",
         "--state ./also-pc.lspci would replace the dump file this run reads"},
        {"--machine m.toml --state vlconfig.cfg",
         "--state vlconfig.cfg would replace the base file vlconfig.cfg this run reads"},
        {"--state out.txt",
         "--state out.txt would replace standard output, where the installer writes"},
        {"--save err.txt", "--save err.txt would replace standard error, where this run reports"},
        {"--state out.json --save ./out.json",
         "--state out.json and --save ./out.json name the same file; name two files"},
        {"--save -", "--save - is not allowed: standard output belongs to the installer"},
        {"--state -", "--state - is not allowed: standard output belongs to the installer"},
        {"--save nowhere/out.toml",
         "cannot write the machine file nowhere/out.toml: No such file or directory"},
        {"--state .", "cannot write the state file .: it is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SimRun r = Sim(c.args + " -- -a -r");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("tarvokin-sim: " + c.says, 0), 0u) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(ReadText(dir_ / "pc.lspci"), dump);
    EXPECT_EQ(ReadText(dir_ / "m.toml"), "[pci_bios]\ndump = \"pc.lspci\"\n");
    EXPECT_EQ(ReadText(dir_ / "vlconfig.cfg"), "2F8\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.json"));
    EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// A write that fails after the run: its path and reason, exit 2. A
// character device is written as it stands.
TEST_F(Cli, WriteErrorsAreReported)
{
    SimRun full = Sim("--state /dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.out, "");  // the installer ran
    EXPECT_EQ(full.err, "tarvokin-sim: cannot write the state file /dev/full: No space left on "
                        "device\n");
    SimRun null = Sim("--state /dev/null --save saved.toml");
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::exists(dir_ / "saved.toml"));
}

// Paths with a line end or a byte that is not UTF-8 in a saved machine: the
// comment line shows them escaped and the file loads naming the same dump;
// a dump path a machine file cannot hold (not UTF-8) is refused before the
// run.
TEST_F(Cli, SavedMachinesKeepOddPathsExactOrRefuseThem)
{
    const std::string dump = ReadText(Fixture("card-pc.lspci"));
    std::ofstream(dir_ / "line\nend.lspci") << dump;
    std::ofstream(dir_ / "m\nx\xff.toml") << "[pci_bios]\ndump = \"line\\nend.lspci\"\n";
    for (const std::string& run : {std::string("--machine \"$(printf 'm\\nx\\377.toml')\""),
                                   std::string("--lspci \"$(printf 'line\\nend.lspci')\"")}) {
        SimRun first = Sim(run + " --state a.json --save saved.toml -- -a -r");
        ASSERT_EQ(first.status, 0) << run << first.err;
        const std::string saved = ReadText(dir_ / "saved.toml");
        EXPECT_EQ(Lines(saved)[1], "") << run << saved;  // the comment is one line
        SimRun second = Sim("--machine saved.toml --state b.json");
        ASSERT_EQ(second.status, 0) << run << second.err;
        EXPECT_EQ(State("b.json")["functions"], State("a.json")["functions"]) << run;
    }
    EXPECT_EQ(Lines(ReadText(dir_ / "saved.toml"))[0],
              "# The machine of line\\x0Aend.lspci as a tarvokin-sim run left it.");

    std::ofstream(dir_ / "pc\xff.lspci") << dump;
    SimRun r = Sim("--lspci \"$(printf 'pc\\377.lspci')\" --save out.toml -- -a -r");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tarvokin-sim: cannot write the machine file out.toml: the dump path "
                     "'pc\\xFF.lspci' is not UTF-8, and a machine file holds UTF-8 text only\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.toml"));
}

// A base file that is a pipe is not opened, as a file that cannot be opened
// on DOS: the run does not wait for a writer and reports the open error.
TEST_F(Cli, BaseFileThatIsAPipeDoesNotOpen)
{
    SimRun missing = Sim("-- -a -r -f -v");
    ASSERT_EQ(::mkfifo((dir_ / "vlconfig.cfg").c_str(), 0600), 0);
    SimRun pipe = Sim("-- -a -r -f -v");
    EXPECT_EQ(pipe.status, missing.status);
    EXPECT_EQ(pipe.out, missing.out);
    EXPECT_NE(pipe.out.find("Error opening"), std::string::npos) << pipe.out;
}

// A dump without its final newline reads as the same dump with it.
TEST_F(Cli, DumpWithoutFinalNewline)
{
    std::string text = ReadText(Fixture("card-pc.lspci"));
    ASSERT_EQ(text.back(), '\n');
    std::ofstream(dir_ / "cut.lspci", std::ios::binary) << text.substr(0, text.size() - 1);
    SimRun cut = Sim("--lspci cut.lspci --state a.json -- -a -r -v");
    SimRun whole =
        Sim("--lspci " + Quote(Fixture("card-pc.lspci")) + " --state b.json -- -a -r -v");
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, whole.out);
    EXPECT_EQ(State("a.json")["functions"], State("b.json")["functions"]);
}

// ---- --lspci, --com, --lpt, --plug, --changes ---------------------------------

TEST_F(Cli, LspciUsageErrorsAreOneLineAndStopTheRun)
{
    const std::string dump = Quote(Fixture("card-pc.lspci"));
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--lspci " + dump + " --machine " + Quote(Machines("default.toml")),
         "--machine and --lspci exclude each other"},
        {"--com 3F8 -- -v", "--com requires --lspci"},
        {"--plug loopback", "--plug requires --lspci"},
        {"--lspci " + dump + " --com 3F8,XYZ", "--com 3F8,XYZ: 'XYZ' is not a hexadecimal base"},
        {"--lspci " + dump + " --com 3F8,,2F8", "--com 3F8,,2F8: '' is not"},
        {"--lspci " + dump + " --com 12345", "--com 12345: '12345' is not"},
        {"--lspci " + dump + " --lpt 378,278,3BC,2BC", "--lpt 378,278,3BC,2BC: 4 bases"},
        {"--lspci " + dump + " --plug cable", "--plug: cable not in"},
        {"--lspci nowhere.lspci", "nowhere.lspci: cannot read the dump file"},
        {"--lspci " + Quote(Fixture("oversized.lspci")),
         Fixture("oversized.lspci") + ":3: bad row offset '1000'"},
        {"stray -- -v", "unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        SimRun r = Sim(c.args + " --state s.json");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "s.json")) << c.args;
    }
}

// The same PC as a dump on the command line and as a machine file: the
// installer prints the same bytes.
TEST_F(Cli, LspciRunsLikeTheEquivalentMachineFile)
{
    // real-pc.toml is real-pc.lspci with a card function at 00:09.0 with
    // loopback plugs; card-pc.lspci is real-pc.lspci with that function.
    const std::string card = "--lspci " + Quote(Fixture("card-pc.lspci")) + " --plug loopback";
    const std::string toml = "--machine " + Quote(Machines("real-pc.toml"));
    // real-pc.lspci alone, and a machine file of just that dump.
    std::ofstream(dir_ / "dump-only.toml") << "[pci_bios]\ndump = \"" << Machines("real-pc.lspci")
                                           << "\"\n[bda]\ncom = [0x3F8]\nlpt = [0x378]\n";
    const std::string bare = "--lspci " + Quote(Machines("real-pc.lspci"));
    for (const char* words : {"-- -a -r -v", "-- -t", "", "-- -a -r -u -v", "-- -d -v"}) {
        const std::string w = words;
        SimRun a = Sim(card + " " + w), b = Sim(toml + " " + w);
        EXPECT_EQ(a.status, b.status) << words;
        EXPECT_EQ(a.out, b.out) << words;
        EXPECT_EQ(a.err, "") << words;
        SimRun c = Sim(bare + " " + w), d = Sim("--machine dump-only.toml " + w);
        EXPECT_EQ(c.out, d.out) << words;
        EXPECT_NE(c.out.find("No Varnel pci devices found"), std::string::npos);
        EXPECT_EQ(c.err, "tarvokin-sim: " + Machines("real-pc.lspci") +
                             " holds no card functions; running anyway\n");
    }
}

TEST_F(Cli, BiosTablesFromTheCommandLine)
{
    const std::string dump = "--lspci " + Quote(Fixture("card-pc.lspci"));
    struct Case {
        const char* args;
        std::vector<int> com, lpt;
    };
    const Case cases[] = {
        {"", {0x3F8, 0, 0, 0}, {0x378, 0, 0}},
        {"--com none --lpt none", {0, 0, 0, 0}, {0, 0, 0}},
        {"--com 3f8,0x2F8,3E8,2E8 --lpt 3BC,278", {0x3F8, 0x2F8, 0x3E8, 0x2E8}, {0x3BC, 0x278, 0}},
    };
    for (const Case& c : cases) {
        SimRun r = Sim(dump + " " + c.args + " --state s.json");
        ASSERT_EQ(r.status, 0) << c.args << r.err;
        nlohmann::json s = State("s.json");
        EXPECT_EQ(s["bda"]["com"], nlohmann::json(c.com)) << c.args;
        EXPECT_EQ(s["bda"]["lpt"], nlohmann::json(c.lpt)) << c.args;
    }
}

TEST_F(Cli, ChangesGoToStandardErrorAndTheStateFile)
{
    const std::string run = "--lspci " + Quote(Fixture("card-pc.lspci")) + " --state s.json";
    SimRun quiet = Sim(run + " -- -a -r -v");
    SimRun told = Sim(run + " --changes -- -a -r -v");
    ASSERT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(told.out, quiet.out);  // standard output stays the installer's
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(told.err, "Changes to the PC:\n"
                        "  00:09.0 BAR 0: E001 -> 02F9 (UART)\n"
                        "  00:09.0 BAR 1: E101 -> 03E9 (UART)\n"
                        "  COM2 (40:02) 0000 -> 02F8\n"
                        "  COM3 (40:04) 0000 -> 03E8\n");
    nlohmann::json s = State("s.json");
    ASSERT_EQ(s["changes"].size(), 4u);
    EXPECT_EQ(s["changes"][0],
              nlohmann::json::parse(
                  R"({"what": "bar", "address": "00:09.0", "bar": 0, "old": 57345, "new": 761})"));

    SimRun listing = Sim("--changes");  // the default machine, no options
    EXPECT_EQ(listing.err, "Changes to the PC:\n  no change\n");
}

// A dump's card function rewritten by -add -remap keeps its new BARs: in the
// state file, in the saved machine and so in a second run.
TEST_F(Cli, DumpFunctionsKeepWhatTheRunWrote)
{
    std::ofstream(dir_ / "m.toml")
        << "[pci_bios]\ndump = \"" << Fixture("card-pc.lspci") << "\"\n[bda]\ncom = [0x3F8]\n";
    for (const std::string& first : std::vector<std::string>{
             "--machine m.toml", "--lspci " + Quote(Fixture("card-pc.lspci"))}) {
        SimRun r = Sim(first + " --state a.json --save saved.toml -- -a -r");
        ASSERT_EQ(r.status, 0) << first << r.err;
        nlohmann::json a = State("a.json");
        ASSERT_EQ(a["functions"].size(), 1u) << first;
        EXPECT_EQ(a["functions"][0]["address"], "00:09.0");
        EXPECT_EQ(a["functions"][0]["bars"][0], 0x2F9);
        EXPECT_EQ(a["bda"]["com"][1], 0x2F8);

        SimRun second = Sim("--machine saved.toml --state b.json -- -a -r");
        ASSERT_EQ(second.status, 0) << first << second.err;
        nlohmann::json b = State("b.json");
        EXPECT_EQ(b["functions"], a["functions"]) << first;
        EXPECT_EQ(b["bda"], a["bda"]) << first;
        EXPECT_EQ(b["pci_bios_calls"]["write_byte"], 0) << first;  // nothing left to move
    }
}

// ---- --version, usage hints, --lspci -, dump checks, the base file -----------

TEST_F(Cli, VersionAndHelp)
{
    const std::string installer = TARVOKIN_VERSION;
    SimRun v = Sim("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "tarvokin-sim " + installer.substr(0, installer.find(' ')) + " (installer " +
                         installer + ")\n");
    EXPECT_EQ(v.err, "");

    SimRun help = Sim("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(Lines(help.out).back(),
              "See man tarvokin-sim; the full reference is docs/machine-files.md.");
    // -h, and -help before --, stay the simulator's own help.
    for (const char* args : {"-h", "-help"}) {
        SimRun r = Sim(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, help.out) << args;
    }
}

// Installer words before --, misspelt options and a dump given to
// --machine: one line that says what to type, exit 2, the installer not run.
TEST_F(Cli, UsageMistakesGetAOneLineHint)
{
    std::ofstream(dir_ / "pc.lspci") << ReadText(Fixture("card-pc.lspci"));
    const std::string sim = TARVOKIN_SIM_EXE;
    const std::string moved = "installer words go after --: " + sim;
    const std::string options =
        "the options are --machine, --lspci, --com, --lpt, --plug, --state, --save, --trace, "
        "--changes, --check-invariants, --base-file, --version, --help (the installer's words "
        "go after --)";
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--lspci pc.lspci -add", moved + " --lspci pc.lspci -- -add"},
        {"-add -remap -- -v", moved + " -- -add -remap -v"},
        {"--changes -A --state s.json -c:lpt1=ecp", moved + " --changes --state s.json -- -A "
                                                            "-c:lpt1=ecp"},
        {"--machine=m.toml '-?' '?'", moved + " --machine=m.toml -- '-?' '?'"},
        {"--verbose --trace", moved + " --trace -- -verbose"},
        {"--chnages -add", "unknown option --chnages; did you mean --changes?"},
        {"-machine m.toml", "unknown option -machine; did you mean --machine?"},
        {"--check", "unknown option --check; did you mean --check-invariants?"},
        {"--lscpi pc.lspci", "unknown option --lscpi; did you mean --lspci?"},
        {"--base_file=x.cfg", "unknown option --base_file=x.cfg; did you mean --base-file?"},
        {"--bogus", "unknown option --bogus; " + options},
        {"-x -- -add", "unknown option -x; " + options},
        {"--machine pc.lspci",
         "pc.lspci is a pciutils dump, not a machine file: use --lspci pc.lspci"},
    };
    for (const Case& c : cases) {
        SimRun r = Sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, "tarvokin-sim: " + c.says + "\n") << c.args;
        EXPECT_FALSE(fs::exists(dir_ / "s.json")) << c.args;
    }
}

// A dump from which no PCI function is read is no PC to run on.
TEST_F(Cli, DumpsWithoutFunctionsAreRefused)
{
    std::ofstream(dir_ / "empty.lspci").close();
    std::ofstream(dir_ / "machine.toml") << ReadText(Machines("default.toml"));
    std::ofstream(dir_ / "vv.lspci") << "00:00.0 Host bridge: Example Corp Host Bridge (rev 02)\n"
                                        "\tSubsystem: Example Corp Device 0001\n\n"
                                        "00:09.0 Serial controller: Device 6a5c:5102\n"
                                        "\tRegion 0: I/O ports at e000 [size=8]\n";
    std::ofstream(dir_ / "rows-only.lspci") << "00: 86 80 57 0d 00 00 00 00\n";
    const std::string says =
        ": no PCI function read from it; capture the dump with lspci -xxx (or lspci -xxxx)\n";
    for (const char* name : {"empty.lspci", "machine.toml", "vv.lspci", "rows-only.lspci"}) {
        SimRun r = Sim(std::string("--lspci ") + name + " --state s.json");
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err, name + says) << name;
        EXPECT_FALSE(fs::exists(dir_ / "s.json")) << name;
    }
    SimRun r = Sim("--lspci - < /dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "(standard input)" + says);
}

// The PCI BIOS reaches domain 0000 only: functions of other domains are
// left out with one warning line, and the run is that of the dump without
// them.
TEST_F(Cli, FunctionsOutsideDomainZeroAreLeftOut)
{
    const std::string card = ReadText(Fixture("card-pc.lspci"));
    auto function = [](const std::string& address) {
        return address + " Serial controller: Device 6a5c:5102\n"
                         "00: 5c 6a 02 51 00 00 00 00 00 00 00 07 00 00 00 00\n"
                         "10: 01 d0 00 00 01 d1 00 00 00 00 00 00 00 00 00 00\n\n";
    };
    std::ofstream(dir_ / "three.lspci") << function("0001:00:00.0") << card
                                        << function("0001:00:09.0") << function("10000:00:01.0");
    std::ofstream(dir_ / "five.lspci")
        << card << function("0002:00:01.0") << function("0002:00:02.0") << function("0002:00:03.0")
        << function("0003:00:01.0") << function("0003:00:02.0") << function("0000:00:0a.0");
    std::ofstream(dir_ / "elsewhere.lspci") << function("0001:00:09.0");
    const std::string words = " --changes -- -a -r -v";
    SimRun alone = Sim("--lspci " + Quote(Fixture("card-pc.lspci")) + words);
    ASSERT_EQ(alone.status, 0) << alone.err;

    SimRun three = Sim("--lspci three.lspci" + words);
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(three.out, alone.out);
    EXPECT_EQ(three.err, "tarvokin-sim: three.lspci: 3 functions outside PCI domain 0000 left "
                         "out (0001:00:00.0, 0001:00:09.0, 10000:00:01.0): the PCI BIOS sees "
                         "domain 0000 only\n" +
                             alone.err);

    SimRun five = Sim("--lspci five.lspci" + words);
    EXPECT_EQ(five.status, 0);
    EXPECT_EQ(Lines(five.err).front(),
              "tarvokin-sim: five.lspci: 5 functions outside PCI domain 0000 left out "
              "(0002:00:01.0, 0002:00:02.0, 0002:00:03.0 and 2 more): the PCI BIOS sees domain "
              "0000 only");
    // 0000: is domain 0: that card function is on the bus too.
    EXPECT_NE(five.out.find("Detected 2 pci device(s)"), std::string::npos) << five.out;

    SimRun elsewhere = Sim("--lspci elsewhere.lspci");
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.err,
              "tarvokin-sim: elsewhere.lspci: 1 function outside PCI domain 0000 left out "
              "(0001:00:09.0): the PCI BIOS sees domain 0000 only\n"
              "tarvokin-sim: elsewhere.lspci holds no card functions; running anyway\n");
}

// --lspci - reads the dump from standard input, a pipe or a file: the run
// is the one on the dump file, messages name "(standard input)", and a
// saved machine holds the whole dump (no file to name).
TEST_F(Cli, DumpFromStandardInput)
{
    std::ofstream(dir_ / "pc.lspci") << ReadText(Fixture("card-pc.lspci"));
    std::ofstream(dir_ / "-") << ReadText(Fixture("card-pc.lspci"));
    const std::string words = " --changes -- -a -r -v";
    SimRun file = Sim("--lspci pc.lspci" + words);
    ASSERT_EQ(file.status, 0) << file.err;
    for (const auto& [args, before] : std::vector<std::pair<std::string, std::string>>{
             {"--lspci - < pc.lspci", ""}, {"--lspci -", "cat pc.lspci | "}, {"--lspci ./-", ""}}) {
        SimRun r = Sim(args + words, before);
        EXPECT_EQ(r.status, file.status) << args;
        EXPECT_EQ(r.out, file.out) << args;
        EXPECT_EQ(r.err, file.err) << args;
    }

    SimRun bad = Sim("--lspci -", "printf '00:20.0 Past the last device\\n00: 5c 6a\\n' | ");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "(standard input):1: bad address '00:20.0' (device 00..1f, function "
                       "0..7)\n");
    SimRun foreign = Sim("--lspci -", "head -n 17 pc.lspci | ");
    EXPECT_EQ(foreign.err,
              "tarvokin-sim: (standard input) holds no card functions; running anyway\n");

    // Saved from standard input and from the file: the second runs agree,
    // and the one saved from standard input needs no dump file.
    ASSERT_EQ(Sim("--lspci - --save piped.toml -- -a -r", "cat pc.lspci | ").status, 0);
    ASSERT_EQ(Sim("--lspci pc.lspci --save named.toml -- -a -r").status, 0);
    const std::string piped = ReadText(dir_ / "piped.toml");
    EXPECT_EQ(piped.find("dump ="), std::string::npos) << piped;
    size_t functions = 0;
    for (const std::string& line : Lines(piped))
        functions += line == "[[function]]";
    EXPECT_EQ(functions, 7u);  // every function of the dump
    SimRun second_named = Sim("--machine named.toml --state b.json -- -a -r -v");
    fs::remove(dir_ / "pc.lspci");
    SimRun second_piped = Sim("--machine piped.toml --state a.json -- -a -r -v");
    ASSERT_EQ(second_piped.status, 0) << second_piped.err;
    EXPECT_EQ(second_piped.out, second_named.out);
    EXPECT_EQ(State("a.json")["bda"], State("b.json")["bda"]);
    EXPECT_EQ(State("a.json")["pci_bios_calls"], State("b.json")["pci_bios_calls"]);
}

// A terminal on standard input is refused rather than waited on.
TEST_F(Cli, DumpFromStandardInputRefusesATerminal)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the run a terminal";
    // script(1) runs the command on a terminal of its own and passes its
    // exit status on; what the command prints comes out of the terminal.
    const std::string cmd = "cd " + Quote(dir_.string()) + " && script -qec " +
                            Quote(Quote(TARVOKIN_SIM_EXE) + " --lspci -") +
                            " /dev/null </dev/null >out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    const std::string out = ReadText(dir_ / "out.txt");
    EXPECT_NE(out.find("tarvokin-sim: --lspci -: standard input is a terminal; pipe the dump "
                       "in: lspci -xxx | tarvokin-sim --lspci - ..."),
              std::string::npos)
        << out;
}

// A base file of 28 numbers: the first gives the card's first serial port
// its base with -add -file, the rest are 0DEF (none).
std::string BaseFileText(const std::string& first)
{
    std::string text = first;
    for (int i = 1; i < 28; ++i)
        text += i % 7 == 0 ? "\n0DEF" : " 0DEF";
    return text + "\n";
}

// --base-file names the file the installer reads as its vlconfig.cfg; one
// that cannot be read is the simulator's error, as the user named it.
TEST_F(Cli, BaseFileOption)
{
    std::ofstream(dir_ / "office.cfg") << BaseFileText("02E8");
    std::ofstream(dir_ / "vlconfig.cfg") << BaseFileText("0238");
    SimRun named = Sim("--base-file office.cfg --state s.json -- -a -f");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(State("s.json")["bda"]["com"][1], 0x2E8);  // not vlconfig.cfg's 0238
    fs::remove(dir_ / "vlconfig.cfg");
    fs::copy_file(dir_ / "office.cfg", dir_ / "vlconfig.cfg");
    EXPECT_EQ(Sim("-- -a -f").out, named.out);

    fs::create_directory(dir_ / "sub");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--base-file missing.cfg", "--base-file missing.cfg: cannot read the base file: no "
                                    "such file"},
        {"--base-file sub", "--base-file sub: cannot read the base file: it is a directory, not "
                            "a file"},
        {"--base-file pipe", "--base-file pipe: cannot read the base file: it is a pipe, not a "
                             "file"},
        {"--base-file ''", "--base-file '': the path is empty; name a file"},
        {"--base-file office.cfg --save office.cfg",
         "--save office.cfg would replace the base file office.cfg this run reads; name another "
         "file"},
    };
    for (const Case& c : cases) {
        SimRun r = Sim(c.args + " --state s2.json -- -a -f");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, "tarvokin-sim: " + c.says + "\n") << c.args;
        EXPECT_FALSE(fs::exists(dir_ / "s2.json")) << c.args;
    }
}

// Where names differ only in case, the first in byte order is read, one
// line says so when the installer opens it, and none of them is replaced.
TEST_F(Cli, BaseFileNamesThatDifferOnlyInCase)
{
    std::ofstream(dir_ / "VLCONFIG.CFG") << BaseFileText("02E8");
    std::ofstream(dir_ / "vlconfig.cfg") << BaseFileText("0238");
    SimRun r = Sim("--state s.json -- -a -f");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(State("s.json")["bda"]["com"][1], 0x2E8);
    EXPECT_EQ(r.err, "tarvokin-sim: VLCONFIG.CFG, vlconfig.cfg: names that differ only in case; "
                     "the installer reads VLCONFIG.CFG, the first in byte order\n");
    std::ofstream(dir_ / "VlConfig.cfg") << BaseFileText("0238");
    EXPECT_EQ(Sim("-- -a -f").err,
              "tarvokin-sim: VLCONFIG.CFG, VlConfig.cfg, vlconfig.cfg: names that differ only "
              "in case; the installer reads VLCONFIG.CFG, the first in byte order\n");
    EXPECT_EQ(Sim("-- -a").err, "");  // no -file: the file is not opened

    const std::string base = ReadText(dir_ / "vlconfig.cfg");
    SimRun lower = Sim("--state vlconfig.cfg");
    EXPECT_EQ(lower.status, 2);
    EXPECT_EQ(lower.err, "tarvokin-sim: --state vlconfig.cfg would replace the base file "
                         "vlconfig.cfg, whose name differs from VLCONFIG.CFG only in case; name "
                         "another file\n");
    SimRun upper = Sim("--save VLCONFIG.CFG");
    EXPECT_EQ(upper.err, "tarvokin-sim: --save VLCONFIG.CFG would replace the base file "
                         "VLCONFIG.CFG this run reads; name another file\n");
    EXPECT_EQ(ReadText(dir_ / "vlconfig.cfg"), base);
}

}  // namespace
