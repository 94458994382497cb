// Every fault the simulated PC can inject, one row each: the machine with the
// fault, the installer's words, and the verdict lines the run must print.
// Each finished run goes through CheckRow. Every run starts from a cleared
// run state, so the rows may share one process.
//
// Faults covered elsewhere, kept where they are:
//   presence check with carry, a wrong signature, a failing status:
//       tests/golden/run/pci-bios-fault-{carry,signature,status}
//   a PC without a PCI BIOS table:       tests/golden/run/no-pci-bios-add
//   single configuration bytes failing:  tests/golden/scan/walk,
//       tests/golden/resources/incomplete-read* (fail_offsets)
//   BAR writes ignored, serial and parallel: tests/golden/remap/*card-keeps-bars
//   BIOS data area listing the card's legacy base: tests/golden/ports/add-com1-listed,
//       tests/golden/remap/*-listed
//   UART without plug, receiver stuck ready, DSR stuck, RI/CTS/DCD not
//   looped, corrupt data; parallel without plug and with a floating status:
//       tests/golden/selftest/{all-ports,test-add}
//   ECR at another value than PS/2 mode: tests/golden/ports/three-parallel
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>

#include <string>
#include <vector>

#include "sim/run_invariants.h"
#include "sim/sim.h"
#include "sim_test_util.h"

