/*
 * Turns one text into tokens on demand, one for each call of Next. Next repeats Scan until it
 * yields a token; Scan lets SkipSpaceAndComments move to the next character that matters, notes
 * the position there, and picks a branch by that character. After the constructor, Advance alone
 * moves the offset, keeping the physical line and column in step with it. SetPresumedLine changes
 * what Here reports, not where reading stands.
 */
#include "tools/hlsl/Lexer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace vorask::hlsl {

namespace {

// Longest first, so that "<<=" is read before "<<" and "<".
constexpr std::array<std::string_view, 45> kPunctuators = {
    "<<=", ">>=", "##", "::", "++", "--", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "+=",
    "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "(",  ")",  "[",  "]",  "{",  "}",  ";",  ",",
    ".",   ":",   "?",  "+",  "-",  "*",  "/",  "%",  "<",  ">",  "=",  "!",  "~",  "&",  "|"};

// The cast matters for bytes of 0x80 and up, which may be negative as char: the cctype functions
// are undefined for negative values other than EOF.
bool IsIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

Lexer::Lexer(std::string_view text, int file, Diagnostics& diagnostics)
    : text_(text), file_(file), diagnostics_(diagnostics) {
    // A UTF-8 byte-order mark (an editor's, Visual Studio's) is not part of the source; columns start after
    // it.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
        at_ = 3;
    }
}

// Past the end this gives a zero character, which is no digit, letter or quote, so loops that run
// while a class of characters lasts stop by themselves. Loops that run until some character comes
// must test at_ as well.
char Lexer::Peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
}

void Lexer::Advance() {
    if (at_ >= text_.size()) {
        return;
    }
    if (text_[at_] == '\n') {
        ++physicalLine_;
        column_ = 1;
    } else {
        // Columns count bytes, so a tab is one column and a two-byte UTF-8 character two.
        ++column_;
    }
    ++at_;
}

SourceLocation Lexer::Here() const {
    // Lines past #line 2147483647 stay at the largest line there is.
    const long long line = static_cast<long long>(physicalLine_) + lineDelta_;
    return {file_, static_cast<int>(std::min<long long>(line, std::numeric_limits<int>::max())), column_};
}

void Lexer::SetPresumedLine(int line, int file, int after) {
    lineDelta_ = line - (after + 1);
    file_ = file;
}

// The flags are set here but not cleared, so what the caller put in them survives.
void Lexer::SkipSpaceAndComments(bool& newLine, bool& space) {
    for (;;) {
        const char c = Peek();
        if (c == '\n') {
            newLine = true;
            space = true;
            Advance();
        } else if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
            // A line continuation joins the lines: it is space, not a new line.
            Advance();
            if (Peek() == '\r') {
                Advance();
            }
            Advance();
            space = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            Advance();
        } else if (c == '/' && Peek(1) == '/') {
            // The newline stays unread, and the next round of the loop sets newLine for it.
            while (at_ < text_.size() && Peek() != '\n') {
                Advance();
            }
        } else if (c == '/' && Peek(1) == '*') {
            const SourceLocation start = Here();
            Advance();
            Advance();
            while (at_ < text_.size() && !(Peek() == '*' && Peek(1) == '/')) {
                if (Peek() == '\n') {
                    newLine = true;
                }
                Advance();
            }
            if (at_ >= text_.size()) {
                // Reported where the comment opens. The text is used up by now, so Scan goes on to
                // return kEnd.
                diagnostics_.Report(start, Diag::kUnterminatedComment);
                return;
            }
            Advance();
            Advance();
            space = true;
        } else {
            return;
        }
    }
}

