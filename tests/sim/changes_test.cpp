// What a run changed: BAR, BIOS data area and ECR writes as changes, their
// summary for --changes and their place in the state file; dump functions
// that the run wrote to in the state and saved files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "sim_test_util.h"

namespace fs = std::filesystem;

namespace {

// A serial port behind BAR 0, a parallel port behind BAR 1 with its ECP
// block behind BAR 2, and a function that keeps its BARs.
const char* const kMachine =
    "[pci_bios]\n"
    "[bda]\ncom = [0x3F8]\nlpt = [0x378]\n"
    "[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
    "bars = [0xE001, 0xD001, 0xD401]\n"
    "[[function.port]]\nbar = 0\nkind = \"uart\"\n"
    "[[function.port]]\nbar = 1\nkind = \"parallel\"\n"
    "[[function.port]]\nbar = 2\nkind = \"ecp\"\n"
    "[[function]]\naddress = \"00:0a.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
    "bars = [0xC001]\nbar_writes = \"ignore\"\n";

class Changes : public simtest::BoundMachine {
protected:
    void SetUp() override { Bind(kMachine); }
    std::string Text() const { return sim::ChangesText(sim::ChangeList(machine_)); }
};

TEST_F(Changes, NothingWrittenIsNoChange)
{
    PlatformWriteBdaWord(0x00, 0x3F8);           // the value it had
    simtest::WriteBar16(0, 0x0A, 0, 0, 0x02F9);  // a card that keeps its BARs
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    simtest::WriteBar16(0, 9, 0, 0, 0xE001);  // and back
    EXPECT_TRUE(sim::ChangeList(machine_).empty());
    EXPECT_EQ(Text(), "Changes to the PC:\n  no change\n");
}

TEST_F(Changes, SummaryByKindEachInOrder)
{
    PlatformWriteBdaWord(0x02, 0x2F8);
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);  // two byte writes, one change
    PlatformOutByte(0xD402, 0xFD);            // configuration mode, then ECP:
    PlatformOutByte(0xD402, 0x75);            // one change
    PlatformWriteBdaWord(0x0A, 0x278);
    simtest::WriteBar16(0, 9, 0, 1, 0x0279);
    simtest::WriteBar16(0, 9, 0, 2, 0x0679);
    EXPECT_EQ(Text(), "Changes to the PC:\n"
                      "  00:09.0 BAR 0: E001 -> 02F9 (UART)\n"
                      "  00:09.0 BAR 1: D001 -> 0279 (parallel)\n"
                      "  00:09.0 BAR 2: D401 -> 0679 (ECP block)\n"
                      "  COM2 (40:02) 0000 -> 02F8\n"
                      "  LPT2 (40:0A) 0000 -> 0278\n"
                      "  ECR at D402 (00:09.0 BAR 2): BPP -> ECP (35 -> 75)\n");

    // The state file keeps the order they happened in.
    auto state = nlohmann::ordered_json::parse(sim::StateJson(machine_, 0, true));
    auto expected = nlohmann::ordered_json::parse(R"([
      {"what": "bda", "word": 2, "old": 0, "new": 760},
      {"what": "bar", "address": "00:09.0", "bar": 0, "old": 57345, "new": 761},
      {"what": "ecr", "address": "00:09.0", "bar": 2, "offset": 0, "old": 53, "new": 117},
      {"what": "bda", "word": 10, "old": 0, "new": 632},
      {"what": "bar", "address": "00:09.0", "bar": 1, "old": 53249, "new": 633},
      {"what": "bar", "address": "00:09.0", "bar": 2, "old": 54273, "new": 1657}
    ])");
    EXPECT_EQ(state["changes"], expected);
    EXPECT_EQ(state.back(), expected);  // the last key
    // Without --changes the state file has its usual keys only.
    EXPECT_FALSE(nlohmann::json::parse(sim::StateJson(machine_, 0)).contains("changes"));
}

