// What a run leaves: the state file and the saved machine file, which must
// load again and describe the machine as the run left it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim_test_util.h"

namespace fs = std::filesystem;

namespace {

// The machine covers each field the saver must write back. It has a description with quotes, a
// backslash and a newline, a PCI BIOS with every answer and a dump file set, and partly filled COM
// and LPT lists. Its first function has fail offsets, BAR sizes and two UARTs, and its second is
// raw configuration text whose BAR writes are ignored, with a parallel port and an ECP block.
const char* const kMachine =
    "description = \"Round trip: \\\"quotes\\\", a backslash \\\\ and\\na second line\"\n"
    "[pci_bios]\n"
    "last_bus = 2\n"
    "major = 3\n"
    "minor = 0\n"
    "mechanism = 2\n"
    "carry = true\n"
    "signature = 0x1234\n"
    "status = 0x86\n"
    "dump = \"mixed.lspci\"\n"
    "[bda]\n"
    "com = [0x3F8, 0, 0, 0]\n"
    "lpt = [0x378]\n"
    "[[function]]\n"
    "address = \"00:09.0\"\n"
    "vendor = 0x6A5C\n"
    "device = 0x5102\n"
    "subsystem = 0x3002\n"
    "irq_line = 10\n"
    "bars = [0xE001, 0xE101]\n"
    "fail_offsets = [0x2C, 0x80]\n"
    "bar_sizes = [8, 8, 0, 16]\n"
    "[[function.port]]\n"
    "bar = 0\n"
    "kind = \"uart\"\n"
    "plug = \"loopback\"\n"
    "no_ri = true\n"
    "rx_always_ready = true\n"
    "[[function.port]]\n"
    "bar = 1\n"
    "offset = 8\n"
    "kind = \"uart\"\n"
    "[[function]]\n"
    "address = \"02:1f.7\"\n"
    "bar_writes = \"ignore\"\n"
    "config = \"\"\"\n"
    "00: 5c 6a 04 51 03 00 00 00 07 02 01 07 00 00 80 00\n"
    "10: 01 d2 00 00 01 d6 00 00 00 00 00 00 00 00 00 00\n"
    "30: 00 00 00 00 00 00 00 00 00 00 00 00 0b 02 00 00\n"
    "f0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 99\n"
    "\"\"\"\n"
    "[[function.port]]\n"
    "bar = 0\n"
    "kind = \"parallel\"\n"
    "plug = \"loopback\"\n"
    "idle_status = 0x5F\n"
    "[[function.port]]\n"
    "bar = 1\n"
    "kind = \"ecp\"\n"
    "ecr = 0x35\n";

// The machine after a run of the kind the installer makes: ports moved,
// BIOS data area words written, the ECR programmed.
void ActOn(sim::Machine& m)
{
    // The machine is bound only for the duration of these calls and unbound at the end, so the
    // caller's machine is not left bound after ActOn returns.
    sim::SimSetMachine(&m);
    PciBiosRegs r{};
    // The BIOS-present call is counted as "present": 1 in the state JSON.
    r.ax = 0xB101;
    PlatformPciBios(&r);
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    simtest::WriteBar16(0, 9, 0, 1, 0x03E9);
    simtest::PciWrite(0, 9, 0, 0x40, 0x77);      // a byte outside the named fields
    // With bar_writes = "ignore", BAR 0 of 02:1f.7 keeps D201 (53761) from its configuration bytes
    // "01 d2", but the two calls are still counted.
    simtest::WriteBar16(2, 0x1F, 7, 0, 0x0379);  // ignored
    // Offsets 02 and 04 are the second and third COM words, giving com [1016, 760, 1000, 0].
    // Offset 0A is the second LPT word, giving lpt [888, 53760, 0].
    PlatformWriteBdaWord(0x02, 0x2F8);
    PlatformWriteBdaWord(0x04, 0x3E8);
    PlatformWriteBdaWord(0x0A, 0xD200);
    // D602 is two past the ECP block at D600 (BAR 1 reads D601). The two writes are recorded as
    // the ECR writes [253, 117], and with the read at 2FD this makes two port reads and two port
    // writes.
    PlatformInByte(0xD602);
    PlatformOutByte(0xD602, 0xFD);
    PlatformOutByte(0xD602, 0x75);
    PlatformInByte(0x2FD);
    sim::SimSetMachine(nullptr);
}

TEST(StateJson, ShapeAndValues)
{
    sim::Machine m = simtest::Load(kMachine);
    ActOn(m);
    // The second argument is the exit status, and it reappears as "exit_status": 3.
    std::string text = sim::StateJson(m, 3);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, 4), "{\n  ");  // two-space indent
    // ordered_json keeps the text's key order, so the key list can be checked against the order
    // StateJson writes.
    auto state = nlohmann::ordered_json::parse(text);

    std::vector<std::string> keys;
    for (auto& [k, v] : state.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"exit_status", "bda", "functions", "ecr",
                                              "pci_bios_calls", "io"}));
    auto expected = nlohmann::ordered_json::parse(R"({
      "exit_status": 3,
      "bda": { "com": [1016, 760, 1000, 0], "lpt": [888, 53760, 0] },
      "functions": [
        { "address": "00:09.0", "bars": [761, 1001, 0, 0, 0, 0] },
        { "address": "02:1f.7", "bars": [53761, 54785, 0, 0, 0, 0] }
      ],
      "ecr": [ { "address": "02:1f.7", "bar": 1, "offset": 0, "value": 117, "writes": [253, 117] } ],
      "pci_bios_calls": { "present": 1, "read_byte": 0, "write_byte": 7 },
      "io": { "reads": 2, "writes": 2 }
    })");
    EXPECT_EQ(state, expected) << text;
    // Checks that key order inside a nested ECR entry also starts with "address".
    EXPECT_EQ(state["ecr"][0].begin().key(), "address");
}

