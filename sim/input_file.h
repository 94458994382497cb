// Files the simulator reads on its own account (machine files and dumps):
// read whole, and refused with a message that says why when the path does
// not name a file that can be read.
#ifndef TARVOKIN_SIM_INPUT_FILE_H
#define TARVOKIN_SIM_INPUT_FILE_H

#include <sys/types.h>

#include <string>

namespace sim {

// Why a file of `mode` (st_mode) is not a regular file ("it is a directory,
// not a file", "it is a device, not a file", "it is a pipe, not a file",
// "it is a socket, not a file"); empty for a regular file.
std::string FileTypeProblem(mode_t mode);

// InputFileProblem's answer for a path where nothing exists.
inline constexpr const char* kNoSuchFile = "no such file";

// Why `path` cannot be read as an input file ("no such file", "it is a
// directory, not a file", ...); empty when it can. Only a regular file can:
// a pipe, a socket or a device cannot.
std::string InputFileProblem(const std::string& path);

// Opens `path` for reading if it is a regular file: the open does not wait
// (a pipe with no writer would block for ever) and what it opened is judged
// by its descriptor, so the path cannot change in between. The descriptor,
// or -1 with `problem` set (strerror, or FileTypeProblem's answer).
int OpenRegularFile(const std::string& path, std::string* problem);

// The whole text of the file at `path`; false with `problem` set when it
// cannot be read (InputFileProblem's answer, or the reason a read failed).
bool ReadInputFile(const std::string& path, std::string* text, std::string* problem);

// All of standard input, whatever it is (a pipe, a file, a terminal): read
// only when the user names it with `-`. False with `problem` set when a read
// fails.
bool ReadStandardInput(std::string* text, std::string* problem);

}  // namespace sim

#endif
