// Paths inside the files the simulator writes: whether a machine file (UTF-8
// text) can hold one, and a form of it fit for a comment line.
#ifndef TARVOKIN_SIM_PATH_TEXT_H
#define TARVOKIN_SIM_PATH_TEXT_H

#include <string>

namespace sim {

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool IsUtf8(const std::string& text);

// `text` with every control character (0x00..0x1F, 0x7F) and every byte
// that is not part of valid UTF-8 written as \xNN: one printable line.
std::string PrintableText(const std::string& text);

}  // namespace sim

#endif
