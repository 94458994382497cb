// The change log of a run and its two readings: the --changes summary and
// the state file's `changes` list.
#include "sim/changes.h"

#include <algorithm>

#include "driver/lpt_modes.h"
#include "hw/parallel_regs.h"
#include "ports/bda_layout.h"
#include "sim/hex.h"

namespace sim {

void ChangeLog::Record(Change change)
{
    if (!changes_.empty()) {
        Change& last = changes_.back();
        bool same_register = last.what == change.what && last.address == change.address &&
                             last.bar == change.bar && last.offset == change.offset;
        if (same_register) {
            last.new_value = change.new_value;
            last.answers = change.answers;
            last.port = change.port;
            if (last.new_value == last.old_value)
                changes_.pop_back();
            return;
        }
    }
    if (change.new_value != change.old_value)
        changes_.push_back(std::move(change));
}

void ChangeLog::Bar(const std::string& address, int bar, uint32_t old_value, uint32_t new_value,
                    const std::string& answers)
{
    Change c;
    c.what = Change::What::kBar;
    c.address = address;
    c.bar = bar;
    c.old_value = old_value;
    c.new_value = new_value;
    c.answers = answers;
    Record(std::move(c));
}

void ChangeLog::Bda(uint16_t offset, uint16_t old_value, uint16_t new_value)
{
    Change c;
    c.what = Change::What::kBda;
    c.offset = offset;
    c.old_value = old_value;
    c.new_value = new_value;
    Record(std::move(c));
}

void ChangeLog::Ecr(const std::string& address, int bar, uint16_t offset, uint16_t port,
                    uint8_t old_value, uint8_t new_value)
{
    Change c;
    c.what = Change::What::kEcr;
    c.address = address;
    c.bar = bar;
    c.offset = offset;
    c.port = port;
    c.old_value = old_value;
    c.new_value = new_value;
    Record(std::move(c));
}

namespace {

// "COM2", "LPT1", or the bare offset for a word outside the port tables.
std::string BdaWordName(uint16_t offset)
{
    struct Table {
        const char* name;
        int first_offset;
        int words;
    };
    for (const Table& t : {Table{"COM", BDA_COM_OFFSET, BDA_COM_WORDS},
                           Table{"LPT", BDA_LPT_OFFSET, BDA_LPT_WORDS}}) {
        const int from_first = offset - t.first_offset;
        if (from_first >= 0 && from_first < 2 * t.words && from_first % 2 == 0)
            return t.name + std::to_string(from_first / 2 + 1);
    }
    return "word";
}

std::string EcrModeName(uint32_t value)
{
    const uint8_t mode = EcrModeOf(static_cast<uint8_t>(value));
    if (mode < LPT_MODE_COUNT)
        return g_LptModeNames[mode];
    if (mode == ECR_MODE_CONFIGURATION)
        return "configuration";
    return "mode " + std::to_string(mode);
}

// Four digits for a 16-bit value, eight when the upper half is used.
std::string Digits(uint32_t value)
{
    return HexDigits(value, value > 0xFFFF ? 8 : 4);
}

std::string Line(const Change& c)
{
    switch (c.what) {
    case Change::What::kBar:
        return c.address + " BAR " + std::to_string(c.bar) + ": " + Digits(c.old_value) + " -> " +
               Digits(c.new_value) + " (" + c.answers + ")";
    case Change::What::kBda:
        return BdaWordName(c.offset) + " (" + HexDigits(BDA_SEGMENT, 2) + ":" +
               HexDigits(c.offset, 2) + ") " + Digits(c.old_value) + " -> " + Digits(c.new_value);
    case Change::What::kEcr:
        return "ECR at " + HexDigits(c.port, 4) + " (" + c.address + " BAR " +
               std::to_string(c.bar) + "): " + EcrModeName(c.old_value) + " -> " +
               EcrModeName(c.new_value) + " (" + HexDigits(c.old_value, 2) + " -> " +
               HexDigits(c.new_value, 2) + ")";
    }
    return "";
}

}  // namespace

std::string ChangesText(const std::vector<Change>& changes)
{
    std::string text = "Changes to the PC:\n";
    if (changes.empty())
        return text + "  no change\n";
    for (Change::What what : {Change::What::kBar, Change::What::kBda, Change::What::kEcr})
        for (const Change& c : changes)
            if (c.what == what)
                text += "  " + Line(c) + "\n";
    return text;
}

nlohmann::ordered_json ChangesJson(const std::vector<Change>& changes)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Change& c : changes) {
        switch (c.what) {
        case Change::What::kBar:
            list.push_back({{"what", "bar"},
                            {"address", c.address},
                            {"bar", c.bar},
                            {"old", c.old_value},
                            {"new", c.new_value}});
            break;
        case Change::What::kBda:
            list.push_back(
                {{"what", "bda"}, {"word", c.offset}, {"old", c.old_value}, {"new", c.new_value}});
            break;
        case Change::What::kEcr:
            list.push_back({{"what", "ecr"},
                            {"address", c.address},
                            {"bar", c.bar},
                            {"offset", c.offset},
                            {"old", c.old_value},
                            {"new", c.new_value}});
            break;
        }
    }
    return list;
}

}  // namespace sim
