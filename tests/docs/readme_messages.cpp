// README.TXT's "Messages and what to do" against the installer's own texts:
//   readme_messages README.TXT FOLDER...
//   readme_messages --list FOLDER...     (the texts it sees, one a line)
//
// The installer's texts are the string literals of the C++ sources in the
// folders (adjacent literals joined, escapes decoded; comments, #include
// lines, extern "C", static_assert and __attribute__ left out; of an asm
// statement only the ".ascii" strings, without DOS's "$" terminator). Each
// literal is cut at its line ends into pieces; a piece's printf conversions
// stand for what the program puts there: %s for any literal, %d and %u for a
// decimal number, %x and %X for a hexadecimal one.
//
// A quote is a line of the section that starts with two blanks and a double
// quote, up to the next double quote (on a later line when the message goes
// on there). In a quote, "n" stands for a decimal number and a run of "N" for
// a hexadecimal one; blanks count as one, and the blanks a piece starts or
// ends with may be left out.
//
// Checked:
//   - every quote is a text the installer prints: one piece, or several in a
//     row (as consecutive Print calls put them on one line);
//   - every piece with a letter outside its conversions appears in a quote,
//     except the literals kExempt lists, each with its reason.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Literals that are no message text, or whose text README.TXT explains in
// another form: a literal is exempt when its first line is one of these.
struct Exempt {
    std::vector<std::string> FirstLines;
    const char* Reason;
};
const Exempt kExempt[] = {
    {{"-a", "-add",  "-c:", "-config:", "-h", "-help", "-d", "-delete", "-r", "-remap",
      "-f", "-file", "-s",  "-silent",  "-t", "-test", "-u", "-unused", "-v", "-verbose"},
     "option words the installer reads"},
    {{"lpt", "spp", "bpp", "ppf", "ecp", "epp"}, "words of -c: the installer reads"},
    {{"SPP", "BPP", "PPF", "ECP", "EPP"},
     "mode names the final list shows after the IRQ: README.TXT's -c: section names them"},
    {{"Options", "Config Option Parameters", "   -v[erbose] = Verbose"},
     "the usage text's option lines: README.TXT's Usage and -c: sections explain them"},
    {{"(null)"}, "what the formatter prints for a null %s; the installer passes none"},
};

const char* ExemptReason(const std::string& literal)
{
    std::string first = literal.substr(0, literal.find_first_of("\r\n"));
    for (const Exempt& e : kExempt) {
        if (std::find(e.FirstLines.begin(), e.FirstLines.end(), first) != e.FirstLines.end())
            return e.Reason;
    }
    return nullptr;
}

// ---- The sources' literals ------------------------------------------------

class Lexer {
public:
    explicit Lexer(std::string text) : m_Text(std::move(text)) {}

    // Every literal of the file, adjacent ones joined.
    std::vector<std::string> Literals()
    {
        std::vector<std::string> out;
        bool pending = false;
        std::string joined;
        auto flush = [&] {
            if (pending)
                out.push_back(joined);
            pending = false;
            joined.clear();
        };
        while (m_Pos < m_Text.size()) {
            if (SkipBlankOrComment())
                continue;
            char c = m_Text[m_Pos];
            if (c == '"' || IsRawStringStart()) {
                joined += c == '"' ? ReadQuoted('"') : ReadRaw();
                pending = true;
                continue;
            }
            flush();
            if (c == '#' && AtLineStart()) {
                if (m_Text.compare(m_Pos, 8, "#include") == 0)
                    SkipToLineEnd();
                else
                    m_Pos++;
            } else if (c == '\'') {
                ReadQuoted('\'');
            } else if (std::isalpha((unsigned char)c) || c == '_') {
                std::string word = ReadIdentifier();
                if (word == "asm" || word == "__asm__")
                    SkipGroup(&out);
                else if (word == "static_assert" || word == "__attribute__")
                    SkipGroup(nullptr);
                else if (word == "extern")
                    SkipExternLanguage();
            } else {
                m_Pos++;
            }
        }
        flush();
        return out;
    }

private:
    bool SkipBlankOrComment()
    {
        if (std::isspace((unsigned char)m_Text[m_Pos])) {
            m_Pos++;
            return true;
        }
        if (m_Text.compare(m_Pos, 2, "//") == 0) {
            SkipToLineEnd();
            return true;
        }
        if (m_Text.compare(m_Pos, 2, "/*") == 0) {
            size_t end = m_Text.find("*/", m_Pos + 2);
            m_Pos = end == std::string::npos ? m_Text.size() : end + 2;
            return true;
        }
        return false;
    }

