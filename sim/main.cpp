// tarvokin-sim: runs the installer against a simulated PC described by a
// machine file or a pciutils dump, then reports the machine as the run left
// it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "dos/command_tail.h"
#include "driver/custom_base.h"
#include "driver/driver.h"
#include "sim/cli_hints.h"
#include "sim/dump_machine.h"
#include "sim/input_file.h"
#include "sim/output_file.h"
#include "sim/run_invariants.h"
#include "sim/sim.h"

namespace fs = std::filesystem;

namespace {

// Exit status for the simulator's own errors.
constexpr int kSimError = 2;

// The bundled default machine, found from where this program is:
//  1. <program dir>/../share/tarvokin/machines/default.toml, the install
//     tree's (any prefix, a package's unpacked root included);
//  2. only for the program in the build tree it was built in (its folder is
//     TARVOKIN_BUILD_DIR): the source tree's machines/default.toml.
// A program anywhere else never looks into the source tree, even when it
// still exists. Neither found: the install tree's path, which the loader's
// message names.
std::string DefaultMachine()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "machines/default.toml";
    const fs::path installed =
        (self.parent_path() / ".." / "share" / "tarvokin" / "machines" / "default.toml")
            .lexically_normal();
    if (fs::is_regular_file(installed, ec))
        return installed.string();
#if defined(TARVOKIN_BUILD_DIR) && defined(TARVOKIN_SOURCE_DIR)
    if (fs::equivalent(self.parent_path(), TARVOKIN_BUILD_DIR, ec))
        return (fs::path(TARVOKIN_SOURCE_DIR) / "machines" / "default.toml").string();
#endif
    return installed.string();
}

void Error(const std::string& message)
{
    std::fprintf(stderr, "tarvokin-sim: %s\n", message.c_str());
}

// The base file the installer reads from the current folder.
constexpr const char* kBaseFile = BASE_FILE_NAME;

// `--lspci -` reads the dump from standard input; messages name it so.
constexpr const char* kStandardInput = "(standard input)";

// The simulator's version is the installer's: its number, then the
// installer's whole version text.
std::string VersionLine()
{
    const std::string installer = TARVOKIN_VERSION;
    return "tarvokin-sim " + installer.substr(0, installer.find(' ')) + " (installer " + installer +
           ")";
}

bool WriteFile(const std::string& path, const std::string& text, const std::string& what)
{
    std::string problem;
    if (sim::WriteOutputFile(path, text, &problem))
        return true;
    Error("cannot write the " + what + " file " + path + ": " + problem);
    return false;
}

struct Options {
    std::string machine_file, lspci_file, state_file, save_file, base_file;
    std::string com = "3F8", lpt = "378", plug = "none";
    bool trace = false, changes = false, check_invariants = false;
    std::vector<std::string> words;
};

// A file the run writes: its option, its path and what it holds.
struct Output {
    const char* option;
    std::string path;
    const char* what;
};

// The files the run reads, each with what it is, as far as they exist; and
// standard output and error when they are files (a file written there and
// then replaced would lose what the run wrote to it).
std::vector<std::pair<std::string, std::string>> RunFiles(const Options& o, const sim::Machine& m)
{
    std::vector<std::pair<std::string, std::string>> files;
    if (o.lspci_file.empty())
        files.emplace_back(o.machine_file, "the machine file this run reads");
    else if (o.lspci_file != "-")  // standard input is no file to replace
        files.emplace_back(o.lspci_file, "the dump file this run reads");
    if (o.lspci_file.empty() && m.pci_bios && !m.pci_bios->dump.empty())
        files.emplace_back(m.pci_bios->dump_path,
                           "the dump file the machine file names this run reads");
    // The base file the run reads, and the names that differ from it only
    // in case, which the user may mean as well.
    std::vector<std::string> names;
    const std::string base = sim::SimBaseFile(kBaseFile, &names);
    if (fs::exists(fs::symlink_status(base)))
        files.emplace_back(base, "the base file " + base + " this run reads");
    for (const std::string& name : names)
        if (name != base)
            files.emplace_back(name, "the base file " + name + ", whose name differs from " + base +
                                         " only in case");
    std::error_code ec;
    if (fs::is_regular_file("/dev/stdout", ec))
        files.emplace_back("/dev/stdout", "standard output, where the installer writes");
    if (fs::is_regular_file("/dev/stderr", ec))
        files.emplace_back("/dev/stderr", "standard error, where this run reports");
    return files;
}

