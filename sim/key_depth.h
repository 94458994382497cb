// How deep the keys of a TOML text nest, found without parsing it: a dotted
// key or table header of many thousand parts makes a recursive parser run
// out of stack, so such a text is refused before it is parsed.
#ifndef TARVOKIN_SIM_KEY_DEPTH_H
#define TARVOKIN_SIM_KEY_DEPTH_H

#include <string>

namespace sim {

struct KeyDepth {
    int parts = 0;  // most parts of one dotted key or table header
    int line = 0;   // the line where that key starts (1-based; 0: no key)
    // The first line with a non-ASCII byte outside strings and comments (0:
    // none). TOML allows such characters only there, and the parser's own
    // test for them can fail on some.
    int stray_non_ascii_line = 0;
    // The first line with a non-ASCII character right after a line-ending
    // backslash of a multi-line string and its blanks (0: none): the parser
    // runs the same test on it.
    int non_ascii_after_backslash_line = 0;
};

// The deepest dotted key of `text`. Dots inside strings and comments do not
// count; a value ends a key at '=', ',', a bracket, a brace or a line end.
KeyDepth DeepestKey(const std::string& text);

}  // namespace sim

#endif
