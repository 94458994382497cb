// The fuzz targets' working folder: a private one under the temporary
// directory, made current at start-up (the targets write their base file or
// dump there, and read a machine file's `dump` path from it) and removed with
// what it holds when the process exits.
#ifndef TARVOKIN_FUZZ_PRIVATE_FOLDER_H
#define TARVOKIN_FUZZ_PRIVATE_FOLDER_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline std::string& PrivateFolderPath()
{
    static std::string path;
    return path;
}

inline void RemovePrivateFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(PrivateFolderPath(), ec);
}

// Makes the folder and enters it; aborts when it cannot.
inline void EnterPrivateFolder()
{
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    std::string pattern = (tmp / "tarvokin-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0)
        std::abort();
    PrivateFolderPath() = pattern;
    std::atexit(RemovePrivateFolder);
}

}  // namespace fuzz

#endif
