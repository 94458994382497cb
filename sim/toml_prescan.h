// What a TOML text holds that the parser cannot take safely, found without
// parsing it: a dotted key or table header of many thousand parts makes the
// recursive parser run out of stack, its whitespace test fails on some
// non-ASCII characters, and control characters, which TOML forbids, reach
// its checks in many ways. Such a text is refused before it is parsed.
#ifndef TARVOKIN_SIM_TOML_PRESCAN_H
#define TARVOKIN_SIM_TOML_PRESCAN_H

#include <string>

namespace sim {

struct TomlPrescan {
    int key_parts = 0;  // most parts of one dotted key or table header
    int key_line = 0;   // the line where that key starts (1-based; 0: no key)
    // The first line with a non-ASCII byte outside strings and comments (0:
    // none). TOML allows such characters only there, and the parser's own
    // test for them can fail on some.
    int stray_non_ascii_line = 0;
    // The first line with a non-ASCII character right after a line-ending
    // backslash of a multi-line string and its blanks (0: none): the parser
    // runs the same test on it.
    int non_ascii_after_backslash_line = 0;
    // The first line with a control character, which TOML allows nowhere but
    // a tab and a CR before LF (0: none), and that character.
    int control_character_line = 0;
    unsigned char control_character = 0;
};

// Scans `text`. Dots inside strings and comments do not count towards a
// key's parts; a value ends a key at '=', ',', a bracket, a brace or a line
// end.
TomlPrescan PrescanToml(const std::string& text);

}  // namespace sim

#endif
