// Machine file loading: rejected files with the line at fault, defaults and
// overrides of the configuration space, pciutils dumps, the sample machines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_test_util.h"

namespace fs = std::filesystem;
using simtest::Fixture;
using simtest::Load;

namespace {

// One machine text the loader must refuse: the test name, the text, the line the MachineError must
// name, and a piece its message must contain. An empty says matches any message.
struct BadCase {
    const char* name;
    const char* text;
    int line;
    const char* says;  // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The smallest function table the loader takes. CardWith appends keys right after it, so they land
// in this [[function]] table or in tables the extra text opens.
const char* const kCard = "[[function]]\n"
                          "address = \"00:09.0\"\n"
                          "vendor = 0x6A5C\n"
                          "device = 0x5102\n";

std::string CardWith(const std::string& extra)
{
    return std::string(kCard) + extra;
}

class LoaderRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(LoaderRejects, NamesLineAndProblem)
{
    const BadCase& c = GetParam();
    try {
        // Load must throw. FAIL() after it records that the text loaded and returns from the test.
        Load(c.text);
        FAIL() << "loaded";
    } catch (const sim::MachineError& e) {
        // The line is checked on its own field as well as in the text, and the message only has to
        // contain says.
        EXPECT_EQ(e.line, c.line) << e.what();
        EXPECT_NE(e.message.find(c.says), std::string::npos) << e.what();
        // Inline text is reported under Fixture("inline.toml"). rfind at position 0 makes this a
        // prefix test for path, line and ": ".
        std::string prefix = Fixture("inline.toml") + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
}

const BadCase kBadCases[] = {
    {"unknown_top_key", "descripton = \"x\"\n", 1, "unknown key 'descripton'"},
    {"unknown_bios_key", "[pci_bios]\nlast_bus = 0\nlastbus = 1\n", 3, "unknown key 'lastbus'"},
    {"unknown_bda_key", "[bda]\ncom1 = 0x3F8\n", 2, "unknown key 'com1'"},
    {"unknown_function_key",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nirq = 5\n", 5,
     "unknown key 'irq'"},
    {"unknown_port_key",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"uart\"\nplugg = \"none\"\n",
     8, "unknown key 'plugg'"},
    {"toml_syntax", "[pci_bios]\nlast_bus = = 0\n", 2, ""},
    {"address_short_bus", "[[function]]\naddress = \"0:09.0\"\nvendor = 1\ndevice = 2\n", 2,
     "bad address"},
    {"address_device_above_1f", "[[function]]\naddress = \"00:20.0\"\nvendor = 1\ndevice = 2\n", 2,
     "bad address"},
    {"address_function_above_7", "[[function]]\naddress = \"00:09.8\"\nvendor = 1\ndevice = 2\n", 2,
     "bad address"},
    {"address_with_domain", "[[function]]\naddress = \"0000:00:09.0\"\nvendor = 1\ndevice = 2\n", 2,
     "bad address"},
    {"address_not_hex", "[[function]]\naddress = \"0g:09.0\"\nvendor = 1\ndevice = 2\n", 2,
     "bad address"},
    {"address_not_string", "[[function]]\naddress = 9\nvendor = 1\ndevice = 2\n", 2,
     "must be a string"},
    {"function_without_address", "\n[[function]]\nvendor = 1\ndevice = 2\n", 2, "without address"},
    {"function_without_vendor", "[[function]]\naddress = \"00:09.0\"\ndevice = 2\n", 1,
     "without vendor"},
    {"duplicate_address",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n"
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n",
     5, "already defined on line 1"},
    {"function_as_plain_table", "[function]\naddress = \"00:09.0\"\n", 1, "[[function]]"},
    {"seven_bars",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [1, 2, 3, 4, 5, 6, 7]\n",
     5, "at most 6"},
    {"bar_above_32_bits",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [0x100000000]\n", 5,
     "out of range"},
    {"bar_negative", "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbars = [-1]\n",
     5, "out of range"},
    {"vendor_above_16_bits", "[[function]]\naddress = \"00:09.0\"\nvendor = 0x10000\ndevice = 2\n",
     3, "out of range"},
    {"irq_line_above_byte",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nirq_line = 256\n", 5,
     "out of range 0..255"},
    {"revision_negative",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nrevision = -1\n", 5,
     "out of range"},
    {"vendor_as_string", "[[function]]\naddress = \"00:09.0\"\nvendor = \"6A5C\"\ndevice = 2\n", 3,
     "must be an integer"},
    {"vendor_as_float", "[[function]]\naddress = \"00:09.0\"\nvendor = 1.5\ndevice = 2\n", 3,
     "must be an integer"},
    {"present_as_number", "[pci_bios]\npresent = 1\n", 2, "true or false"},
    {"last_bus_above_byte", "[pci_bios]\nlast_bus = 300\n", 2, "out of range"},
    {"signature_above_16_bits", "[pci_bios]\nsignature = 0x14350\n", 2, "out of range"},
    {"fail_offset_above_byte",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nfail_offsets = [0x100]\n", 5,
     "out of range"},
    {"com_five_words", "[bda]\ncom = [1, 2, 3, 4, 5]\n", 2, "at most 4"},
    {"lpt_word_above_16_bits", "[bda]\nlpt = [0x10000]\n", 2, "out of range"},
    {"bar_writes_unknown",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbar_writes = \"drop\"\n", 5,
     "unknown bar_writes 'drop'"},
    {"bar_size_not_power_of_two",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbar_sizes = [8, 12]\n", 5,
     "bar_sizes entry 12 is not 0 or a power of two"},
    {"bar_size_above_256",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\nbar_sizes = [512]\n", 5,
     "out of range"},
    // A non-ASCII character where only whitespace or a key may stand: the
    // parser's own classification of some of them cannot be relied on.
    {"non_ascii_before_a_key",
     "\xEF\xBB\xAF"
     "description = \"x\"\n",
     1, "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_value", "[pci_bios]\nlast_bus = 0 \xC2\xA1\n", 2,
     "a non-ASCII character outside a string or comment"},
    // A quote opens a string only where a key or value may start; in a
    // number it is part of the value, which the parser reads to its end.
    {"non_ascii_after_a_quote_in_a_number", "[pci_bios]\nlast_bus = 90\"\xEF\xBB\xBB\"\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_quote_after_a_string", "description = \"a\" \"\xC3\xA9\"\n", 1,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_quote_after_a_sign", "[pci_bios]\nlast_bus = -\"\xC3\xA9\"\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_bracket_in_a_number", "[pci_bios]\nlast_bus = 1[\"\xC3\xA9\"]\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_dot_in_a_number_right_after_the_equals_sign",
     "[pci_bios]\nlast_bus =7.\"\xC3\xA9\"\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_a_dot_in_a_number_in_an_array", "[bda]\ncom = [1.\"\xC3\xA9\"]\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_escaped_in_a_number", "[pci_bios]\nlast_bus = 1\"\\\xC3\xA9\"\n", 2,
     "a non-ASCII character outside a string or comment"},
    {"non_ascii_after_an_unterminated_string", "description = \"abc\n[pci_bios] \xC3\xA9\n", 2,
     "a non-ASCII character outside a string or comment"},
    // Inside a multi-line string the parser classifies the characters that
    // follow a line-ending backslash and its blanks, the first non-blank too.
    {"non_ascii_right_after_a_backslash", "description = \"\"\"a \\\xEF\xBB\xAF\"\"\"\n", 1,
     "right after a line-ending backslash"},
    {"non_ascii_after_a_backslash_and_blanks",
     "description = \"\"\"a \\  \r\n\n  \t\xC2\xA1\"\"\"\n", 3,
     "right after a line-ending backslash"},
    {"config_bad_byte",
     "[[function]]\naddress = \"00:09.0\"\nconfig = \"\"\"\n00: 5c 6a\n10: 0x1\n\"\"\"\n", 3,
     "config row 2"},
    {"config_past_end",
     "[[function]]\naddress = \"00:09.0\"\nconfig = \"f8: 00 00 00 00 00 00 00 00 00\"\n", 3,
     "beyond offset 0xFF"},
    {"port_kind_unknown",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"serial\"\n",
     7, "unknown kind 'serial'"},
    {"port_without_kind",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n", 5,
     "without kind"},
    {"port_bar_6",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 6\n"
     "kind = \"uart\"\n",
     6, "out of range 0..5"},
    {"port_plug_unknown",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"uart\"\nplug = \"null-modem\"\n",
     8, "unknown plug 'null-modem'"},
    {"port_as_plain_table",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[function.port]\nbar = 0\n", 5,
     "[[function.port]]"},
    {"uart_fault_on_parallel",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"parallel\"\nstuck_dsr = true\n",
     8, "only for uart ports"},
    {"idle_status_on_uart",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"uart\"\nidle_status = 0x7F\n",
     8, "only for parallel ports"},
    {"ecr_on_parallel",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"parallel\"\necr = 0x35\n",
     8, "only for ecp ports"},
    {"plug_on_ecp",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 1\n"
     "kind = \"ecp\"\nplug = \"loopback\"\n",
     8, "not for ecp ports"},
    {"fault_not_boolean",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"uart\"\nno_ri = 1\n",
     8, "true or false"},
    {"fail_calls_unknown", "[pci_bios]\nfail_calls = [\"read_byte\",\n  \"read_word\"]\n", 3,
     "unknown fail_calls entry 'read_word' (read_byte or write_byte)"},
    {"junk_registers_not_boolean", "[pci_bios]\njunk_registers = 1\n", 2, "true or false"},
    // Deeper than any machine file needs; far deeper would exhaust the
    // parser's stack.
    {"key_too_deep",
     "description = "
     "\"x.y\"\n[a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l."
     "m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l.m]\n",
     2, "a dotted key of 65 parts; a machine file nests keys at most 64 deep"},
    // Text the TOML library's own checks refuse, at the character it stopped on.
    {"table_header_starting_with_ampersand", "[pci_bios]\n[&\n", 2,
     "cannot be read as TOML here (the TOML library's check 'is_bare_key_character(*cp) || "
     "is_string_delimiter(*cp)' failed)"},
    {"table_array_header_starting_with_equals", "\n[[=\n", 2, "the TOML library's check"},
    {"header_in_three_brackets", "[[[1]]]\n", 1, "the TOML library's check"},
    {"array_element_starting_with_a_brace", "[bda]\ncom = [0x3F8, }\n", 2,
     "(the TOML library's check '!is_value_terminator(*cp)' failed)"},
    {"array_element_starting_with_a_brace_at_the_end", "[bda]\ncom = [0x3F8,\n}", 3,
     "the TOML library's check"},
    // Control characters: TOML allows a tab and CR LF, nothing else, not even
    // in strings and comments.
    {"control_character_in_a_header", "[\x01", 1,
     "a control character (0x01) where TOML allows none (only tab, and CR before LF)"},
    {"escape_in_a_comment", "# a PC\r\n# \x1B[1m\n", 2, "a control character (0x1B)"},
    {"delete_in_a_string", "\tdescription = \"a\x7F\"\n", 1, "a control character (0x7F)"},
    {"form_feed_in_a_multi_line_string", "description = \"\"\"\na\n\x0C\"\"\"\n", 3,
     "a control character (0x0C)"},
    {"carriage_return_alone", "description = \"a\"\r[bda]\n", 1, "a control character (0x0D)"},
    {"carriage_return_at_the_end", "description = \"a\"\n\r", 2, "a control character (0x0D)"},
    // Keys and values from the file are shown short and printable.
    {"unknown_key_shown_short",
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk = 1\n", 1,
     "unknown key 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk'... in the machine file"},
    {"unknown_key_with_an_escaped_control_character", "\"a\\u0000b\" = 1\n", 1,
     "unknown key 'a\\x00b' in"},
    {"unknown_kind_cut_before_a_utf8_character",
     "[[function]]\naddress = \"00:09.0\"\nvendor = 1\ndevice = 2\n[[function.port]]\nbar = 0\n"
     "kind = \"uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu\xC3\xA9\"\n",
     7, "unknown kind 'uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu'... (uart"},
    {"dump_missing", "# a PC\n[pci_bios]\ndump = \"no-such.lspci\"\n", 3, "no-such.lspci"},
    {"dump_config_too_large", "[pci_bios]\n\ndump = \"oversized.lspci\"\n", 3, "oversized.lspci"},
};

// Test names come from each case's name field, so every name must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoaderRejects, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A NUL is refused like any control character, where it stands; tabs and
// CR LF line ends are TOML's own.
TEST(Loader, ControlCharactersOtherThanTabAndCrLf)
{
    try {
        Load(std::string("# a PC\n[bda]\t# \0\n", 17));
        FAIL() << "loaded";
    } catch (const sim::MachineError& e) {
        EXPECT_EQ(e.line, 2) << e.what();
        EXPECT_NE(e.message.find("a control character (0x00)"), std::string::npos) << e.what();
    }
    // The same layout with tabs and CR LF line ends loads, and the com list fills the first COM
    // word.
    EXPECT_EQ(Load("# a PC\r\n[bda]\t\r\ncom = [\t0x3F8 ]\r\n").BdaWord(BDA_COM_OFFSET), 0x3F8);
}

TEST(Loader, MissingMachineFileIsAnError)
{
    try {
        // LoadMachine reads from disk; a missing file throws MachineError whose text names the
        // path.
        sim::LoadMachine(Fixture("does-not-exist.toml"));
        FAIL() << "loaded";
    } catch (const sim::MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("does-not-exist.toml"), std::string::npos);
    }
}

TEST(Loader, FunctionWithoutConfigGetsDefaultsAndNamedFields)
{
    // No config string: each named field is written into its bytes, the remaining fields get
    // defaults, and everything else reads 0.
    sim::Machine m =
        Load(CardWith("subsystem = 0x3002\nirq_line = 10\nbars = [0xE001, 0xFFFFFFFF]\n"));
    ASSERT_EQ(m.functions.size(), 1u);
    const sim::PciFunction& f = m.functions[0];
    EXPECT_EQ(f.Word(0x00), 0x6A5C);
    EXPECT_EQ(f.Word(0x02), 0x5102);
    EXPECT_EQ(f.Word(0x0A), 0x0700);  // class default
    EXPECT_EQ(f.config[0x08], 0);     // revision default
    EXPECT_EQ(f.config[0x0E], 0);     // header type default
    EXPECT_EQ(f.Word(0x2C), 0x6A5C);  // subsystem vendor defaults to vendor
    EXPECT_EQ(f.Word(0x2E), 0x3002);
    EXPECT_EQ(f.config[0x3C], 10);
    EXPECT_EQ(f.config[0x3D], 1);  // irq pin default
    // BARs are stored as given, even all ones; the four BARs the list leaves out read 0.
    EXPECT_EQ(f.Bar(0), 0xE001u);
    EXPECT_EQ(f.Bar(1), 0xFFFFFFFFu);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(f.Bar(i), 0u);
    int nonzero = 0;
    // Bytes that no named field or default fills, the command and status words and offset 0xFF
    // among them, must all be 0.
    for (int i : {0x04, 0x05, 0x06, 0x07, 0x09, 0x0C, 0x0D, 0x0F, 0x28, 0x30, 0x3E, 0x40, 0xFF})
        nonzero += f.config[i] != 0;
    EXPECT_EQ(nonzero, 0);
}

// Non-ASCII text where TOML allows it: in strings, in comments, and in a
// multi-line string once a line-ending backslash's blanks end in ASCII.
TEST(Loader, NonAsciiInsideStringsAndComments)
{
    // The comment lines and the trailing comment hold non-ASCII bytes and are skipped. In the
    // string, the line-ending backslash removes the newline and the three blanks before x, the
    // doubled backslash becomes one, and the non-ASCII bytes pass through unchanged.
    const sim::Machine m = Load(
        "# \xC2\xA1ol\xC3\xA9!\n"
        "description = \"\"\"Caf\xC3\xA9 \\\n   x\xEF\xBB\xAF \\\\\xC2\xA1\"\"\"  # \xC3\xA9\n");
    EXPECT_EQ(m.description, "Caf\xC3\xA9 x\xEF\xBB\xAF \\\xC2\xA1");
}

// As some editors save it: a byte order mark first, CR LF line ends.
TEST(Loader, ByteOrderMarkAndCrLf)
{
    // The three leading bytes before the first header are accepted, and CR LF ends read as plain
    // line ends.
    const sim::Machine m = Load("\xEF\xBB\xBF[pci_bios]\r\nlast_bus = 2\r\n");
    ASSERT_TRUE(m.pci_bios);
    EXPECT_EQ(m.pci_bios->last_bus, 2);
}

TEST(Loader, IntegersInAnyTomlForm)
{
    // 0x0A, 10 and 0b1010 are the same IRQ line. 0xE001, 57345 and 0o160001 (32768 + 6*4096 + 1)
    // are the same BAR. So all three configuration spaces compare equal byte for byte.
    sim::Machine hex = Load(CardWith("irq_line = 0x0A\nbars = [0xE001]\n"));
    sim::Machine dec = Load(CardWith("irq_line = 10\nbars = [57345]\n"));
    sim::Machine bin = Load(CardWith("irq_line = 0b1010\nbars = [0o160001]\n"));
    EXPECT_EQ(hex.functions[0].config, dec.functions[0].config);
    EXPECT_EQ(hex.functions[0].config, bin.functions[0].config);
}

TEST(Loader, ConfigDumpWithNamedFieldsOverridingOnlyTheirBytes)
{
    // The dump supplies every byte, and named fields then overwrite only their own bytes; the
    // defaults used without a dump are not applied. The blank line inside the string is skipped,
    // and a row may be short: c0 sets two bytes and leaves the rest 0.
    sim::Machine m = Load("[[function]]\n"
                          "address = \"00:0a.1\"\n"
                          "subsystem = 0x3010\n"
                          "bars = [0xD201]\n"
                          "config = \"\"\"\n"
                          "00: 5c 6a 04 51 03 00 00 00 07 02 01 07 00 00 80 00\n"
                          "10: 01 d0 00 00 01 d4 00 00 00 00 00 00 00 00 00 00\n"
                          "20: 00 00 00 00 00 00 00 00 00 00 00 00 5c 6a 02 30\n"
                          "30: 00 00 00 00 00 00 00 00 00 00 00 00 0b 02 00 00\n"
                          "\n"
                          "c0: 01 02\n"
                          "\"\"\"\n");
    const sim::PciFunction& f = m.functions[0];
    EXPECT_TRUE(f.had_config);
    // 00:0a.1 parses as bus 0, device 0x0A, function 1.
    EXPECT_EQ(f.bus, 0);
    EXPECT_EQ(f.dev, 0x0A);
    EXPECT_EQ(f.fn, 1);
    // Taken from dump bytes 02 and 03, 04 51.
    EXPECT_EQ(f.Word(0x02), 0x5104);
    EXPECT_EQ(f.config[0x08], 0x07);
    EXPECT_EQ(f.Word(0x0A), 0x0701);  // not replaced by the class default
    EXPECT_EQ(f.config[0x0E], 0x80);
    EXPECT_EQ(f.config[0x3D], 0x02);  // not replaced by the irq pin default
    // The dump's 02 30 at 0x2E is overwritten by subsystem 0x3010.
    EXPECT_EQ(f.Word(0x2E), 0x3010);  // named field wins
    // The dump's 01 d0 00 00 (0xD001) is replaced; BAR 1 keeps the dump's 01 d4 00 00.
    EXPECT_EQ(f.Bar(0), 0xD201u);     // named BAR wins
    EXPECT_EQ(f.Bar(1), 0xD401u);     // unnamed BAR kept
    EXPECT_EQ(f.config[0x04], 0x03);
    EXPECT_EQ(f.config[0xC0], 0x01);
    EXPECT_EQ(f.config[0xC1], 0x02);
    EXPECT_EQ(f.config[0xC2], 0x00);
}

TEST(Loader, PciBiosDefaultsAndAbsence)
{
    // With no tables there is no PCI BIOS and no function, and the BIOS data area is all zero.
    sim::Machine none = Load("");
    EXPECT_FALSE(none.pci_bios.has_value());
    EXPECT_TRUE(none.functions.empty());
    for (uint8_t b : none.bda)
        EXPECT_EQ(b, 0);

    // An empty [pci_bios] table still enables the BIOS, with these defaults: present, last bus 0,
    // major 2, minor 0x10, mechanism 1, no carry, signature 0x4350 and status 0.
    sim::Machine m = Load("[pci_bios]\n");
    ASSERT_TRUE(m.pci_bios.has_value());
    EXPECT_TRUE(m.pci_bios->present);
    EXPECT_EQ(m.pci_bios->last_bus, 0);
    EXPECT_EQ(m.pci_bios->major, 2);
    EXPECT_EQ(m.pci_bios->minor, 0x10);
    EXPECT_EQ(m.pci_bios->mechanism, 1);
    EXPECT_FALSE(m.pci_bios->carry);
    EXPECT_EQ(m.pci_bios->signature, 0x4350);
    EXPECT_EQ(m.pci_bios->status, 0);
}

TEST(Loader, BdaListsFillTheirWordsAndLeaveTheRestZero)
{
    // com fills the words from offset 0 and lpt those from offset 8, two bytes each. Zeros in a
    // list still take their slot, so 0x3BC lands at 0x08 + 2*2 = 0x0C. Words that no list reaches
    // stay 0.
    sim::Machine m = Load("[bda]\ncom = [0x3F8, 0x2F8]\nlpt = [0, 0, 0x3BC]\n");
    EXPECT_EQ(m.BdaWord(0x00), 0x3F8);
    EXPECT_EQ(m.BdaWord(0x02), 0x2F8);
    EXPECT_EQ(m.BdaWord(0x04), 0);
    EXPECT_EQ(m.BdaWord(0x06), 0);
    EXPECT_EQ(m.BdaWord(0x08), 0);
    EXPECT_EQ(m.BdaWord(0x0C), 0x3BC);
}

TEST(Loader, PortsWithDefaultsAndFaults)
{
    // Ports keep the order of their tables. The uart gives no plug, so it is not looped, and
    // corrupt_data = false leaves that fault off.
    sim::Machine m = Load(CardWith(
        "[[function.port]]\nbar = 1\noffset = 8\nkind = \"uart\"\nno_ri = true\ncorrupt_data = "
        "false\n"
        "[[function.port]]\nbar = 2\nkind = \"parallel\"\nplug = \"loopback\"\nidle_status = 0x5F\n"
        "[[function.port]]\nbar = 3\nkind = \"ecp\"\necr = 0x15\n"));
    const auto& ports = m.functions[0].ports;
    ASSERT_EQ(ports.size(), 3u);
    const auto* uart = ports[0].As<sim::UartModel>();
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(ports[0].bar, 1);
    EXPECT_EQ(ports[0].offset, 8);
    EXPECT_FALSE(uart->loopback);  // plug defaults to none
    EXPECT_TRUE(uart->no_ri);
    EXPECT_FALSE(uart->corrupt_data);
    const auto* parallel = ports[1].As<sim::ParallelModel>();
    ASSERT_NE(parallel, nullptr);
    EXPECT_TRUE(parallel->loopback);
    EXPECT_EQ(parallel->idle_status, 0x5F);
    const auto* ecp = ports[2].As<sim::EcpModel>();
    ASSERT_NE(ecp, nullptr);
    EXPECT_EQ(ecp->ecr, 0x15);
}

// ---- pciutils dumps ----------------------------------------------------------

class DumpMachine : public simtest::BoundMachine {
protected:
    void SetUp() override
    {
        // Loads the fixture from disk rather than through Bind, then installs machine_ so that
        // PciRead reads from it.
        machine_ = sim::LoadMachine(Fixture("dump-machine.toml"));
        sim::SimSetMachine(&machine_);
    }
};

TEST_F(DumpMachine, ReadsDomainZeroFunctionsOnly)
{
    std::vector<std::string> addresses;
    for (const auto& f : machine_.dump_functions)
        addresses.push_back(f.Address());
    // 00:09.0 is the machine file's; 0001:00:02.0 is in another domain.
    EXPECT_EQ(addresses, (std::vector<std::string>{"00:00.0", "00:1f.0"}));
    // 00:02.0 exists only in domain 0001, so domain 0 reads 0xFF there.
    EXPECT_EQ(simtest::PciRead(0, 2, 0, 0).value, 0xFF);
}

TEST_F(DumpMachine, VerboseTextIgnoredAndFullSpaceRead)
{
    // Values come from the dump's hex rows through offset 0xFF, with the verbose text lines around
    // them skipped; a byte the dump gives as 00 reads 0.
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0x00).value, 0x86);
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0x02).value, 0x37);
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0x2F).value, 0x56);
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0x42).value, 0x33);
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0xFF).value, 0xA5);
    EXPECT_EQ(simtest::PciRead(0, 0, 0, 0x80).value, 0x00);
}