TEST_F(Changes, RepeatedWritesToOneRegisterAreOneChangeUnlessSomethingCameBetween)
{
    PlatformWriteBdaWord(0x02, 0xE000);
    PlatformWriteBdaWord(0x02, 0x2F8);
    PlatformWriteBdaWord(0x04, 0x3E8);
    PlatformWriteBdaWord(0x02, 0);
    EXPECT_EQ(Text(), "Changes to the PC:\n"
                      "  COM2 (40:02) 0000 -> 02F8\n"
                      "  COM3 (40:04) 0000 -> 03E8\n"
                      "  COM2 (40:02) 02F8 -> 0000\n");
}

TEST_F(Changes, EcrModesByName)
{
    uint16_t between = 0;
    for (uint8_t value : {0x15, 0x55, 0x95, 0xD5, 0xFD, 0x35}) {
        PlatformOutByte(0xD402, value);
        PlatformWriteBdaWord(0x0E, ++between);  // a change between the ECR writes
    }
    std::string text = Text();
    for (const char* line :
         {"BPP -> SPP (35 -> 15)", "SPP -> PPF (15 -> 55)", "PPF -> EPP (55 -> 95)",
          "EPP -> mode 6 (95 -> D5)", "mode 6 -> configuration (D5 -> FD)",
          "configuration -> BPP (FD -> 35)", "word (40:0E) 0005 -> 0006"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// One port write that reaches two ECP blocks (overlapping windows) changes
// both ECRs: one change each, in file order.
TEST(ChangesOfOverlappingBlocks, OneWriteTwoEcrs)
{
    sim::Machine m =
        simtest::Load("[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
                      "bars = [0xD401]\n[[function.port]]\nbar = 0\nkind = \"ecp\"\n"
                      "[[function]]\naddress = \"00:0a.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
                      "bars = [0xD401]\n[[function.port]]\nbar = 0\nkind = \"ecp\"\n");
    sim::SimSetMachine(&m);
    PlatformOutByte(0xD402, 0x75);
    sim::SimSetMachine(nullptr);
    EXPECT_EQ(sim::ChangesText(sim::ChangeList(m)),
              "Changes to the PC:\n"
              "  ECR at D402 (00:09.0 BAR 0): BPP -> ECP (35 -> 75)\n"
              "  ECR at D402 (00:0a.0 BAR 0): BPP -> ECP (35 -> 75)\n");
    EXPECT_EQ(sim::CountCalls(m.log).io_writes, 1u);  // still one port write
}

// A dump function that the run writes to: listed in the state file after
// the [[function]] entries, kept by --save, with its new BARs.
class DumpFunctionsWritten : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tarvokin-sim-changes-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        sim::SimSetMachine(nullptr);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(DumpFunctionsWritten, ListedAndSaved)
{
    sim::Machine m = sim::LoadMachine(simtest::Fixture("dump-machine.toml"));
    sim::SimSetMachine(&m);
    simtest::WriteBar16(0, 0x1F, 0, 4, 0x0501);  // the ISA bridge of the dump
    simtest::PciWrite(0, 0, 0, 0x40, 0x12);      // the host bridge, outside its BARs
    simtest::PciWrite(0, 0x1F, 0, 0xFF, 0x34);
    sim::SimSetMachine(nullptr);

    auto state = nlohmann::json::parse(sim::StateJson(m, 0));
    std::vector<std::string> listed;
    for (const auto& f : state["functions"])
        listed.push_back(f["address"]);
    EXPECT_EQ(listed, (std::vector<std::string>{"00:09.0", "00:00.0", "00:1f.0"}));
    EXPECT_EQ(state["functions"][2]["bars"][4], 0x0501);

    fs::path saved = dir_ / "saved.toml";
    std::ofstream(saved) << sim::SavedMachineToml(m, saved.string());
    sim::Machine again = sim::LoadMachine(saved.string());
    const sim::PciFunction* isa = again.FindFunction(0, 0x1F << 3);
    ASSERT_NE(isa, nullptr);
    EXPECT_EQ(isa->Bar(4), 0x0501u);
    EXPECT_EQ(isa->config[0xFF], 0x34);
    EXPECT_EQ(again.FindFunction(0, 0)->config[0x40], 0x12);
    // Every other byte as the dump gave it.
    const sim::PciFunction* before = m.FindFunction(0, 0x1F << 3);
    EXPECT_EQ(isa->config, before->config);
}

}  // namespace
