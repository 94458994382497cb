// Output files written through a temporary file and a rename, so that a
// failed or interrupted write leaves the destination as it was.
#include "sim/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sim/input_file.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// The path a write goes to: a symbolic link's target, so the link stays.
std::string Target(const std::string& path)
{
    struct stat st;
    char resolved[PATH_MAX];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The permission bits a plain create would give a new file.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string ErrnoText()
{
    return std::strerror(errno);
}

// Writes all of `text` to `fd`; false with errno set.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A character device holds no file to lose: it is written as it stands.
bool WriteDevice(const std::string& path, const std::string& text, std::string* problem)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = ErrnoText();
        return false;
    }
    const bool written = WriteAll(fd, text);
    if (!written)
        *problem = ErrnoText();
    if (::close(fd) != 0 && written) {
        *problem = ErrnoText();
        return false;
    }
    return written;
}

// The temporary file's name pattern beside `target`, within the length a
// name may have.
std::string TemporaryPattern(const std::string& target)
{
    constexpr size_t kNameRoom = NAME_MAX - sizeof(".") - sizeof(".XXXXXX") + 2;
    const std::string name = fs::path(target).filename().string().substr(0, kNameRoom);
    return (fs::path(FolderOf(target)) / ("." + name + ".XXXXXX")).string();
}

// Writes, syncs and closes the temporary file `fd`; empty, or the reason
// it failed.
std::string FillTemporary(int fd, const std::string& text, mode_t mode)
{
    std::string problem;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0)
        problem = ErrnoText();
    if (::close(fd) != 0 && problem.empty())
        problem = ErrnoText();
    return problem;
}

// Syncs the folder, so that the rename outlives a crash; a folder that
// cannot be synced (some file systems) takes nothing from the write.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string OutputFileProblem(const std::string& path)
{
    if (path.empty())
        return "the path is empty";
    const std::string target = Target(path);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode))
            return "";
        if (!S_ISREG(st.st_mode))
            return FileTypeProblem(st.st_mode);
    } else if (errno != ENOENT) {
        return ErrnoText();
    }
    const std::string folder = FolderOf(target);
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0)
        return ErrnoText();
    if (!S_ISDIR(dir.st_mode))
        return std::strerror(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return ErrnoText();
    return "";
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    const bool a_exists = ::stat(a.c_str(), &sa) == 0;
    const bool b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a_exists || b_exists)
        return false;
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(a, ec), ec) ==
           fs::weakly_canonical(fs::absolute(b, ec), ec);
}

bool WriteOutputFile(const std::string& path, const std::string& text, std::string* problem,
                     const BeforeRename& before_rename)
{
    *problem = OutputFileProblem(path);
    if (!problem->empty())
        return false;
    const std::string target = Target(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISCHR(st.st_mode))
        return WriteDevice(target, text, problem);

    std::string temporary = TemporaryPattern(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *problem = ErrnoText();
        return false;
    }
    const mode_t mode = exists ? st.st_mode & 07777 : NewFileMode();
    *problem = FillTemporary(fd, text, mode);
    if (!problem->empty()) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (before_rename)
        before_rename();
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        *problem = ErrnoText();
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace sim
