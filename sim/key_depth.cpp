// A scanner that only knows TOML's strings, comments and the punctuation
// that ends a key: enough to count the parts of every dotted key and to find
// the non-ASCII characters the parser would classify.
#include "sim/key_depth.h"

#include <cstring>

namespace sim {

namespace {

bool IsBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    KeyDepth Run()
    {
        while (pos_ < text_.size())
            Step();
        EndKey();
        return deepest_;
    }

private:
    void Step()
    {
        const char c = text_[pos_];
        if ((c == '"' || c == '\'') && std::strchr("\n=[,{", before_)) {
            SkipString(c);
            before_ = c;
        } else if (c == '#') {
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
        } else if (c == '.') {
            if (parts_ == 0)
                StartKey();
            ++parts_;
            ++pos_;
            before_ = c;
        } else {
            if (c != ' ' && c != '\t' && c != '\r')
                before_ = c;
            if (static_cast<unsigned char>(c) >= 0x80 && deepest_.stray_non_ascii_line == 0)
                deepest_.stray_non_ascii_line = line_;
            if (c == '\n' || std::strchr("=,[]{}", c))
                EndKey();
            if (c == '\n')
                ++line_;
            ++pos_;
        }
    }

    // A key of n dots has n + 1 parts; the line is the one it started on.
    void StartKey()
    {
        parts_ = 1;
        key_line_ = line_;
    }
    void EndKey()
    {
        if (parts_ > deepest_.parts) {
            deepest_.parts = parts_;
            deepest_.line = key_line_;
        }
        parts_ = 0;
    }

    bool At(const char* s) const { return text_.compare(pos_, std::strlen(s), s) == 0; }

    // Past a basic or literal string, one-line or multi-line (lines counted).
    void SkipString(char quote)
    {
        const char triple[] = {quote, quote, quote, '\0'};
        const bool multi = At(triple);
        pos_ += multi ? 3 : 1;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && quote == '"') {
                SkipEscape(multi);
                continue;
            }
            if (c == '\n') {
                ++line_;
                if (!multi)
                    return;  // an unterminated string: the parser says so
            }
            if (multi && At(triple)) {
                pos_ += 3;
                // Up to two more quotes belong to the string's text.
                for (int extra = 0; extra < 2 && pos_ < text_.size() && text_[pos_] == quote;
                     ++extra)
                    ++pos_;
                return;
            }
            ++pos_;
            if (!multi && c == quote)
                return;
        }
    }

    // Past a backslash and what it escapes. In a multi-line string the blanks
    // and line ends after it are trimmed: the parser classifies each of them,
    // and the character after them, with a test that fails on some non-ASCII
    // characters, so such a character there is noted.
    void SkipEscape(bool multi)
    {
        ++pos_;
        const size_t escaped = pos_;
        while (multi && pos_ < text_.size() && IsBlankOrLineEnd(text_[pos_])) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size())
            return;
        if (multi && static_cast<unsigned char>(text_[pos_]) >= 0x80 &&
            deepest_.non_ascii_after_backslash_line == 0)
            deepest_.non_ascii_after_backslash_line = line_;
        if (pos_ == escaped) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;  // the escaped character itself
        }
    }

    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    int parts_ = 0;
    int key_line_ = 0;
    // The last character on this line outside strings and comments, blanks
    // left out ('\n' at a line start). A quote opens a string only after one
    // of "\n=[,{", where a key or a value starts; anywhere else (inside a
    // number, after a string) the parser reads it as part of a value or
    // stops there, and the characters after it count as outside strings.
    char before_ = '\n';
    KeyDepth deepest_;
};

}  // namespace

KeyDepth DeepestKey(const std::string& text)
{
    return Scanner(text).Run();
}

}  // namespace sim
