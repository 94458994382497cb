/*
 * Checks and escapes byte strings as UTF-8. Utf8Length decodes one sequence and returns 0 for a
 * bad lead byte, a truncated sequence, a non-continuation byte, an overlong form, a surrogate or
 * anything past U+10FFFF. IsUtf8 walks the text with it, PrintableText uses it to copy whole valid
 * characters and escape everything else, and Quoted cuts the text to length before handing it to
 * PrintableText.
 */
#include "sim/printable_text.h"

#include <cstdio>

namespace sim {

namespace {

// Length of the valid UTF-8 sequence at `text[at]`; 0 when there is none.
size_t Utf8Length(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Continuation bytes 0x80..0xBF, 0xC0, 0xC1 and 0xF5..0xFF used as a lead all reach the final
    // else and give 0; 0xC0 and 0xC1 could only begin overlong forms.
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence that would run past the end of the text is invalid, not read out of range.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    // kFirst, indexed by length, is the smallest code point that needs that many bytes. For
    // example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected as overlong.
    const unsigned kFirst[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < kFirst[length] || surrogate || code > 0x10FFFF ? 0 : length;
}

bool Control(unsigned char c)
{
    // Tab, CR and LF are included, so PrintableText escapes them too and the result stays on one
    // line.
    return c < 0x20 || c == 0x7F;
}

}  // namespace

bool IsUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    size_t shown = text.size();
    if (shown > kQuotedTextMax) {
        shown = kQuotedTextMax;
        // text[shown] is the first byte cut off. If it is a continuation byte, the cut backs up to
        // its lead byte, so the whole character goes. With a two-byte character at bytes 47 and
        // 48, shown becomes 47.
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
            --shown;  // a UTF-8 continuation byte: cut before its character
    }
    return "'" + PrintableText(text.substr(0, shown)) + "'" + (shown < text.size() ? "..." : "");
}

std::string PrintableText(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // An invalid byte is escaped alone and decoding resumes at the next byte; escaped holds
        // the four characters of \xNN plus the terminator.
        if (length == 0 || (length == 1 && Control(c))) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

}  // namespace sim
