// Files the simulator reads on its own account (machine files and dumps):
// read whole, and refused with a message that says why when the path does
// not name a file that can be read.
#ifndef TARVOKIN_SIM_INPUT_FILE_H
#define TARVOKIN_SIM_INPUT_FILE_H

#include <string>

namespace sim {

// InputFileProblem's answer for a path where nothing exists.
inline constexpr const char* kNoSuchFile = "no such file";

// Why `path` cannot be read as an input file ("no such file", "it is a
// directory, not a file", ...); empty when it can. Only a regular file can:
// a pipe, a socket or a device cannot.
std::string InputFileProblem(const std::string& path);

// The whole text of the file at `path`; false with `problem` set when it
// cannot be read (InputFileProblem's answer, or the reason a read failed).
bool ReadInputFile(const std::string& path, std::string* text, std::string* problem);

}  // namespace sim

#endif