// Whether the run may write its files: none replaces a file it reads, the
// two are not one file, each can be written, and the saved machine can name
// its dump. Checked before the run; false with the message printed.
bool OutputsCanBeWritten(const Options& o, const sim::Machine& m)
{
    std::vector<Output> outputs;
    if (!o.state_file.empty())
        outputs.push_back({"--state", o.state_file, "state"});
    if (!o.save_file.empty())
        outputs.push_back({"--save", o.save_file, "machine"});
    const auto files = RunFiles(o, m);
    for (const Output& out : outputs) {
        for (const auto& [path, what] : files) {
            if (sim::SameFile(out.path, path) && fs::exists(path)) {
                Error(std::string(out.option) + " " + out.path + " would replace " + what +
                      "; name another file");
                return false;
            }
        }
    }
    if (outputs.size() == 2 && sim::SameFile(o.state_file, o.save_file)) {
        Error("--state " + o.state_file + " and --save " + o.save_file +
              " name the same file; name two files");
        return false;
    }
    for (const Output& out : outputs) {
        std::string problem = sim::OutputFileProblem(out.path);
        if (problem.empty() && out.path == o.save_file)
            problem = sim::SavedMachineProblem(m, out.path);
        if (!problem.empty()) {
            Error(std::string("cannot write the ") + out.what + " file " + out.path + ": " +
                  problem);
            return false;
        }
    }
    return true;
}

// Words CLI11 took as positional: only those after "--" belong to the
// installer; a stray word before it is an error.
bool WordsCameAfterDashes(int argc, char** argv, const std::vector<std::string>& words)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            return words.size() == static_cast<size_t>(argc - i - 1);
    return words.empty();
}

// Length of the command tail DOS would hand the installer for `words`: the
// text after the program name, a blank before each word, as the shell
// copies it to the program segment prefix (its length byte at 0x80).
size_t DosTailLength(const std::vector<std::string>& words)
{
    size_t length = 0;
    for (const std::string& w : words)
        length += 1 + w.size();
    return length;
}