namespace {

struct Row {
    const char* fault;
    const char* bios_keys;      // added to [pci_bios]
    const char* bda_com;        // the [bda] com list
    const char* function_keys;  // added to the card's [[function]]
    const char* plug;           // on both UARTs; nullptr: no port hardware at all
    std::vector<std::string> words;
    std::vector<std::string> verdict;  // lines (without CR LF) stdout must hold
    std::vector<uint32_t> bars_after;  // the card's BARs 0 and 1 after the run (empty: unchecked)
};

// A two-serial card at 00:09.0, its UARTs in BARs 0 and 1 (E000, E100).
std::string MachineText(const Row& row)
{
    std::string text = std::string("[pci_bios]\n") + row.bios_keys +
                       "\n[bda]\ncom = " + row.bda_com +
                       "\n[[function]]\naddress = \"00:09.0\"\nvendor = 0x6A5C\ndevice = 0x5102\n"
                       "subsystem = 0x3002\nirq_line = 10\nbars = [0xE001, 0xE101]\n" +
                       row.function_keys + "\n";
    if (row.plug) {
        for (int bar : {0, 1})
            text += "[[function.port]]\nbar = " + std::to_string(bar) +
                    "\nkind = \"uart\"\nplug = \"" + row.plug + "\"\n";
    }
    return text;
}

std::vector<std::string> OutputLines(const std::string& out)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// What every row's run must satisfy: the installer ended with status 0,
// printed each verdict line whole, left the card's BARs where the row says,
// and broke none of the run invariants.
void CheckRow(const Row& row, const sim::Machine& before, const sim::Machine& after,
              const sim::RunLog& log, int status, const std::string& out)
{
    EXPECT_EQ(status, 0);
    for (const std::string& violation : sim::CheckRunInvariants(before, log, status))
        ADD_FAILURE() << "run invariant: " << violation;
    if (!row.bars_after.empty()) {
        EXPECT_EQ(after.functions.at(0).Bar(0), row.bars_after.at(0));
        EXPECT_EQ(after.functions.at(0).Bar(1), row.bars_after.at(1));
    }
    const std::vector<std::string> lines = OutputLines(out);
    for (const std::string& want : row.verdict) {
        bool found = false;
        for (const std::string& line : lines)
            found = found || line == want;
        EXPECT_TRUE(found) << "missing line: \"" << want << "\"\noutput:\n" << out;
    }
}

// The verdict when the card keeps its BARs through -add -remap -v: both
// UARTs stay, and are added, at their PCI bases E000 and E100.
std::vector<std::string> KeptAtPciBases()
{
    return {"Found Brenmark Semiconductor pci device 5102 (30026A5C) Rev00 on Bus00 Slot09    "
            "SerialPort1 left at 0xE000: the card did not take 0x03F8",
            "    SerialPort2 left at 0xE100: the card did not take 0x02F8",
            "COM1 added at E000 (IRQ 10)", "COM2 added at E100 (IRQ 10)"};
}

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"presence check not answered",
         "present = false",
         "[0x3F8]",
         "",
         "loopback",
         {"-add", "-v"},
         {"PCI Services Not Available"},
         {}},
        {"configuration reads fail",
         "fail_calls = [\"read_byte\"]",
         "[]",
         "",
         "loopback",
         {"-add", "-remap", "-v"},
         {"No Varnel pci devices found", "No COM/LPT port found."},
         {0xE001, 0xE101}},
        // The BAR write's read-back shows the old base: the ports stay, and
        // are added, at their PCI bases.
        {"configuration writes fail",
         "fail_calls = [\"write_byte\"]",
         "[]",
         "",
         "loopback",
         {"-add", "-remap", "-v"},
         KeptAtPciBases(),
         {0xE001, 0xE101}},
        {"junk in undefined result bytes",
         "junk_registers = true",
         "[]",
         "",
         "loopback",
         {"-add", "-remap", "-v"},
         {"Found Brenmark Semiconductor pci device 5102 (30026A5C) Rev00 on Bus00 Slot09    "
          "SerialPort1 remapped to COM1 at 0x03F8",
          "    IRQ=10", "COM1 added at 3F8  (IRQ 10)", "COM2 added at 2F8  (IRQ 10)"},
         {0x3F9, 0x2F9}},
        // COM1 already names the card's first UART: listed as existing,
        // reported added again, and the second UART takes COM2.
        {"BIOS data area word at a card base",
         "",
         "[0xE000]",
         "",
         "loopback",
         {"-add", "-v"},
         {"COM1 exists", "COM1 added at E000 (IRQ 10)", "COM2 added at E100 (IRQ 10)"},
         {0xE001, 0xE101}},
        // With -remap the card's port moves to 3F8 and its COM1 entry with it.
        {"BIOS data area word at a card base, remap",
         "",
         "[0xE000]",
         "",
         "loopback",
         {"-add", "-remap", "-v"},
         {"COM1 exists",
          "Found Brenmark Semiconductor pci device 5102 (30026A5C) Rev00 on Bus00 Slot09    "
          "SerialPort1 remapped to COM1 at 0x03F8",
          "COM1 added at 3F8  (IRQ 10)", "COM2 added at 2F8  (IRQ 10)"},
         {0x3F9, 0x2F9}},
        {"registers read 0xFF (no hardware behind the BARs)",
         "",
         "[]",
         "",
         nullptr,
         {"-test"},
         {"    SerialPort1 at E000  : TEST RESULTS (LOOPBACK TEST FAILED!!)",
          "    SerialPort2 at E100  : TEST RESULTS (LOOPBACK TEST FAILED!!)"},
         {0xE001, 0xE101}},
        // As with failed writes: the card keeps E000/E100, and so do its ports.
        {"BAR writes ignored",
         "",
         "[]",
         "bar_writes = \"ignore\"",
         "loopback",
         {"-add", "-remap", "-v"},
         KeptAtPciBases(),
         {0xE001, 0xE101}},
    };
    return rows;
}

class FaultMatrix : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultMatrix, Verdict)
{
    const Row& row = Rows()[GetParam()];
    SCOPED_TRACE(row.fault);
    sim::Machine machine = simtest::Load(MachineText(row));
    const sim::Machine before = machine;
    ::testing::internal::CaptureStdout();
    const int status = sim::RunInstaller(machine, row.words);
    const std::string out = ::testing::internal::GetCapturedStdout();
    CheckRow(row, before, machine, machine.log, status, out);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::Range<size_t>(0, Rows().size()),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(Rows()[info.param].fault))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
