// Input files by path: only regular files are machine files or dumps.
// Directories, devices (such as /dev/null) and pipes are named as what they
// are instead of being read as empty text or waited on for ever, and a read
// error is an error.
#include "sim/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

std::string FileTypeProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "it is a directory, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISFIFO(mode))
        return "it is a pipe, not a file";
    return "it is a socket, not a file";
}

namespace {

// Reads all of `fd` into `text`; false with `problem` set on a read error.
bool ReadAll(int fd, std::string* text, std::string* problem)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = std::strerror(errno);
            return false;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string InputFileProblem(const std::string& path)
{
    if (path.empty())
        return "the path is empty";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? kNoSuchFile : std::strerror(errno);
    return FileTypeProblem(st.st_mode);
}

int OpenRegularFile(const std::string& path, std::string* problem)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return -1;
    }
    struct stat st;
    *problem = ::fstat(fd, &st) != 0 ? std::strerror(errno) : FileTypeProblem(st.st_mode);
    if (problem->empty())
        return fd;
    ::close(fd);
    return -1;
}

bool ReadStandardInput(std::string* text, std::string* problem)
{
    std::string read;
    if (!ReadAll(STDIN_FILENO, &read, problem))
        return false;
    *text = std::move(read);
    return true;
}

bool ReadInputFile(const std::string& path, std::string* text, std::string* problem)
{
    // The path is looked at before it is opened (opening a device can act
    // on it), and the open file again, in case the path changed between.
    *problem = InputFileProblem(path);
    if (!problem->empty())
        return false;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0)
        return false;
    std::string read;
    const bool ok = ReadAll(fd, &read, problem);
    ::close(fd);
    if (ok)
        *text = std::move(read);
    return ok;
}

}  // namespace sim
