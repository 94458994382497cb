// Shows a whole-run fuzz input as a golden-style case: writes machine.toml,
// args and (when the input has one) vlconfig.cfg into a folder, so a finding
// can be run with tarvokin-sim and kept as a golden case.
//   show_whole_run_case INPUT OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/whole_run_case.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUT_DIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const fuzz::WholeRunCase c = fuzz::DecodeWholeRun(bytes.data(), bytes.size());
    const fs::path out = argv[2];
    fs::create_directories(out);
    std::ofstream(out / "machine.toml")
        << sim::SavedMachineToml(c.machine, (out / "machine.toml").string());
    std::string args = "--";
    for (const std::string& w : c.words)
        args += " " + w;
    std::ofstream(out / "args") << args << "\n";
    if (c.base_file)
        std::ofstream(out / "vlconfig.cfg", std::ios::binary) << *c.base_file;
    std::printf("%s\n", args.c_str());
    return 0;
}