    void SkipToLineEnd()
    {
        size_t end = m_Text.find('\n', m_Pos);
        m_Pos = end == std::string::npos ? m_Text.size() : end;
    }

    bool AtLineStart() const
    {
        size_t i = m_Pos;
        while (i > 0 && (m_Text[i - 1] == ' ' || m_Text[i - 1] == '\t'))
            i--;
        return i == 0 || m_Text[i - 1] == '\n';
    }

    bool IsRawStringStart() const { return m_Text.compare(m_Pos, 2, "R\"") == 0; }

    std::string ReadIdentifier()
    {
        size_t start = m_Pos;
        while (m_Pos < m_Text.size() &&
               (std::isalnum((unsigned char)m_Text[m_Pos]) || m_Text[m_Pos] == '_'))
            m_Pos++;
        return m_Text.substr(start, m_Pos - start);
    }

    // A "..." or '...' literal at m_Pos, escapes decoded.
    std::string ReadQuoted(char quote)
    {
        std::string value;
        m_Pos++;
        while (m_Pos < m_Text.size() && m_Text[m_Pos] != quote) {
            char c = m_Text[m_Pos++];
            if (c != '\\' || m_Pos >= m_Text.size()) {
                value += c;
                continue;
            }
            char e = m_Text[m_Pos++];
            switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'x': {
                size_t digits = 0;
                while (m_Pos + digits < m_Text.size() &&
                       std::isxdigit((unsigned char)m_Text[m_Pos + digits]))
                    digits++;
                value += (char)std::stoul(m_Text.substr(m_Pos, digits), nullptr, 16);
                m_Pos += digits;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' &&
                                    m_Text[m_Pos] <= '7';
                         k++)
                        v = v * 8 + (m_Text[m_Pos++] - '0');
                    value += (char)v;
                } else {
                    value += e;  // \\ \" \' \?
                }
            }
        }
        m_Pos++;
        return value;
    }

    // A raw literal R"delim(...)delim" at m_Pos; an unterminated one runs
    // to the end of the file.
    std::string ReadRaw()
    {
        size_t open = std::min(m_Text.find('(', m_Pos), m_Text.size());
        std::string close = ")" + m_Text.substr(m_Pos + 2, open - m_Pos - 2) + "\"";
        size_t end = std::min(m_Text.find(close, open), m_Text.size());
        std::string value = m_Text.substr(std::min(open + 1, end), end - std::min(open + 1, end));
        m_Pos = std::min(end + close.size(), m_Text.size());
        return value;
    }

    // Skips the parenthesised group that follows (after qualifiers such as
    // "volatile"); with asm given, keeps the .ascii strings of its raw
    // literals.
    void SkipGroup(std::vector<std::string>* asmTexts)
    {
        while (m_Pos < m_Text.size() && m_Text[m_Pos] != '(')
            m_Pos++;
        int depth = 0;
        while (m_Pos < m_Text.size()) {
            if (SkipBlankOrComment())
                continue;
            char c = m_Text[m_Pos];
            if (IsRawStringStart()) {
                std::string code = ReadRaw();
                if (asmTexts)
                    AddAsciiTexts(code, asmTexts);
            } else if (c == '"' || c == '\'') {
                ReadQuoted(c);
            } else {
                m_Pos++;
                if (c == '(')
                    depth++;
                else if (c == ')' && --depth == 0)
                    return;
            }
        }
    }

    static void AddAsciiTexts(const std::string& code, std::vector<std::string>* out)
    {
        std::istringstream lines(code);
        std::string line;
        while (std::getline(lines, line)) {
            size_t at = line.find(".ascii \"");
            if (at == std::string::npos)
                continue;
            Lexer quoted(line.substr(at + 7));
            std::string text = quoted.ReadQuoted('"');
            if (!text.empty() && text.back() == '$')
                text.pop_back();
            out->push_back(text);
        }
    }

    // extern "C": the language name is no text.
    void SkipExternLanguage()
    {
        while (m_Pos < m_Text.size() && std::isspace((unsigned char)m_Text[m_Pos]))
            m_Pos++;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '"')
            ReadQuoted('"');
    }

    std::string m_Text;
    size_t m_Pos = 0;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Literal {
    std::string Text;
    std::string File;
};