TEST_F(DumpMachine, ShortDumpReadsAllOnesPastItsEnd)
{
    // FindFunction takes the bus and a device-function byte, device times 8 plus function: 0x1F <<
    // 3 is 0xF8 for 00:1f.0.
    const sim::PciFunction* isa = machine_.FindFunction(0, 0x1F << 3);
    ASSERT_NE(isa, nullptr);
    EXPECT_EQ(isa->config[0x0E], 0x80);
    EXPECT_EQ(isa->config[0x3F], 0x5A);
    // This dump ends at 0x3F, so every byte after it holds 0xFF.
    for (int i = 0x40; i < 0x100; ++i)
        ASSERT_EQ(isa->config[i], 0xFF) << i;
    auto r = simtest::PciRead(0, 0x1F, 0, 0x40);
    EXPECT_EQ(r.value, 0xFF);
    // ah 0: the read itself reports success even past the dump's end.
    EXPECT_EQ(r.ah, 0);
}

TEST_F(DumpMachine, MachineFileFunctionWinsAtSharedAddress)
{
    // Byte 0x02 is the low byte of the machine file's device 0x5102; 0x2E and 0x2F give its
    // subsystem 0x3002.
    EXPECT_EQ(simtest::PciRead(0, 9, 0, 0x02).value, 0x02);  // 0x5102, not the dump's 0x5101
    EXPECT_EQ(simtest::PciRead(0, 9, 0, 0x2E).value, 0x02);
    EXPECT_EQ(simtest::PciRead(0, 9, 0, 0x2F).value, 0x30);
}