TEST(StateJson, EmptyMachine)
{
    // Even with nothing loaded, the BDA lists still hold four COM and three LPT words, all zero,
    // and the function and ECR lists are empty arrays.
    sim::Machine m = simtest::Load("");
    auto state = nlohmann::json::parse(sim::StateJson(m, 0));
    EXPECT_EQ(state["functions"], nlohmann::json::array());
    EXPECT_EQ(state["ecr"], nlohmann::json::array());
    EXPECT_EQ(state["bda"]["com"], nlohmann::json({0, 0, 0, 0}));
    EXPECT_EQ(state["bda"]["lpt"], nlohmann::json({0, 0, 0}));
}

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The same device with the same settings (registers and writes aside).
void ExpectSameDevice(const sim::Port& a, const sim::Port& b)
{
    // Kind is asserted, not only expected, because the As casts below rely on both ports being the
    // same kind. The last branch treats any port that is neither UART nor parallel as ECP.
    EXPECT_EQ(std::tie(a.bar, a.offset), std::tie(b.bar, b.offset));
    ASSERT_EQ(a.Kind(), b.Kind());
    if (const auto* ua = a.As<sim::UartModel>()) {
        const auto* ub = b.As<sim::UartModel>();
        EXPECT_EQ(std::tie(ua->loopback, ua->stuck_dsr, ua->no_ri, ua->no_dcd, ua->no_cts,
                           ua->rx_always_ready, ua->corrupt_data),
                  std::tie(ub->loopback, ub->stuck_dsr, ub->no_ri, ub->no_dcd, ub->no_cts,
                           ub->rx_always_ready, ub->corrupt_data));
    } else if (const auto* la = a.As<sim::ParallelModel>()) {
        const auto* lb = b.As<sim::ParallelModel>();
        EXPECT_EQ(std::tie(la->loopback, la->idle_status), std::tie(lb->loopback, lb->idle_status));
    } else {
        EXPECT_EQ(a.As<sim::EcpModel>()->ecr, b.As<sim::EcpModel>()->ecr);
    }
}

class SaveRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes from sharing a folder. The
        // "elsewhere" subfolder puts a saved file away from the fixtures folder.
        dir_ = fs::temp_directory_path() / ("tarvokin-sim-save-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "elsewhere");
    }
    void TearDown() override { fs::remove_all(dir_); }

    sim::Machine SaveAndReload(const sim::Machine& m, const fs::path& where)
    {
        // The saved file's own path goes to the saver, so that relative paths such as the dump can
        // be written relative to it. The temporary stream is closed, and so flushed, before
        // LoadMachine reads the file.
        std::ofstream(where) << sim::SavedMachineToml(m, where.string());
        return sim::LoadMachine(where.string());
    }

    fs::path dir_;
};

TEST_F(SaveRoundTrip, SavedMachineDescribesTheMachineAsLeft)
{
    sim::Machine before = simtest::Load(kMachine);
    ActOn(before);
    // Saved in another folder: the dump path must still resolve.
    fs::path saved = dir_ / "elsewhere" / "after.toml";
    sim::Machine after = SaveAndReload(before, saved);

    EXPECT_EQ(after.description, before.description);
    EXPECT_EQ(after.bda, before.bda);
    EXPECT_EQ(after.BdaWord(0x02), 0x2F8);
    ASSERT_TRUE(after.pci_bios.has_value());
    const sim::PciBios& a = *after.pci_bios;
    const sim::PciBios& b = *before.pci_bios;
    EXPECT_EQ(std::tie(a.present, a.last_bus, a.major, a.minor, a.mechanism, a.carry, a.signature,
                       a.status),
              std::tie(b.present, b.last_bus, b.major, b.minor, b.mechanism, b.carry, b.signature,
                       b.status));
    // Both paths are canonicalized because, after saving, the dump path may be spelled relative to
    // a different folder while naming the same file.
    EXPECT_EQ(fs::weakly_canonical(a.dump_path), fs::weakly_canonical(b.dump_path));
    ASSERT_EQ(after.dump_functions.size(), before.dump_functions.size());
    for (size_t i = 0; i < after.dump_functions.size(); ++i)
        EXPECT_EQ(after.dump_functions[i].config, before.dump_functions[i].config);

    ASSERT_EQ(after.functions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const sim::PciFunction& fa = after.functions[i];
        const sim::PciFunction& fb = before.functions[i];
        EXPECT_EQ(fa.Address(), fb.Address());
        EXPECT_EQ(fa.config, fb.config) << fa.Address();
        EXPECT_EQ(fa.fail_offsets, fb.fail_offsets);
        EXPECT_EQ(fa.ignore_bar_writes, fb.ignore_bar_writes);
        EXPECT_EQ(fa.bar_sizes, fb.bar_sizes);
        ASSERT_EQ(fa.ports.size(), fb.ports.size());
        for (size_t k = 0; k < fa.ports.size(); ++k)
            ExpectSameDevice(fa.ports[k], fb.ports[k]);
    }
    EXPECT_EQ(after.functions[0].Bar(0), 0x2F9u);
    EXPECT_EQ(after.functions[0].config[0x40], 0x77);
    // D201 shows the ignored BAR writes survive the save. Byte FF is 99 from the last byte of the
    // "f0" row.
    EXPECT_EQ(after.functions[1].Bar(0), 0xD201u);
    EXPECT_EQ(after.functions[1].config[0xFF], 0x99);
    // The ECR starts from the value the first run left...
    const auto& ecp = std::get<sim::EcpModel>(after.functions[1].ports[1].model);
    EXPECT_EQ(ecp.ecr, 0x75);
    // ...and the second run records only its own writes.
    EXPECT_TRUE(ecp.ecr_writes.empty());

    // Saving the reloaded machine from the same place changes nothing but
    // the opening comment, which names the machine it came from.
    auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    // body drops everything before the first newline, which is the opening comment naming the
    // source machine.
    EXPECT_EQ(body(sim::SavedMachineToml(after, saved.string())), body(ReadText(saved)));
}