std::vector<Literal> SourceLiterals(const std::vector<fs::path>& folders)
{
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Literal> out;
    for (const fs::path& file : files) {
        for (std::string& text : Lexer(ReadFile(file)).Literals())
            out.push_back({text, file.string()});
    }
    return out;
}

// ---- Pieces: a literal's lines as patterns ---------------------------------

enum TokenKind { TEXT, BLANK, DECIMAL, HEX, ANY_LITERAL };

struct Token {
    TokenKind Kind;
    char Char;  // for TEXT
};

using Piece = std::vector<Token>;

// One line of a literal as tokens; with formats false, '%' is plain text.
Piece Tokenize(const std::string& line, bool formats)
{
    Piece piece;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (std::isspace((unsigned char)c)) {
            if (piece.empty() || piece.back().Kind != BLANK)
                piece.push_back({BLANK, ' '});
            continue;
        }
        if (c != '%' || !formats || i + 1 >= line.size()) {
            piece.push_back({TEXT, c});
            continue;
        }
        size_t j = i + 1;
        while (j < line.size() && (line[j] == '-' || line[j] == '0'))
            j++;
        while (j < line.size() && std::isdigit((unsigned char)line[j]))
            j++;
        if (j < line.size() && line[j] == 'l')
            j++;
        char conversion = j < line.size() ? line[j] : '\0';
        if (conversion == 'd' || conversion == 'u')
            piece.push_back({DECIMAL, 0});
        else if (conversion == 'x' || conversion == 'X')
            piece.push_back({HEX, 0});
        else if (conversion == 's' || conversion == 'c')
            piece.push_back({ANY_LITERAL, 0});
        else
            piece.push_back({TEXT, conversion});
        i = j;
    }
    return piece;
}

