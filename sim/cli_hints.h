// Hints for tarvokin-sim command lines that go wrong in the usual ways: the
// installer's words typed before "--", and misspelt options. Each is one
// line that says what to type instead.
#ifndef TARVOKIN_SIM_CLI_HINTS_H
#define TARVOKIN_SIM_CLI_HINTS_H

#include <string>
#include <vector>

namespace sim {

// One option of the simulator, as typed ("--machine"), and whether it takes
// a value (the next word, or after "=").
struct CliOption {
    std::string name;
    bool takes_value;
};

// Whether the installer takes `word` as one of its options, in any case (it
// lower-cases its words): its own option table decides (IsOptionWord).
bool IsInstallerWord(const std::string& word);

// `word` as a shell reads it back: as it is when it holds only characters
// the shell takes literally, else in single quotes.
std::string ShellWord(const std::string& word);

// The option of `options` that `typed` (an unknown option, with or without
// its "=value") most likely means: the only one it begins, else the nearest
// by edit distance (a swap of two neighbouring characters counts once),
// within 2 and less than half the option's length, when no other is as near.
// "" when none is.
std::string NearestOption(const std::string& typed, const std::vector<CliOption>& options);

// The hint for `args` (argv[1..]; `program` is argv[0]), or "" when it
// needs none. Words before "--" are walked as the option parser walks them
// (an option's value skipped): an unknown option gets NearestOption's
// suggestion or the list of options; installer words (IsInstallerWord, or
// "--" and such a word, as "--add") get the command line with them moved
// after "--". -h and -help are the simulator's own help.
std::string CommandLineHint(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<CliOption>& options);

}  // namespace sim

#endif
