// Input files by path: directories and devices (such as /dev/null) are not
// machine files or dumps, so they are named as what they are instead of
// being read as empty text.
#include "sim/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

std::string InputFileProblem(const std::string& path)
{
    if (path.empty())
        return "the path is empty";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? kNoSuchFile : std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a directory, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "it is a device, not a file";
    return "";
}

bool ReadInputFile(const std::string& path, std::string* text, std::string* problem)
{
    *problem = InputFileProblem(path);
    if (!problem->empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *problem = std::strerror(errno);
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        *problem = "read error";
        return false;
    }
    *text = out.str();
    return true;
}

}  // namespace sim