bool HasLetter(const Piece& piece)
{
    return std::any_of(piece.begin(), piece.end(), [](const Token& t) {
        return t.Kind == TEXT && std::isalpha((unsigned char)t.Char);
    });
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

class Matcher {
public:
    explicit Matcher(const std::vector<Literal>& literals)
    {
        for (const Literal& literal : literals) {
            for (const std::string& line : Lines(literal.Text)) {
                m_Pieces.push_back(Tokenize(line, true));
                m_Arguments.push_back(Tokenize(line, false));
            }
        }
    }

    const std::vector<Piece>& Pieces() const { return m_Pieces; }

    // The positions in quote where piece can end when it starts at pos.
    std::set<size_t> Ends(const Piece& piece, const std::string& quote, size_t pos) const
    {
        std::set<size_t> ends;
        Walk(piece, 0, quote, pos, &ends);
        return ends;
    }

    // Whether quote is one or more pieces in a row.
    bool IsPrinted(const std::string& quote) const
    {
        std::vector<bool> reached(quote.size() + 1, false);
        reached[0] = true;
        for (size_t pos = 0; pos < quote.size(); pos++) {
            if (!reached[pos])
                continue;
            for (const Piece& piece : m_Pieces) {
                for (size_t end : Ends(piece, quote, pos))
                    reached[end] = true;
            }
        }
        return reached[quote.size()];
    }

    // Whether piece appears somewhere in one of the quotes.
    bool AppearsIn(const Piece& piece, const std::vector<std::string>& quotes) const
    {
        for (const std::string& quote : quotes) {
            for (size_t pos = 0; pos < quote.size(); pos++) {
                for (size_t end : Ends(piece, quote, pos)) {
                    if (end > pos)
                        return true;
                }
            }
        }
        return false;
    }

private:
    void Walk(const Piece& piece, size_t t, const std::string& q, size_t pos,
              std::set<size_t>* ends) const
    {
        if (t == piece.size()) {
            ends->insert(pos);
            return;
        }
        const Token& token = piece[t];
        switch (token.Kind) {
        case TEXT:
            if (pos < q.size() && q[pos] == token.Char)
                Walk(piece, t + 1, q, pos + 1, ends);
            break;
        case BLANK:
            Walk(piece, t + 1, q, pos, ends);
            if (pos < q.size() && q[pos] == ' ')
                Walk(piece, t + 1, q, pos + 1, ends);
            break;
        case DECIMAL:
            if (pos < q.size() && q[pos] == 'n')
                Walk(piece, t + 1, q, pos + 1, ends);
            for (size_t e = pos; e < q.size() && std::isdigit((unsigned char)q[e]); e++)
                Walk(piece, t + 1, q, e + 1, ends);
            break;
        case HEX:
            for (size_t e = pos; e < q.size() && q[e] == 'N'; e++)
                Walk(piece, t + 1, q, e + 1, ends);
            for (size_t e = pos; e < q.size() && std::isxdigit((unsigned char)q[e]); e++)
                Walk(piece, t + 1, q, e + 1, ends);
            break;
        case ANY_LITERAL:
            for (const Piece& argument : m_Arguments) {
                std::set<size_t> after;
                Walk(argument, 0, q, pos, &after);
                for (size_t e : after)
                    Walk(piece, t + 1, q, e, ends);
            }
            break;
        }
    }

    std::vector<Piece> m_Pieces;
    std::vector<Piece> m_Arguments;  // the same lines, '%' as plain text
};

// ---- README.TXT's section --------------------------------------------------

const char kHeading[] = "Messages and what to do";

bool IsUnderline(const std::string& line)
{
    return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

std::string Normalize(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::isspace((unsigned char)c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The quotes of the section, each with its line number; false when the
// section is missing.
bool SectionQuotes(const std::string& readme, std::vector<std::pair<int, std::string>>* quotes)
{
    std::vector<std::string> lines;
    std::istringstream in(readme);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    size_t i = 0;
    while (i + 1 < lines.size() && !(lines[i] == kHeading && IsUnderline(lines[i + 1])))
        i++;
    if (i + 1 >= lines.size())
        return false;
    for (i += 2; i < lines.size(); i++) {
        if (i + 1 < lines.size() && IsUnderline(lines[i + 1]))
            break;  // the next section
        if (lines[i].rfind("  \"", 0) != 0)
            continue;
        int lineNumber = (int)i + 1;
        std::string text = lines[i].substr(3);
        while (text.find('"') == std::string::npos && i + 1 < lines.size())
            text += " " + lines[++i];
        quotes->push_back({lineNumber, Normalize(text.substr(0, text.find('"')))});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: readme_messages README.TXT FOLDER...\n";
        return 2;
    }
    std::string readmePath = argv[1];
    std::vector<fs::path> folders(argv + 2, argv + argc);
    if (readmePath == "--list") {
        for (const Literal& literal : SourceLiterals(folders)) {
            const char* reason = ExemptReason(literal.Text);
            for (const std::string& line : Lines(literal.Text))
                std::cout << literal.File << ": \"" << line << "\""
                          << (reason ? std::string(" exempt: ") + reason : "") << "\n";
        }
        return 0;
    }

    std::vector<std::pair<int, std::string>> quotes;
    if (!SectionQuotes(ReadFile(readmePath), &quotes)) {
        std::cout << readmePath << ": no section \"" << kHeading << "\"\n";
        return 1;
    }
    if (quotes.empty()) {
        std::cout << readmePath << ": the section quotes no message\n";
        return 1;
    }
    std::vector<Literal> literals = SourceLiterals(folders);
    Matcher matcher(literals);
    int failures = 0;

    std::vector<std::string> quoteTexts;
    for (const auto& [line, quote] : quotes) {
        quoteTexts.push_back(quote);
        if (!matcher.IsPrinted(quote)) {
            std::cout << readmePath << ":" << line << ": \"" << quote
                      << "\" is no text the installer prints\n";
            failures++;
        }
    }

    int covered = 0;
    for (const Literal& literal : literals) {
        if (ExemptReason(literal.Text))
            continue;
        for (const std::string& line : Lines(literal.Text)) {
            Piece piece = Tokenize(line, true);
            if (!HasLetter(piece))
                continue;
            if (matcher.AppearsIn(piece, quoteTexts)) {
                covered++;
                continue;
            }
            std::cout << literal.File << ": \"" << line << "\" is quoted nowhere in \"" << kHeading
                      << "\"\n";
            failures++;
        }
    }

    std::cout << quotes.size() << " quotes, " << covered << " installer texts covered, " << failures
              << " problems\n";
    return failures == 0 ? 0 : 1;
}
