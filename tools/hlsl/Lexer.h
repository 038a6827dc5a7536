// HLSL's tokens, read lazily from one file's text: identifiers and keywords, integer and float literals
// with their suffixes, strings (for #include), punctuators, with comments and line continuations dropped.
// Each token knows its position as a person reads it (#line moves it, through SetPresumedLine) and whether
// it starts a line, which is how the preprocessor finds its directives.
#pragma once

#include "tools/hlsl/Diagnostics.h"

#include <string>
#include <string_view>

namespace vorask::hlsl {

enum class TokenKind { kEnd, kIdentifier, kInteger, kFloat, kString, kPunctuator };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string text; // its spelling (a string without its quotes)
    SourceLocation where;
    bool atLineStart = false;
    bool spaceBefore = false;

    bool Is(std::string_view punctuator) const {
        return kind == TokenKind::kPunctuator && text == punctuator;
    }
    bool IsIdentifier(std::string_view name) const { return kind == TokenKind::kIdentifier && text == name; }
};

class Lexer {
public:
    // text must outlive the lexer; file is the file's index in diagnostics.
    Lexer(std::string_view text, int file, Diagnostics& diagnostics);

    Token Next();
    // The line after the physical line after is numbered line, in file (#line); tokens read from then on
    // are placed by it.
    void SetPresumedLine(int line, int file, int after);
    // Where the lexer stands: its physical line, and what #line adds to it.
    int PhysicalLine() const { return physicalLine_; }
    int LineDelta() const { return lineDelta_; }
    // The rest of the current line, raw (for #error's text); the next token starts a line.
    std::string RestOfLine();
    int File() const { return file_; }

private:
    void SkipSpaceAndComments(bool& newLine, bool& space);
    Token Scan(bool& unexpected, bool quiet); // one token, or an unexpected character (reported unless quiet)
    char Peek(std::size_t ahead = 0) const;
    void Advance();
    SourceLocation Here() const;

    std::string_view text_;
    std::size_t at_ = 0;
    int physicalLine_ = 1;
    int column_ = 1;
    int lineDelta_ = 0; // presumed line less physical line
    int file_;
    Diagnostics& diagnostics_;
    bool first_ = true;
};

} // namespace vorask::hlsl
