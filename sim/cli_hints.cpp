// Hints for command lines that put the installer's words before "--" or
// misspell an option.
#include "sim/cli_hints.h"

#include <algorithm>
#include <cstring>

#include "driver/options.h"

namespace sim {

namespace {

// Only ASCII letters change; every other byte, non-ASCII ones included, is kept as it is.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

// Edit distance with a swap of two neighbouring characters as one edit
// ("chnages" is one from "changes").
size_t EditDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i characters of a and the first j of b; the first
    // row and column cost one insertion or deletion per character.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // The swap case: the last two characters of both prefixes are the same pair reversed,
            // so one edit covers both. For "chnages" against "changes", at i = j = 4 ("chna",
            // "chan") d[2][2] is 0, so d[4][4] becomes 1, and the matching "ges" keeps the total
            // at 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string WithoutDashes(const std::string& s)
{
    // find_first_not_of gives npos for "" or all dashes; the min turns that into an empty result
    // instead of an out-of-range substr.
    return s.substr(std::min(s.find_first_not_of('-'), s.size()));
}

const CliOption* Find(const std::vector<CliOption>& options, const std::string& name)
{
    for (const CliOption& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

std::string OptionList(const std::vector<CliOption>& options)
{
    std::string list;
    for (const CliOption& o : options)
        list += (list.empty() ? "" : ", ") + o.name;
    return list;
}

}  // namespace

bool IsInstallerWord(const std::string& word)
{
    // The installer's table sees the lower-cased word, so case never matters here; the temporary
    // string lives until the call returns.
    return IsOptionWord(Lower(word).c_str()) != 0;
}

std::string ShellWord(const std::string& word)
{
    // Plain means non-empty and made only of these characters; anything else, the empty word
    // included, is quoted. Inside the quotes each ' becomes '\'' (close, escaped quote, reopen),
    // so it's gives 'it'\''s'.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_-+=:,./@%", c);
    });
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string NearestOption(const std::string& typed, const std::vector<CliOption>& options)
{
    // Only the name counts: "--chnages=x" is compared as "chnages". When exactly one option's name
    // starts with it, that option wins outright, however far it is by edit distance; when several
    // do, the distance decides.
    const std::string name = WithoutDashes(typed.substr(0, typed.find('=')));
    if (name.empty())
        return "";
    std::vector<const CliOption*> begun;
    for (const CliOption& o : options)
        if (WithoutDashes(o.name).rfind(name, 0) == 0)
            begun.push_back(&o);
    if (begun.size() == 1)
        return begun.front()->name;
    const CliOption* nearest = nullptr;
    size_t best = SIZE_MAX;
    bool tie = false;
    for (const CliOption& o : options) {
        const std::string candidate = WithoutDashes(o.name);
        const size_t d = EditDistance(name, candidate);
        // A candidate is dropped at distance 3 or more, or when twice the distance reaches its
        // length: at distance 2 a four-letter option is dropped and a five-letter one kept.
        if (d > 2 || 2 * d >= candidate.size())
            continue;
        if (d < best) {
            best = d;
            nearest = &o;
            tie = false;
        } else if (d == best) {
            tie = true;
        }
    }
    return nearest && !tie ? nearest->name : "";
}

std::string CommandLineHint(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<CliOption>& options)
{
    std::vector<std::string> kept, moved;
    std::string unknown;
    size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        const std::string& a = args[i];
        // A known long option stays, and when it takes a value and has no "=", its next word stays
        // with it, so a value is never mistaken for an installer word. An unknown one loses a dash
        // and is tried as an installer word ("--add" is moved as "-add").
        if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(0, a.find('='));
            if (const CliOption* o = Find(options, name)) {
                kept.push_back(a);
                if (o->takes_value && name == a && i + 1 < args.size())
                    kept.push_back(args[++i]);
            } else if (IsInstallerWord(a.substr(1))) {
                moved.push_back(a.substr(1));
            } else if (unknown.empty()) {
                unknown = a;
            }
        } else if (a == "-h" || Lower(a) == "-help") {
            kept.push_back(a);
        } else if (IsInstallerWord(a)) {
            moved.push_back(a);
        } else if (a.size() > 1 && a[0] == '-' && unknown.empty()) {
            unknown = a;
        } else {
            kept.push_back(a);
        }
    }
    // An unknown option outranks moved words: the hint is about it alone.
    if (!unknown.empty()) {
        const std::string nearest = NearestOption(unknown, options);
        if (!nearest.empty())
            return "unknown option " + ShellWord(unknown) + "; did you mean " + nearest + "?";
        return "unknown option " + ShellWord(unknown) + "; the options are " + OptionList(options) +
               " (the installer's words go after --)";
    }
    if (moved.empty())
        return "";
    std::string line = ShellWord(program);
    for (const std::string& k : kept)
        line += " " + ShellWord(k);
    line += " --";
    for (const std::string& m : moved)
        line += " " + ShellWord(m);
    // ++i steps past the original "--", and the words after it follow the moved words unchanged.
    // Without a "--", i is already at the end and nothing is added.
    for (++i; i < args.size(); ++i)
        line += " " + ShellWord(args[i]);
    return "installer words go after --: " + line;
}

}  // namespace sim