TEST_F(SaveRoundTrip, PciBiosFaultsKept)
{
    // The last entry, with no faults, checks that nothing turns on a fault that was off.
    for (const char* faults :
         {"fail_calls = [\"read_byte\", \"write_byte\"]\njunk_registers = true\n",
          "fail_calls = [\"write_byte\"]\n", ""}) {
        sim::Machine before = simtest::Load(std::string("[pci_bios]\n") + faults);
        sim::Machine after = SaveAndReload(before, dir_ / "saved.toml");
        const sim::PciBios& a = *after.pci_bios;
        const sim::PciBios& b = *before.pci_bios;
        EXPECT_EQ(std::tie(a.fail_read_byte, a.fail_write_byte, a.junk_registers),
                  std::tie(b.fail_read_byte, b.fail_write_byte, b.junk_registers))
            << faults;
    }
}

TEST_F(SaveRoundTrip, SecondRunStartsFromTheSavedMachine)
{
    sim::Machine first = sim::LoadMachine(std::string(TARVOKIN_MACHINES) + "/default.toml");
    sim::SimSetMachine(&first);
    simtest::WriteBar16(0, 9, 0, 0, 0x02F9);
    PlatformWriteBdaWord(0x02, 0x2F8);
    sim::SimSetMachine(nullptr);

    sim::Machine second = SaveAndReload(first, dir_ / "second.toml");
    sim::SimSetMachine(&second);
    EXPECT_EQ(PlatformReadBdaWord(0x02), 0x2F8);
    EXPECT_EQ(simtest::PciRead(0, 9, 0, 0x10).value, 0xF9);
    // 2FD is the line status register at the UART's new base 02F8, and 0x60 is what it returns.
    // Reading E005 gives FF because nothing answers at the old base.
    EXPECT_EQ(PlatformInByte(0x2FD), 0x60);   // the UART answers at its new base
    EXPECT_EQ(PlatformInByte(0xE005), 0xFF);  // and no longer at the old one
    sim::SimSetMachine(nullptr);
}

TEST_F(SaveRoundTrip, MachineWithoutPciBiosOrFunctions)
{
    sim::Machine m = simtest::Load("[bda]\nlpt = [0x3BC]\n");
    sim::Machine again = SaveAndReload(m, dir_ / "bare.toml");
    EXPECT_FALSE(again.pci_bios.has_value());
    EXPECT_TRUE(again.functions.empty());
    // Offset 08 is the first LPT word. A machine without a PCI BIOS section must reload without
    // one.
    EXPECT_EQ(again.BdaWord(0x08), 0x3BC);
}

TEST_F(SaveRoundTrip, RelativeDumpPathRewrittenForTheSavedFile)
{
    fs::create_directories(dir_ / "machines");
    fs::create_directories(dir_ / "saves" / "deeper");
    fs::copy_file(simtest::Fixture("mixed.lspci"), dir_ / "machines" / "pc.lspci");
    std::ofstream(dir_ / "machines" / "m.toml") << "[pci_bios]\ndump = \"pc.lspci\"\n";
    sim::Machine m = sim::LoadMachine((dir_ / "machines" / "m.toml").string());
    for (const char* where : {"saves/deeper/s.toml", "machines/s.toml"}) {
        // rfind with position 0 is a prefix test. From saves/deeper the dump is two folders up,
        // then into machines. Three dump functions after reload show that the rewritten path still
        // finds the file.
        std::string expected =
            std::string(where).rfind("saves", 0) == 0 ? "../../machines/pc.lspci" : "pc.lspci";
        sim::Machine again = SaveAndReload(m, dir_ / where);
        EXPECT_EQ(again.pci_bios->dump, expected);
        EXPECT_EQ(again.dump_functions.size(), 3u);
    }
}

TEST_F(SaveRoundTrip, AbsoluteDumpPathStaysAbsolute)
{
    // An absolute path is written back unchanged wherever the machine is saved.
    std::string dump = fs::absolute(simtest::Fixture("mixed.lspci")).string();
    sim::Machine m = simtest::Load("[pci_bios]\ndump = \"" + dump + "\"\n");
    EXPECT_EQ(SaveAndReload(m, dir_ / "abs.toml").pci_bios->dump, dump);
}

}  // namespace
