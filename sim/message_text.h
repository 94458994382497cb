// Text from a user's file, quoted in a one-line message: cut short and with
// control characters shown as escapes, so a huge or binary key or value
// cannot flood the terminal or break the line.
#ifndef TARVOKIN_SIM_MESSAGE_TEXT_H
#define TARVOKIN_SIM_MESSAGE_TEXT_H

#include <cstdio>
#include <string>

namespace sim {

// Bytes of quoted text a message shows before "...".
inline constexpr size_t kQuotedTextMax = 48;

// `text` in single quotes: at most kQuotedTextMax bytes of it (never half a
// UTF-8 character), then "..." when there was more; control characters as
// \xNN.
inline std::string Quoted(const std::string& text)
{
    size_t shown = text.size();
    if (shown > kQuotedTextMax) {
        shown = kQuotedTextMax;
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
            --shown;  // a UTF-8 continuation byte: cut before its character
    }
    std::string out = "'";
    for (size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "'";
    if (shown < text.size())
        out += "...";
    return out;
}

}  // namespace sim

#endif
