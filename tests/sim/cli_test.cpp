// tarvokin-sim as a program: its own errors, where the installer's output
// goes, the trace, the state file, and a second run from a saved machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::string Machines(const std::string& name) { return std::string(TARVOKIN_MACHINES) + "/" + name; }
std::string Fixture(const std::string& name) { return std::string(TARVOKIN_SIM_FIXTURES) + "/" + name; }

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct SimRun {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tarvokin-sim-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs tarvokin-sim with `args` (already quoted) in the test's folder.
    SimRun Sim(const std::string& args) {
        std::string cmd = "cd " + Quote(dir_.string()) + " && " + Quote(TARVOKIN_SIM_EXE) + " " +
                          args + " >out.txt 2>err.txt";
        int raw = std::system(cmd.c_str());
        SimRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(dir_ / "out.txt");
        r.err = ReadText(dir_ / "err.txt");
        return r;
    }

    nlohmann::json State(const std::string& name) {
        return nlohmann::json::parse(ReadText(dir_ / name));
    }

    fs::path dir_;
};

TEST_F(Cli, InvalidMachineFileStopsBeforeTheInstaller) {
    SimRun r = Sim("--machine " + Quote(Fixture("bad-machine.toml")) + " --state s.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Fixture("bad-machine.toml") + ":8: unknown key 'irq' in [[function]]\n");
    EXPECT_FALSE(fs::exists(dir_ / "s.json"));
}

TEST_F(Cli, MissingMachineOrDumpFile) {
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

TEST_F(Cli, OwnUsageErrors) {
    for (const char* args : {"--state -", "--bogus", "--machine"}) {
        SimRun r = Sim(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
}

TEST_F(Cli, DefaultMachineIsTheBundledOne) {
    SimRun implicit = Sim("");
    SimRun explicit_ = Sim("--machine " + Quote(Machines("default.toml")));
    EXPECT_EQ(implicit.status, explicit_.status);
    EXPECT_EQ(implicit.out, explicit_.out);
    EXPECT_NE(implicit.out.find("\r\n"), std::string::npos);  // CR LF kept
    EXPECT_EQ(implicit.err, "");
}

TEST_F(Cli, TraceHasOneLinePerAccessMatchingTheCounts) {
    SimRun r = Sim("--trace --state s.json -- -test");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex line(
        "pci B101 -> AX=[0-9A-F]{4} BX=[0-9A-F]{4} CX=[0-9A-F]{4} DX=[0-9A-F]{4} CF=[01]"
        "|pci read [0-9a-f]{2}:[0-9a-f]{2}\\.[0-7] [0-9A-F]{2} -> [0-9A-F]{2} AH=[0-9A-F]{2}"
        "|pci write [0-9a-f]{2}:[0-9a-f]{2}\\.[0-7] [0-9A-F]{2} <- [0-9A-F]{2} AH=[0-9A-F]{2}"
        "|bda read 0x[0-9A-F]{2} -> 0x[0-9A-F]{4}"
        "|bda write 0x[0-9A-F]{2} <- 0x[0-9A-F]{4}"
        "|io in 0x[0-9A-F]{4} -> 0x[0-9A-F]{2}"
        "|io out 0x[0-9A-F]{4} <- 0x[0-9A-F]{2}");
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

TEST_F(Cli, RunEndedThroughExitStillWritesState) {
    SimRun r = Sim("--machine " + Quote(Machines("no-pci-bios.toml")) + " --state s.json");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("PCI Services Not Available\n"), std::string::npos);
    nlohmann::json s = State("s.json");
    EXPECT_EQ(s["exit_status"], 0);
    EXPECT_EQ(s["pci_bios_calls"]["present"], 1);
    EXPECT_EQ(s["pci_bios_calls"]["read_byte"], 0);
    EXPECT_EQ(s["bda"]["com"], nlohmann::json({0x3F8, 0x2F8, 0, 0}));
}

TEST_F(Cli, SecondRunStartsWhereTheFirstLeftOff) {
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

}  // namespace
