// Files the simulator writes on its own account (--state, --save): a file
// the user had is replaced whole or left as it was, never cut short.
#ifndef TARVOKIN_SIM_OUTPUT_FILE_H
#define TARVOKIN_SIM_OUTPUT_FILE_H

#include <functional>
#include <string>

namespace sim {

// Why `path` cannot be written as an output file ("it is a directory, not a
// file", "No such file or directory" for a missing folder, ...); empty when
// a write can be tried. A regular file, or a new one in a folder that
// exists and may be written, can be; so can a character device (such as
// /dev/null), written in place. A directory, a pipe, a socket or a block
// device cannot.
std::string OutputFileProblem(const std::string& path);

// Whether `a` and `b` name one file (the same device and inode, links
// followed); when either does not exist, whether they name the same path.
bool SameFile(const std::string& a, const std::string& b);

// Called once the text is written, synced and closed in the temporary file,
// before the file takes the destination's name: a test stops the writer
// there.
using BeforeRename = std::function<void()>;

// Writes `text` to `path` (a symbolic link is followed). A regular file, or
// a new one, is written as a temporary file ".NAME.XXXXXX" in the same
// folder, synced, and renamed over the destination, with the permission
// bits of the file it replaces (a new file: 0666 less the umask); a
// character device is written in place. False with `problem` (the reason)
// set when any step fails: the destination is then as it was, and no
// temporary file is left.
bool WriteOutputFile(const std::string& path, const std::string& text, std::string* problem,
                     const BeforeRename& before_rename = nullptr);

}  // namespace sim

#endif