// Leaves the newline for the next Scan, which marks its token as starting a line. Carriage returns
// and leading blanks are dropped, trailing blanks stay, and a blank line gives an empty string.
std::string Lexer::RestOfLine() {
    std::string rest;
    while (at_ < text_.size() && Peek() != '\n') {
        if (Peek() != '\r') {
            rest += Peek();
        }
        Advance();
    }
    const std::size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

Token Lexer::Next() {
    // A character no token starts with is passed over, in a loop (a run of ten thousand of them recurses
    // no deeper than one), and the first of a run reported.
    for (bool inRun = false;; inRun = true) {
        bool unexpected = false;
        // The run ends only at a token, so spaces or comments between unexpected characters do not
        // bring a second report.
        Token token = Scan(unexpected, inRun);
        if (!unexpected) {
            return token;
        }
    }
}

Token Lexer::Scan(bool& unexpected, bool quiet) {
    // The first token starts a line although no newline comes before it.
    bool newLine = first_;
    bool space = false;
    first_ = false;
    SkipSpaceAndComments(newLine, space);
    Token token;
    token.where = Here();
    token.atLineStart = newLine;
    token.spaceBefore = space;
    if (at_ >= text_.size()) {
        token.kind = TokenKind::kEnd;
        // A loop that reads tokens up to the next line start therefore stops at the end of the
        // text too.
        token.atLineStart = true;
        return token;
    }
    const char c = Peek();
    const std::size_t start = at_;
    if (IsIdentifierStart(c)) {
        while (IsIdentifierPart(Peek())) {
            Advance();
        }
        token.kind = TokenKind::kIdentifier;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
        // A number: its digits, a fraction and an exponent make it a float; letters after it are its
        // suffix (read by whoever takes its value).
        bool isFloat = false;
        // Hex digits are taken here, so the F of 0x1F never reaches the suffix loop below, where
        // it would make the number a float.
        if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            Advance();
            Advance();
            while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
                Advance();
            }
        } else {
            while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                Advance();
            }
            if (Peek() == '.') {
                isFloat = true;
                Advance();
                while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                    Advance();
                }
            }
            // An e is an exponent only with a digit, or a sign and a digit, behind it: 1e5 and
            // 1e-5 are floats, while 1e stays an integer token with e as its suffix, which
            // ReadNumber refuses.
            if ((Peek() == 'e' || Peek() == 'E') &&
                (std::isdigit(static_cast<unsigned char>(Peek(1))) ||
                 ((Peek(1) == '+' || Peek(1) == '-') && std::isdigit(static_cast<unsigned char>(Peek(2)))))) {
                isFloat = true;
                Advance();
                Advance();
                while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                    Advance();
                }
            }
        }
        while (IsIdentifierPart(Peek())) {
            if (Peek() == 'f' || Peek() == 'F' || Peek() == 'h' || Peek() == 'H') {
                isFloat = true;
            }
            Advance();
        }
        token.kind = isFloat ? TokenKind::kFloat : TokenKind::kInteger;
    } else if (c == '"') {
        Advance();
        // There are no escapes: a backslash is an ordinary character. A string cut off by the
        // line's end is reported yet still returned, its newline left unread.
        while (at_ < text_.size() && Peek() != '"' && Peek() != '\n') {
            Advance();
        }
        token.kind = TokenKind::kString;
        token.text = std::string(text_.substr(start + 1, at_ - start - 1));
        if (Peek() != '"') {
            diagnostics_.Report(token.where, Diag::kUnterminatedString);
        } else {
            Advance();
        }
        return token;
    } else {
        for (std::string_view punctuator : kPunctuators) {
            if (text_.substr(at_, punctuator.size()) == punctuator) {
                for (std::size_t k = 0; k < punctuator.size(); ++k) {
                    Advance();
                }
                token.kind = TokenKind::kPunctuator;
                token.text = std::string(punctuator);
                return token;
            }
        }
        // The table has none of these alone (of ^ only ^=), but they become tokens without a
        // report, which leaves the judgement to whoever reads them.
        if (c == '^' || c == '#' || c == '@' || c == '$' || c == '`' || c == '\'') {
            Advance();
            token.kind = TokenKind::kPunctuator;
            token.text = std::string(1, c);
            return token;
        }
        // One byte must be consumed even when nothing is reported, or Next would loop on it for
        // ever.
        Advance();
        if (!quiet) {
            diagnostics_.Report(token.where, Diag::kUnexpectedCharacter, {c});
        }
        unexpected = true;
        return token;
    }
    token.text = std::string(text_.substr(start, at_ - start));
    return token;
}

} // namespace vorask::hlsl
