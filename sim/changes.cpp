// The changes of a run, read from its log, and their two readings: the
// --changes summary and the state file's `changes` list.
#include "sim/changes.h"

#include <algorithm>

#include "driver/lpt_modes.h"
#include "hw/parallel_regs.h"
#include "ports/bda_layout.h"
#include "sim/hex.h"
#include "sim/sim.h"

namespace sim {

namespace {

// The change one access made, if it is one that --changes lists.
bool ChangeOf(const Machine& m, const RunAccess& a, Change* c)
{
    // Both values are filled before the kind is known; on a false return the caller skips c.
    c->old_value = a.old_value;
    c->new_value = a.new_value;
    // The function's address comes from a.before.bx, and answers records what the machine says
    // responds at that BAR after the write.
    if (a.IsConfigWrite() && a.bar >= 0) {
        c->what = Change::What::kBar;
        c->address = PciAddressText(PciAddressBus(a.before.bx), PciAddressDevice(a.before.bx),
                                    PciAddressFunction(a.before.bx));
        c->bar = a.bar;
        c->answers = m.WhatAnswers(a.before.bx, a.bar);
        return true;
    }
    if (a.what == RunAccess::What::kBdaWrite) {
        c->what = Change::What::kBda;
        c->offset = a.where;
        return true;
    }
    // For an ECR write, offset holds a.value and port holds a.where, so ChangeList merges ECR
    // writes by function, BAR and that value, not by port.
    if (a.what == RunAccess::What::kEcr) {
        c->what = Change::What::kEcr;
        c->address = PciAddressText(PciAddressBus(a.function), PciAddressDevice(a.function),
                                    PciAddressFunction(a.function));
        c->bar = a.bar;
        c->offset = a.value;
        c->port = a.where;
        return true;
    }
    return false;
}

}  // namespace

// Walks the log in order and keeps only writes that alter their register. Consecutive writes to
// one register merge into a single change running from the first old value to the last new one. If
// a run returns to its start, the change is dropped: a BAR written 3F8 to 2F8 and then back to 3F8
// first gives 3F8 -> 2F8, then merges to 3F8 -> 3F8 and is popped.
std::vector<Change> ChangeList(const Machine& m)
{
    std::vector<Change> changes;
    for (const RunAccess& a : m.log.accesses) {
        Change c;
        // A write that leaves its register as it was neither is a change
        // nor ends a run of writes to one register.
        if (a.old_value == a.new_value || !ChangeOf(m, a, &c))
            continue;
        // Only the last kept change is compared, so a write to another register in between starts
        // a new entry for the same register.
        if (!changes.empty()) {
            Change& last = changes.back();
            if (last.what == c.what && last.address == c.address && last.bar == c.bar &&
                last.offset == c.offset) {
                last.new_value = c.new_value;
                last.answers = c.answers;
                last.port = c.port;
                if (last.new_value == last.old_value)
                    changes.pop_back();
                continue;
            }
        }
        changes.push_back(std::move(c));
    }
    return changes;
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
    // An offset names a slot only when it is even and inside its table: the table's first offset
    // plus 2 gives COM2 or LPT2. Anything else returns "word".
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
    // Codes below LPT_MODE_COUNT reuse the short names that the port report prints.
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
    // For example, 0x3F8 prints with four digits and 0x10000 with eight.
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
    // Reached only for a What value outside the three cases above.
    return "";
}

}  // namespace

std::string ChangesText(const std::vector<Change>& changes)
{
    std::string text = "Changes to the PC:\n";
    if (changes.empty())
        return text + "  no change\n";
    // Groups the lines by kind: all BAR changes, then BIOS data area words, then ECRs, each in log
    // order, with one pass over the list per kind.
    for (Change::What what : {Change::What::kBar, Change::What::kBda, Change::What::kEcr})
        for (const Change& c : changes)
            if (c.what == what)
                text += "  " + Line(c) + "\n";
    return text;
}

// Keeps log order without grouping. A BIOS data area entry gives its raw offset as "word", not a
// COM or LPT name.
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
