// tarvokin-sim: runs the installer against a simulated PC described by a
// machine file, then reports the machine as the run left it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/sim.h"

namespace fs = std::filesystem;

namespace {

// Exit status for the simulator's own errors.
constexpr int kSimError = 2;

// The bundled default machine: in the source tree, else beside the program.
std::string DefaultMachine() {
    std::vector<fs::path> candidates;
#ifdef TARVOKIN_SOURCE_DIR
    candidates.push_back(fs::path(TARVOKIN_SOURCE_DIR) / "machines" / "default.toml");
#endif
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(self.parent_path() / ".." / "machines" / "default.toml");
    for (const fs::path& p : candidates)
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    return candidates.empty() ? "machines/default.toml" : candidates.front().string();
}

bool WriteFile(const std::string& path, const std::string& text, const char* what) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tarvokin-sim: cannot write the %s file %s: %s\n", what,
                     path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Everything after the first "--" belongs to the installer, unchanged.
    std::vector<std::string> words;
    int own = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            own = i;
            words.assign(argv + i + 1, argv + argc);
            break;
        }
    }

    CLI::App app{"Runs the Tarvokin installer against a simulated PC.", "tarvokin-sim"};
    app.footer("Words after -- are handed to the installer unchanged.");
    std::string machine_file, state_file, save_file;
    bool trace = false;
    app.add_option("--machine", machine_file, "machine file (default: machines/default.toml)");
    app.add_option("--state", state_file, "write the machine state after the run as JSON");
    app.add_option("--save", save_file, "write a machine file of the machine after the run");
    app.add_flag("--trace", trace, "log PCI BIOS calls, BIOS data area and I/O accesses to stderr");
    try {
        app.parse(own, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : kSimError;
    }
    if (state_file == "-") {
        std::fprintf(stderr,
                     "tarvokin-sim: --state - is not allowed: standard output belongs to the "
                     "installer\n");
        return kSimError;
    }
    if (machine_file.empty()) machine_file = DefaultMachine();

    sim::Machine machine;
    try {
        machine = sim::LoadMachine(machine_file);
    } catch (const sim::MachineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kSimError;
    }

    if (trace) sim::SimSetTrace(stderr);
    int status = sim::RunInstaller(machine, words) & 0xFF;
    sim::SimSetTrace(nullptr);

    if (!state_file.empty() && !WriteFile(state_file, sim::StateJson(machine, status), "state"))
        return kSimError;
    if (!save_file.empty() &&
        !WriteFile(save_file, sim::SavedMachineToml(machine, save_file), "machine"))
        return kSimError;
    return status;
}
