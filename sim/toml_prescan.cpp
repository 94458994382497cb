// A scanner that only knows TOML's strings, comments and the punctuation
// that ends a key: enough to count the parts of every dotted key and to find
// the non-ASCII characters the parser would classify.
#include "sim/toml_prescan.h"

#include <cstring>

namespace sim {

namespace {

// What some editors put before a UTF-8 text.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// TOML's control characters: U+0000 to U+001F and U+007F, but for tab and
// the line end (LF, or CR LF).
bool IsControlCharacter(const std::string& text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n')
        return false;
    if (c == '\r')
        return i + 1 >= text.size() || text[i + 1] != '\n';
    return c < 0x20 || c == 0x7F;
}

void FindControlCharacter(const std::string& text, TomlPrescan* found)
{
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsControlCharacter(text, i)) {
            found->control_character_line = line;
            found->control_character = static_cast<unsigned char>(text[i]);
            return;
        }
        line += text[i] == '\n';
    }
}

bool IsBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the parser's look-ahead over a value that starts with a digit or a
// sign stops: blanks, line ends, ',', ']', '}' and a comment.
bool EndsWord(char c)
{
    return IsBlankOrLineEnd(c) || c == ',' || c == ']' || c == '}' || c == '#';
}

bool StartsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    TomlPrescan Run()
    {
        if (At(kUtf8ByteOrderMark))
            pos_ = std::strlen(kUtf8ByteOrderMark);  // the parser skips it too
        while (pos_ < text_.size())
            Step();
        EndKey();
        return found_;
    }

private:
    void Step()
    {
        const char c = text_[pos_];
        TrackWord(c);
        if (c == '"' || c == '\'') {
            SkipString(c, OpensString());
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
            if (!IsBlankOrLineEnd(c) || c == '\n')
                before_ = c;
            NoteNonAscii(c, found_.stray_non_ascii_line);
            if (c == '\n' || std::strchr("=,[]{}", c))
                EndKey();
            if (c == '\n')
                ++line_;
            ++pos_;
        }
    }

    // Words as the parser's look-ahead sees them. After '=', '[' or '{' a
    // key or a value starts, unless they stand inside a value that starts
    // with a digit or a sign: the look-ahead reads on through them.
    void TrackWord(char c)
    {
        if (EndsWord(c)) {
            word_start_ = '\0';
            return;
        }
        if (word_start_ == '\0')
            word_start_ = c;
        if ((c == '=' || c == '[' || c == '{') && !StartsNumber(word_start_))
            word_start_ = '\0';
    }

    // Whether the parser reads a quote here as the start of a string: where
    // a key or a value starts, or a key's next part, but not inside a value
    // that starts with a digit or a sign (there the parser's look-ahead reads
    // on through the quote to the value's end).
    bool OpensString() const
    {
        const bool after_start = before_ == '\n' || before_ == '=' || before_ == '[' ||
                                 before_ == ',' || before_ == '{' || before_ == '.';
        return after_start && !StartsNumber(word_start_);
    }

    void NoteNonAscii(char c, int& first_line) const
    {
        if (static_cast<unsigned char>(c) >= 0x80 && first_line == 0)
            first_line = line_;
    }

    // A key of n dots has n + 1 parts; the line is the one it started on.
    void StartKey()
    {
        parts_ = 1;
        key_line_ = line_;
    }
    void EndKey()
    {
        if (parts_ > found_.key_parts) {
            found_.key_parts = parts_;
            found_.key_line = key_line_;
        }
        parts_ = 0;
    }

    bool At(const char* s) const { return text_.compare(pos_, std::strlen(s), s) == 0; }

    // Past a basic or literal string, one-line or multi-line (lines counted).
    // A string the parser does not read as one (`opens` false) is skipped
    // all the same, so that its dots and '#' count for nothing, but each
    // non-ASCII character in it is outside a string for the parser.
    void SkipString(char quote, bool opens)
    {
        const char triple[] = {quote, quote, quote, '\0'};
        const bool multi = At(triple);
        pos_ += multi ? 3 : 1;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && quote == '"') {
                const size_t from = pos_;
                SkipEscape(multi);
                for (size_t i = from; !opens && i < pos_; ++i)
                    NoteNonAscii(text_[i], found_.stray_non_ascii_line);
                continue;
            }
            if (!opens)
                NoteNonAscii(c, found_.stray_non_ascii_line);
            if (c == '\n') {
                if (!multi)
                    return;  // an unterminated string: the parser says so
                ++line_;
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
        if (multi)
            NoteNonAscii(text_[pos_], found_.non_ascii_after_backslash_line);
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
    // left out ('\n' at a line start).
    char before_ = '\n';
    // The first character of the word being read ('\0' between words).
    char word_start_ = '\0';
    TomlPrescan found_;
};

}  // namespace

TomlPrescan PrescanToml(const std::string& text)
{
    TomlPrescan found = Scanner(text).Run();
    FindControlCharacter(text, &found);
    return found;
}

}  // namespace sim