TEST(Loader, DumpPathIsRelativeToTheMachineFile)
{
    // A scratch directory under the system temp path. The copy overwrites any file left from an
    // earlier run.
    fs::path dir = fs::temp_directory_path() / "tarvokin-sim-loader-test";
    fs::create_directories(dir / "sub");
    fs::copy_file(Fixture("mixed.lspci"), dir / "sub" / "pc.lspci",
                  fs::copy_options::overwrite_existing);
    sim::Machine m =
        sim::LoadMachineText("[pci_bios]\ndump = \"sub/pc.lspci\"\n", (dir / "m.toml").string());
    EXPECT_EQ(m.dump_functions.size(), 3u);
    // Removes the scratch tree with its copy.
    fs::remove_all(dir);
}

// Lines libpci's dump reader refuses, misreads or lets write outside a
// configuration space are errors with their line; the lines it takes or
// ignores are not.
TEST(Loader, DumpLinesLibpciRefusesAreErrorsWithTheirLine)
{
    // A dump's text, the line the DumpError must name (0 when the dump reads), and the start of
    // its message.
    struct Case {
        std::string dump;
        int line;  // 0: the dump reads
        std::string says;
    };
    const std::string fn = "00:09.0 Serial\n";
    // "\tText " is six characters, so 248 x's make 254, one past the limit, while 247 make exactly
    // 253, which reads. ff8 with nine bytes would fill 0xff8 to 0x1000, one past fff. 00000 is a
    // five-digit domain, which is allowed, but device 0x29 is above 0x1f; 12345 is also five
    // digits and reads. The row 1000 with no bytes writes nothing, so it is taken.
    const Case cases[] = {
        {"00000:00:29.0 x\n00: 5c 6a\n", 1,
         "bad address '00000:00:29.0' (device 00..1f, function 0..7)"},
        {fn + "000000:00:09.0 x\n00: 5c 6a\n", 2,
         "bad address '000000:00:09.0' (a domain has at most 5 hexadecimal digits)"},
        {fn + "00: 5c 6a\n10: 01  e0\n", 3,
         "malformed row (two hexadecimal digits a byte, one blank between bytes)"},
        {fn + "00: 5c\t6a\n", 2, "malformed row"},
        {fn + "00: 5c 6a0\n", 2, "malformed row"},
        {fn + "\tText " + std::string(248, 'x') + "\n00: 5c\n", 2,
         "line too long (a dump line holds at most 253 characters)"},
        {fn + std::string("ab\0cd\n", 6), 2, "a NUL byte in the line"},
        {fn + "1000: 00\n", 2, "bad row offset '1000' (configuration space 000..fff)"},
        {fn + "ff8: 00 00 00 00 00 00 00 00 00\n", 2,
         "row 'ff8' runs past offset fff (configuration space 000..fff)"},
        // Taken or ignored by libpci as they stand.
        {fn + "\tText " + std::string(247, 'x') + "\n00: 5c\n", 0, ""},
        {fn + "00: 5c 6a \r\n1000: \n", 0, ""},
        {fn + "\n00: zz\n 1:29.0 text\n", 0, ""},
        {"12345:00:09.0 x\n00: 5c 6a\n", 0, ""},
    };
    const fs::path path = fs::temp_directory_path() / "tarvokin-sim-dump-lines.lspci";
    for (const Case& c : cases) {
        // Binary mode writes the CR LF and NUL bytes unchanged. The unnamed stream is closed at
        // the end of the statement, before the file is read.
        std::ofstream(path, std::ios::binary) << c.dump;
        try {
            sim::ReadPciDump(path.string());
            EXPECT_EQ(c.line, 0) << c.dump;
        } catch (const sim::DumpError& e) {
            EXPECT_EQ(e.line, c.line) << c.dump << e.what();
            // says must begin the message, not merely appear in it.
            EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << c.dump << e.what();
        }
    }
    fs::remove(path);
}