// The --lspci machine; false (with the message printed) when it cannot start.
bool BuildDumpMachine(const Options& o, sim::Machine* machine)
{
    sim::DumpMachineOptions d;
    std::string why;
    if (!sim::ParseBaseList(o.com, BDA_COM_WORDS, &d.com, &why)) {
        Error("--com " + o.com + ": " + why);
        return false;
    }
    if (!sim::ParseBaseList(o.lpt, BDA_LPT_WORDS, &d.lpt, &why)) {
        Error("--lpt " + o.lpt + ": " + why);
        return false;
    }
    d.loopback = o.plug == "loopback";
    const bool from_stdin = o.lspci_file == "-";
    const std::string name = from_stdin ? kStandardInput : o.lspci_file;
    std::vector<std::string> left_out;
    try {
        if (from_stdin) {
            // A terminal would wait for a dump typed in by hand.
            if (::isatty(STDIN_FILENO)) {
                Error("--lspci -: standard input is a terminal; pipe the dump in: lspci -xxx | "
                      "tarvokin-sim --lspci - ...");
                return false;
            }
            std::string text, problem;
            if (!sim::ReadStandardInput(&text, &problem))
                throw sim::MachineError(name, 0, problem);
            *machine = sim::MachineFromDumpText(text, name, "", d, &left_out);
        } else {
            *machine = sim::MachineFromDump(o.lspci_file, d, &left_out);
        }
    } catch (const sim::MachineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    if (!left_out.empty()) {
        // The first few addresses say which: a server's dump may hold many.
        constexpr size_t kShown = 3;
        std::string list;
        for (size_t i = 0; i < left_out.size() && i < kShown; ++i)
            list += (i ? ", " : "") + left_out[i];
        if (left_out.size() > kShown)
            list += " and " + std::to_string(left_out.size() - kShown) + " more";
        Error(name + ": " + std::to_string(left_out.size()) +
              (left_out.size() == 1 ? " function" : " functions") +
              " outside PCI domain 0000 left out (" + list +
              "): the PCI BIOS sees domain 0000 only");
    }
    if (sim::CardFunctionCount(*machine) == 0)
        Error(name + " holds no card functions; running anyway");
    return true;
}

// A machine file that did not load may be a dump given to --machine; true
// (with the hint printed) when it is.
bool DumpGivenAsMachine(const std::string& path)
{
    std::string text, problem;
    if (!sim::ReadInputFile(path, &text, &problem) || !sim::LooksLikePciDump(text))
        return false;
    Error(path + " is a pciutils dump, not a machine file: use --lspci " + sim::ShellWord(path));
    return true;
}

// The simulator's options as the hints know them.
std::vector<sim::CliOption> CliOptions(const CLI::App& app)
{
    std::vector<sim::CliOption> options;
    for (const CLI::Option* opt : app.get_options())
        for (const std::string& name : opt->get_lnames())
            options.push_back({"--" + name, opt->get_items_expected_max() > 0});
    // --help, which the parser adds first, goes last, after --version.
    std::stable_partition(options.begin(), options.end(),
                          [](const sim::CliOption& c) { return c.name != "--help"; });
    return options;
}

// Prints the run's invariant violations; true when there are none.
bool ReportViolations(const std::vector<std::string>& violations)
{
    for (const std::string& v : violations)
        Error("invariant: " + v);
    return violations.empty();
}

// The command line: the parser, what it fills in, and the options that
// later steps ask about.
struct CommandLine {
    CLI::App app{"Runs the Tarvokin installer against a simulated PC.", "tarvokin-sim"};
    Options o;
    CLI::Option* machine = nullptr;
    CLI::Option* lspci = nullptr;
    CLI::Option* base_file = nullptr;
};

void DeclareOptions(CommandLine& cl)
{
    CLI::App& app = cl.app;
    Options& o = cl.o;
    app.footer("Words after -- are handed to the installer as DOS hands them over: one "
               "command tail, split at blanks and tabs.\n"
               "See man tarvokin-sim; the full reference is docs/machine-files.md.");
    cl.machine = app.add_option("--machine", o.machine_file,
                                "machine file (default: the bundled default machine)");
    cl.lspci =
        app.add_option("--lspci", o.lspci_file,
                       "run on the PC a pciutils dump (lspci -xxx) describes; - = standard input");
    cl.lspci->excludes(cl.machine);
    app.add_option("--com", o.com, "with --lspci: BIOS COM table, hex bases or none (default 3F8)")
        ->needs(cl.lspci);
    app.add_option("--lpt", o.lpt, "with --lspci: BIOS LPT table, hex bases or none (default 378)")
        ->needs(cl.lspci);
    app.add_option("--plug", o.plug, "with --lspci: plug on every card port (loopback or none)")
        ->check(CLI::IsMember({"loopback", "none"}))
        ->needs(cl.lspci);
    app.add_option("--state", o.state_file, "write the machine state after the run as JSON");
    app.add_option("--save", o.save_file, "write a machine file of the machine after the run");
    app.add_flag("--trace", o.trace,
                 "log PCI BIOS calls, BIOS data area and I/O accesses to stderr");
    app.add_flag("--changes", o.changes, "after the run, list its changes to the PC on stderr");
    app.add_flag("--check-invariants", o.check_invariants,
                 "after the run, check what it touched; violations on stderr, exit status 2");
    cl.base_file = app.add_option("--base-file", o.base_file,
                                  "the file the installer reads as its " + std::string(kBaseFile) +
                                      " (default: that name in the current folder, in any case)");
    app.set_version_flag("--version", VersionLine(), "print the version and exit");
    app.add_option("words", o.words, "the installer's command line (after --)");
}

// A step that may end the program returns its exit status; kGoOn lets the
// run go on.
constexpr int kGoOn = -1;

// The hints for a command line gone wrong, then CLI11's parse.
int ParseCommandLine(CommandLine& cl, int argc, char** argv)
{
    const std::string hint = sim::CommandLineHint(
        argv[0], std::vector<std::string>(argv + 1, argv + argc), CliOptions(cl.app));
    if (!hint.empty()) {
        Error(hint);
        return kSimError;
    }
    try {
        cl.app.parse(argc, argv);
    } catch (const CLI::ExcludesError&) {
        Error("--machine and --lspci exclude each other: the PC comes from a machine file or "
              "from a dump");
        return kSimError;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return cl.app.exit(e);
        Error(e.what());
        return kSimError;
    }
    if (!WordsCameAfterDashes(argc, argv, cl.o.words)) {
        Error("unexpected argument '" + cl.o.words.front() +
              "' (the installer's words go after --)");
        return kSimError;
    }
    return kGoOn;
}

// What CLI11 cannot check: paths that are no paths, outputs on standard
// output, a named base file that is not there, a command tail DOS could not
// hold.
int CheckArguments(const CommandLine& cl)
{
    const Options& o = cl.o;
    for (const auto& [option, path] :
         {std::pair{"--state", &o.state_file}, std::pair{"--save", &o.save_file}}) {
        if (*path == "-") {
            Error(std::string(option) +
                  " - is not allowed: standard output belongs to the installer");
            return kSimError;
        }
    }
    for (const CLI::Option* path : {cl.machine, cl.lspci, cl.base_file}) {
        if (path->count() > 0 && path->as<std::string>().empty()) {
            Error(path->get_name() + " '': the path is empty; name a file");
            return kSimError;
        }
    }
    // A base file named on the command line must be there: the installer
    // would only report an open error, which the user did not ask for.
    if (cl.base_file->count() > 0) {
        const std::string problem = sim::InputFileProblem(o.base_file);
        if (!problem.empty()) {
            Error("--base-file " + o.base_file + ": cannot read the base file: " + problem);
            return kSimError;
        }
    }
    const size_t tail = DosTailLength(o.words);
    if (tail > kMaxTailLength) {
        Error("the installer's words make a DOS command tail of " + std::to_string(tail) +
              " characters (a blank before each word); DOS hands a program at most " +
              std::to_string(kMaxTailLength));
        return kSimError;
    }
    return kGoOn;
}

// The machine of the run, from the dump, the machine file or the default
// machine; false (with the message printed) when it cannot start.
bool BuildMachine(CommandLine& cl, sim::Machine* m)
{
    if (cl.lspci->count() > 0)
        return BuildDumpMachine(cl.o, m);
    if (cl.machine->count() == 0)
        cl.o.machine_file = DefaultMachine();
    try {
        *m = sim::LoadMachine(cl.o.machine_file);
    } catch (const sim::MachineError& e) {
        if (!DumpGivenAsMachine(cl.o.machine_file))
            std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

// Runs the installer on m, then writes what the options ask for; the
// installer's exit status, or the simulator's own error.
int RunAndReport(const Options& o, sim::Machine& m)
{
    std::optional<sim::Machine> before;
    if (o.check_invariants)
        before = m;
    if (o.trace)
        sim::SimSetTrace(stderr);
    sim::SimSetNotes(stderr);
    int status = sim::RunInstaller(m, o.words) & 0xFF;
    sim::SimSetTrace(nullptr);
    sim::SimSetNotes(nullptr);
    if (o.changes)
        std::fputs(sim::ChangesText(sim::ChangeList(m)).c_str(), stderr);

    if (!o.state_file.empty() &&
        !WriteFile(o.state_file, sim::StateJson(m, status, o.changes), "state"))
        return kSimError;
    if (!o.save_file.empty() &&
        !WriteFile(o.save_file, sim::SavedMachineToml(m, o.save_file), "machine"))
        return kSimError;
    if (before && !ReportViolations(sim::CheckRunInvariants(*before, m.log, status)))
        return kSimError;
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine cl;
    DeclareOptions(cl);
    int status = ParseCommandLine(cl, argc, argv);
    if (status == kGoOn)
        status = CheckArguments(cl);
    if (status != kGoOn)
        return status;
    sim::SimSetBaseFile(cl.o.base_file);
    sim::Machine m;
    if (!BuildMachine(cl, &m) || !OutputsCanBeWritten(cl.o, m))
        return kSimError;
    return RunAndReport(cl.o, m);
}
