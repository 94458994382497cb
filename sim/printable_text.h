// Text from the user shown by the simulator: paths inside the files it
// writes (whether a machine file, UTF-8 text, can hold one, and a form fit
// for a comment line) and keys and values quoted in its messages, always
// one printable line.
#ifndef TARVOKIN_SIM_PRINTABLE_TEXT_H
#define TARVOKIN_SIM_PRINTABLE_TEXT_H

#include <string>

namespace sim {

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool IsUtf8(const std::string& text);

// `text` with every control character (0x00..0x1F, 0x7F) and every byte
// that is not part of valid UTF-8 written as \xNN: one printable line.
std::string PrintableText(const std::string& text);

// Bytes of quoted text a message shows before "...".
inline constexpr size_t kQuotedTextMax = 48;

// `text` in single quotes for a one-line message: at most kQuotedTextMax
// bytes of it (never half a UTF-8 character), then "..." when there was
// more, so a huge key cannot flood the terminal; printable as PrintableText.
std::string Quoted(const std::string& text);

}  // namespace sim

#endif
