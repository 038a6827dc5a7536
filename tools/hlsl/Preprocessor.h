// The preprocessor in front of the parser: #define (object-like and with arguments, # and ##), #undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif with defined(), #include "..." (beside the including file, then the
// -I folders) and <...> (the folders), #line, #error, and #pragma pack_matrix, which it hands on as a token
// of its own kind; other pragmas are ignored. Macros expand as in C: a macro is not expanded again inside
// its own expansion, and the arguments of a macro with arguments are expanded before they are substituted,
// unless # or ## takes them.
#pragma once

#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Lexer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorask::hlsl {

// Reads a file's text by its path; empty when it cannot.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

struct PreprocessorOptions {
    std::vector<std::pair<std::string, std::string>> defines; // -D NAME=VALUE (value "1" for -D NAME)
    std::vector<std::string> includeFolders;                  // -I
};

// A #pragma pack_matrix reaches the parser as a token of kind kPunctuator with this text, its argument
// ("row_major" or "column_major") in the next token.
inline constexpr std::string_view kPackMatrixPragma = "#pragma pack_matrix";

class Preprocessor {
public:
    Preprocessor(Diagnostics& diagnostics, FileReader reader, PreprocessorOptions options);
    ~Preprocessor();

    // Starts on the main file; false (with an error) when it cannot be read.
    bool Open(const std::string& path);
    // The next token for the parser; kEnd at the end of the main file.
    Token Next();
    // Whether a budget ran out or a directive stood where none may: the stream has ended, its error said.
    bool Stopped() const { return stopped_; }
    // Every file read, the main file first, for a depfile.
    const std::vector<std::string>& FilesRead() const { return filesRead_; }

private:
    struct Macro {
        bool hasParameters = false;
        std::vector<std::string> parameters;
        std::vector<Token> body;
    };
    struct File; // a lexer over a file's text
    struct Expansion {
        std::string macro; // disabled while its expansion is read
        std::vector<Token> tokens;
        std::size_t next = 0;
    };
    struct Conditional {
        bool active; // this group's lines are read
        bool taken;  // some group of this #if has been taken
        bool sawElse;
        bool parentActive;
    };

    Token Fetch();           // the next token, expanded, directives handled
    Token FetchUnexpanded(); // the next token of the innermost source, directives handled
    Token RawFromFiles();    // the next token of the innermost file, directives and skipping handled
    void Directive(const Token& hash);
    void ConditionalDirective(const Token& name); // #if, #ifdef, #ifndef, #elif, #else, #endif
    void Define(const Token& name);
    void LineDirective(const Token& name);
    void Pragma(const Token& hash);
    std::vector<Token> LineTokens(); // the rest of a directive's line
    bool Expand(const Token& name);  // pushes the expansion of name when it is a macro to expand
    std::vector<Token> ExpandAll(std::vector<Token> tokens);
    bool Disabled(const std::string& name) const;
    // Counts an expansion's tokens against the budget; false (and stopped) past it.
    bool Spend(std::size_t tokens, const Token& name);
    // Reports the error and ends the token stream: nothing more is read or expanded.
    void Stop(SourceLocation where, Diag diagnostic, const std::string& first,
              const std::string& second = {});
    long long Evaluate(std::vector<Token> tokens, const Token& at);
    void Include(const Token& at, const std::vector<Token>& line);
    bool Skipping() const;

    Diagnostics& diagnostics_;
    FileReader reader_;
    PreprocessorOptions options_;
    std::map<std::string, Macro> macros_;
    std::vector<std::unique_ptr<File>> files_;
    std::vector<Expansion> expansions_;
    std::size_t barrier_ = 0; // the expansions ExpandAll reads within; 0: the files follow them
    std::vector<Token> pushedBack_;
    std::vector<std::string> filesRead_;
    int includeDepth_ = 0;
    int collectingArguments_ = 0;     // macro calls whose arguments are being read
    std::size_t argumentNesting_ = 0; // arguments being expanded inside arguments
    std::size_t expandedTokens_ = 0;  // every expansion's tokens so far
    bool stopped_ = false;            // a budget ran out: the end follows
    Token end_;
};

} // namespace vorask::hlsl