// ---- sample machines ---------------------------------------------------------

TEST(SampleMachines, AllLoad)
{
    int count = 0;
    // TARVOKIN_MACHINES names the sample directory; only its top-level .toml files are loaded.
    for (const auto& entry : fs::directory_iterator(TARVOKIN_MACHINES)) {
        if (entry.path().extension() != ".toml")
            continue;
        ++count;
        sim::Machine m;
        // If loading throws, m keeps its empty description, and the next check fails as well.
        EXPECT_NO_THROW(m = sim::LoadMachine(entry.path().string())) << entry.path();
        EXPECT_FALSE(m.description.empty()) << entry.path();
    }
    // At least five files must be found, so an empty or wrong directory fails instead of passing
    // with nothing checked.
    EXPECT_GE(count, 5);
}

TEST(SampleMachines, DefaultIsTheTypicalPc)
{
    // The default machine lists COM1 at 0x3F8 and LPT1 at 0x378 and has a PCI BIOS whose last bus
    // is 0. Its one card sits at 00:09.0, with looped UARTs in BARs 0 and 1 at 0xE000 and 0xE100.
    sim::Machine m = sim::LoadMachine(std::string(TARVOKIN_MACHINES) + "/default.toml");
    EXPECT_EQ(m.BdaWord(0x00), 0x3F8);
    EXPECT_EQ(m.BdaWord(0x08), 0x378);
    ASSERT_TRUE(m.pci_bios.has_value());
    EXPECT_EQ(m.pci_bios->last_bus, 0);
    ASSERT_EQ(m.functions.size(), 1u);
    const sim::PciFunction& f = m.functions[0];
    EXPECT_EQ(f.Address(), "00:09.0");
    EXPECT_EQ(f.Word(0x00), 0x6A5C);
    EXPECT_EQ(f.Word(0x02), 0x5102);
    EXPECT_EQ(f.Word(0x2E), 0x3002);
    EXPECT_EQ(f.config[0x3C], 10);
    EXPECT_EQ(f.Bar(0), 0xE001u);
    EXPECT_EQ(f.Bar(1), 0xE101u);
    ASSERT_EQ(f.ports.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Port i must be a uart on BAR i with the loopback plug.
        const auto* uart = f.ports[i].As<sim::UartModel>();
        ASSERT_NE(uart, nullptr);
        EXPECT_EQ(f.ports[i].bar, i);
        EXPECT_TRUE(uart->loopback);
    }
}

TEST(SampleMachines, RealPcCarriesItsCapturedFunctions)
{
    sim::Machine m = sim::LoadMachine(std::string(TARVOKIN_MACHINES) + "/real-pc.toml");
    // Every captured function must answer with a vendor other than 0xFFFF, and none may sit at
    // 00:09.0.
    ASSERT_FALSE(m.dump_functions.empty());
    for (const auto& f : m.dump_functions) {
        EXPECT_NE(f.Word(0x00), 0xFFFF) << f.Address();
        EXPECT_NE(f.Address(), "00:09.0");
    }
    // 9 << 3 selects device 9, function 0; the card there comes from the machine file.
    ASSERT_NE(m.FindFunction(0, 9 << 3), nullptr);
    EXPECT_EQ(m.FindFunction(0, 9 << 3)->Word(0x00), 0x6A5C);
}

}  // namespace
