// Runs a fuzz target's entry points on saved inputs, without libFuzzer: the
// regression corpus replayed by any compiler in any build.
//   fuzz_replay_TARGET FILE-OR-FOLDER...
// Every file is read first (LLVMFuzzerInitialize may change the current
// folder), then handed to LLVMFuzzerTestOneInput in name order; a failing
// input aborts the run right after its name is printed on standard error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

void Add(const fs::path& file, std::vector<Input>* inputs)
{
    std::ifstream in(file, std::ios::binary);
    inputs->push_back({file.string(), {std::istreambuf_iterator<char>(in), {}}});
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        if (!fs::is_directory(arg)) {
            Add(arg, &inputs);
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(arg))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            Add(f, &inputs);
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 1;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const Input& input : inputs) {
        std::fprintf(stderr, "%s\n", input.name.c_str());
        LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return 0;
}
