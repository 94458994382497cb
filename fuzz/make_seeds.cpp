// Writes the whole-run seed corpus: one input per golden case that runs a
// machine file (its machine, its installer words, its base file).
//   make_whole_run_seeds GOLDEN_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/whole_run_case.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The installer's words of an args line: those after "--".
std::vector<std::string> InstallerWords(const std::string& args)
{
    std::istringstream in(args);
    std::vector<std::string> words;
    std::string w;
    bool after = false;
    while (in >> w) {
        if (after)
            words.push_back(w);
        if (w == "--")
            after = true;
    }
    return words;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GOLDEN_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    fs::create_directories(argv[2]);
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        const fs::path dir = entry.path();
        if (!entry.is_directory() || !fs::exists(dir / "args") || !fs::exists(dir / "machine.toml"))
            continue;
        sim::Machine m;
        try {
            m = sim::LoadMachine((dir / "machine.toml").string());
        } catch (const sim::MachineError&) {
            continue;  // a case about a rejected machine file
        }
        std::optional<std::string> base_file;
        if (fs::exists(dir / "vlconfig.cfg"))
            base_file = ReadText(dir / "vlconfig.cfg");
        const std::vector<uint8_t> bytes =
            fuzz::EncodeWholeRun(m, InstallerWords(ReadText(dir / "args")), base_file);
        std::string name = fs::relative(dir, argv[1]).string();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        std::ofstream out(fs::path(argv[2]) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ++written;
    }
    std::printf("%d seeds\n", written);
    return 0;
}
