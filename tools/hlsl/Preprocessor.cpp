/*
 * Turns source text into the stream of tokens the parser reads, carrying out directives, includes
 * and macro calls on the way. A request runs from Next through Fetch to FetchUnexpanded, which
 * looks at the pushed-back tokens, then at the stack of macro expansions, then at RawFromFiles,
 * which reads the innermost open file and acts on directives as it meets them. An expanded macro
 * goes onto the stack as a list of tokens and is read back through the same path, so macros in its
 * result expand in turn. ExpandAll runs that machinery on a closed list, for macro arguments and
 * #if conditions. Open has to succeed before tokens are asked for, and once Stop has set stopped_,
 * Fetch hands out end tokens.
 */
#include "tools/hlsl/Preprocessor.h"

#include "tools/hlsl/Operators.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <limits>

namespace vorask::hlsl {

namespace {

// Counts files opened by #include; the one given to Open is not among them.
constexpr int kMaxIncludeDepth = 32;
// Compared with the size of the expansion stack, so the argument lists that ExpandAll puts there
// count too.
constexpr std::size_t kMaxExpansionNesting = 1024; // macros expanded one inside another
// Counted afresh in each call of Fetch. An empty macro spends nothing of the token budget and
// leaves the stack no deeper, so neither of the other bounds would notice a long run of them.
constexpr std::size_t kMaxExpansionsInARow = std::size_t{1}
                                             << 20; // expansions without a token between (empty macros)
// Macro expansion's budget: the tokens every expansion together makes, and arguments expanded inside
// arguments (F(F(F(...)))), each bounded so that no macro bomb or nest exhausts time or memory.
constexpr std::size_t kMaxExpandedTokens = std::size_t{1} << 20;
// Also the bound on parentheses and unary operators inside one another in an #if condition.
constexpr std::size_t kMaxArgumentNesting = 256;

// What a unary operator of #if takes: its operand alone, tighter than any binary operator.
constexpr int kUnaryPrecedence = 11;

// Unsigned arithmetic wraps where signed overflow is undefined, so results are computed unsigned
// and brought back here: 9223372036854775807 + 1 becomes the most negative value.
long long Wrapped(unsigned long long v) {
    return static_cast<long long>(v);
}

// A binary operator of #if on two values, in 64 bits that wrap; division by 0 and -1 is left to the caller.
long long Apply(Operator op, long long left, long long right) {
    const auto ul = static_cast<unsigned long long>(left);
    const auto ur = static_cast<unsigned long long>(right);
    switch (op) {
    case Operator::kLogicalOr:
        return left || right;
    case Operator::kLogicalAnd:
        return left && right;
    case Operator::kBitOr:
        return left | right;
    case Operator::kBitXor:
        return left ^ right;
    case Operator::kBitAnd:
        return left & right;
    case Operator::kEqual:
        return left == right;
    case Operator::kNotEqual:
        return left != right;
    case Operator::kLess:
        return left < right;
    case Operator::kGreater:
        return left > right;
    case Operator::kLessEqual:
        return left <= right;
    case Operator::kGreaterEqual:
        return left >= right;
    case Operator::kShiftLeft:
        // A shift by 64 or more is undefined in C++, so the count is cut to its low six bits: 1 <<
        // 65 shifts by 1 and gives 2.
        return Wrapped(ul << (ur & 63));
    case Operator::kShiftRight:
        // Done on the signed value, so the sign is kept: -8 >> 1 is -4.
        return left >> (right & 63);
    case Operator::kAdd:
        return Wrapped(ul + ur);
    case Operator::kSubtract:
        return Wrapped(ul - ur);
    case Operator::kMultiply:
        return Wrapped(ul * ur);
    case Operator::kDivide:
        // The caller has dealt with the divisors 0 and -1, which here would be undefined or could
        // overflow; the same holds for the remainder below.
        return left / right;
    default:
        return left % right;
    }
}

// A bare file name has no parent folder, so it gets ".": "a.fx" gives "." and "fx/a.fx" gives
// "fx".
std::string FolderOf(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

// One open source with its reading position. The order of the members matters: lexer is built from
// the member text, so text must be declared before it. The conditionals belong to the file, so an
// #endif in an included file cannot close an #if of the file that includes it. Files are held by
// pointer, so a File& stays valid while files_ grows.
struct Preprocessor::File {
    std::string path;
    std::string text;
    Lexer lexer;
    std::vector<Conditional> conditionals;
    std::optional<Token> pending; // the first token of the line after a directive
    std::deque<Token> queued;     // tokens a directive hands on (a pragma)

    File(std::string p, std::string t, int id, Diagnostics& d)
        : path(std::move(p)), text(std::move(t)), lexer(text, id, d) {}

    // The token that LineTokens read too far comes first. It still carries atLineStart, so a
    // directive straight after another one is recognised. The queued tokens are not looked at here
    // but in RawFromFiles.
    Token Next() {
        if (pending) {
            Token t = std::move(*pending);
            pending.reset();
            return t;
        }
        return lexer.Next();
    }
};

// Macros from the options become bodies of tokens, as #define makes them. Their text belongs to no
// file, hence the id -1 and the discarded diagnostics; Expand gives the tokens the place of the
// macro's use. Of two entries with one name the later wins.
Preprocessor::Preprocessor(Diagnostics& diagnostics, FileReader reader, PreprocessorOptions options)
    : diagnostics_(diagnostics), reader_(std::move(reader)), options_(std::move(options)) {
    for (const auto& [name, value] : options_.defines) {
        Macro macro;
        Diagnostics scratch;
        Lexer lexer(value, -1, scratch);
        for (Token t = lexer.Next(); t.kind != TokenKind::kEnd; t = lexer.Next()) {
            macro.body.push_back(t);
        }
        macros_[name] = std::move(macro);
    }
}

// Defined here because destroying the File pointers needs the complete type, which exists just in
// this source file.
Preprocessor::~Preprocessor() = default;

// Starts the outermost file. It leaves includeDepth_ alone, as RawFromFiles does when that file
// ends. On failure no file is pushed, and the report has no place in a source to point to.
bool Preprocessor::Open(const std::string& path) {
    const int id = diagnostics_.AddFile(path);
    const auto text = reader_(path);
    if (!text) {
        diagnostics_.Report({}, Diag::kCannotOpenSource, {path});
        return false;
    }
    filesRead_.push_back(path);
    files_.push_back(std::make_unique<File>(path, *text, id, diagnostics_));
    return true;
}

// The innermost conditional is enough: one opened inside skipped text is pushed as inactive, so it
// already reflects those around it.
bool Preprocessor::Skipping() const {
    if (files_.empty()) {
        return false;
    }
    const auto& conditionals = files_.back()->conditionals;
    return !conditionals.empty() && !conditionals.back().active;
}

Token Preprocessor::RawFromFiles() {
    for (;;) {
        if (files_.empty()) {
            return Token{};
        }
        File& file = *files_.back();
        if (!file.queued.empty()) {
            Token t = file.queued.front();
            file.queued.pop_front();
            return t;
        }
        Token t = file.Next();
        // The end of an included file is swallowed and reading goes on in the file that included
        // it, after the directive's line. The end of the outermost file is returned. The token is
        // a copy, so it outlives the File popped here.
        if (t.kind == TokenKind::kEnd) {
            if (!file.conditionals.empty()) {
                diagnostics_.Report(t.where, Diag::kMissingEndif);
            }
            files_.pop_back();
            if (files_.empty()) {
                return t;
            }
            --includeDepth_;
            continue;
        }
        // Tested before Skipping, because skipped text must still have its #else and #endif seen.
        // A '#' further along a line is an ordinary token.
        if (t.atLineStart && t.Is("#")) {
            Directive(t);
            continue;
        }
        if (Skipping()) {
            continue;
        }
        return t;
    }
}

// The rest of a directive's line. The end of the line shows in the first token of the next one,
// which is parked in pending. The loop has no other exit, so the lexer's end token has to carry
// atLineStart as well.
std::vector<Token> Preprocessor::LineTokens() {
    std::vector<Token> line;
    File& file = *files_.back();
    for (;;) {
        Token t = file.Next();
        if (t.atLineStart) {
            file.pending = std::move(t);
            return line;
        }
        line.push_back(std::move(t));
    }
}

// Carries out one directive. Its branches must use up their own line and no more, or what is left
// of it would reach the parser as source.
void Preprocessor::Directive(const Token& hash) {
    File& file = *files_.back();
    Token name = file.Next();
    if (name.atLineStart) {
        file.pending = std::move(name); // a lone '#'
        return;
    }
    const std::string& directive = name.text;
    if (collectingArguments_ > 0) {
        // #undef of the macro being called, #define, #if...: Microsoft's compiler refuses them all there.
        LineTokens();
        Stop(name.where, Diag::kDirectiveInArguments, directive);
        return;
    }
    // These come before the Skipping test so that nesting is followed inside skipped text. Other
    // directives there are dropped with their line, unknown ones included, and nothing is
    // reported.
    if (directive == "if" || directive == "ifdef" || directive == "ifndef" || directive == "elif" ||
        directive == "else" || directive == "endif") {
        ConditionalDirective(name);
        return;
    }
    if (Skipping()) {
        LineTokens();
        return;
    }
    if (directive == "define") {
        Define(name);
    } else if (directive == "undef") {
        const std::vector<Token> line = LineTokens();
        if (!line.empty()) {
            macros_.erase(line[0].text);
        }
    } else if (directive == "include") {
        // The line is read before Include runs: LineTokens reads from the top of files_, which
        // would be the new file afterwards. The token read ahead waits in the including file's
        // pending.
        Include(name, LineTokens());
    } else if (directive == "line") {
        LineDirective(name);
    } else if (directive == "error") {
        // The message is the raw text of the line, not tokens put together again.
        diagnostics_.Report(name.where, Diag::kUserError, {file.lexer.RestOfLine()});
    } else if (directive == "pragma") {
        Pragma(hash);
    } else {
        LineTokens();
        diagnostics_.Report(name.where, Diag::kInvalidDirective, {directive});
    }
}

// Keeps the stack of open conditionals. The line is read in any case, so that a skipped or refused
// directive leaves nothing behind.
void Preprocessor::ConditionalDirective(const Token& name) {
    auto& conditionals = files_.back()->conditionals;
    const bool active = conditionals.empty() || conditionals.back().active;
    const std::string& directive = name.text;
    const std::vector<Token> line = LineTokens();
    if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
        bool value = false;
        // Inside skipped text the condition is not evaluated, so a malformed one there reports
        // nothing; the conditional is still pushed, to be matched by its #endif.
        if (active) {
            if (directive == "if") {
                value = Evaluate(line, name) != 0;
            } else if (line.empty() || line[0].kind != TokenKind::kIdentifier) {
                diagnostics_.Report(name.where, Diag::kExpectsMacroName, {directive});
            } else {
                // True when being defined agrees with what was asked: a defined name satisfies
                // #ifdef, an undefined one #ifndef.
                value = macros_.contains(line[0].text) == (directive == "ifdef");
            }
        }
        conditionals.push_back({active && value, active && value, false, active});
        return;
    }
    if (conditionals.empty()) {
        diagnostics_.Report(name.where, Diag::kConditionalWithoutIf, {directive});
        return;
    }
    Conditional& c = conditionals.back();
    if (directive == "endif") {
        conditionals.pop_back();
        return;
    }
    if (c.sawElse) {
        diagnostics_.Report(name.where, Diag::kConditionalAfterElse, {directive});
        return;
    }
    bool value = directive == "else";
    // A condition is evaluated only where it can decide something: the surrounding text is live
    // and no earlier branch was chosen.
    if (directive == "elif" && c.parentActive && !c.taken) {
        value = Evaluate(line, name) != 0;
    }
    c.sawElse = directive == "else";
    // At most one branch is live. For #if 0, #elif 1, #elif 1, #else: the first #elif becomes
    // active and sets taken, the second is not evaluated, and #else has value true but stays off
    // because of taken.
    c.active = c.parentActive && !c.taken && value;
    c.taken = c.taken || c.active;
}

void Preprocessor::Define(const Token& name) {
    File& file = *files_.back();
    Token macroName = file.Next();
    if (macroName.atLineStart || macroName.kind != TokenKind::kIdentifier) {
        diagnostics_.Report(name.where, Diag::kExpectsMacroName, {"define"});
        // With nothing after #define, this token is the first of the next line and must be kept
        // for it; otherwise the rest of the bad line is thrown away.
        if (macroName.atLineStart) {
            file.pending = std::move(macroName);
        } else {
            LineTokens();
        }
        return;
    }
    std::vector<Token> line = LineTokens();
    Macro macro;
    std::size_t body = 0;
    // Only a parenthesis that touches the name opens a parameter list: F(x) x takes one parameter,
    // while F (x) is a plain macro whose body is (x).
    if (!line.empty() && line[0].Is("(") && !line[0].spaceBefore) {
        macro.hasParameters = true;
        std::size_t k = 1;
        for (; k < line.size() && !line[k].Is(")"); ++k) {
            if (line[k].kind == TokenKind::kIdentifier) {
                macro.parameters.push_back(line[k].text);
            } else if (!line[k].Is(",")) {
                diagnostics_.Report(line[k].where, Diag::kInvalidMacroParameter, {line[k].text});
            }
        }
        if (k >= line.size()) {
            diagnostics_.Report(macroName.where, Diag::kMissingParameterParenthesis, {macroName.text});
            return;
        }
        // The body starts after the closing parenthesis: for F(a,b) a b that parenthesis is token
        // 4, so the body is taken from token 5.
        body = k + 1;
    }
    macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(body), line.end());
    // A second definition replaces the first without a report.
    macros_[macroName.text] = std::move(macro);
}

// Renumbers the lines that follow. The physical line and the old delta are taken before
// LineTokens, which moves the lexer past the directive and reads one token under the old
// numbering.
void Preprocessor::LineDirective(const Token& name) {
    File& file = *files_.back();
    const int directiveLine = file.lexer.PhysicalLine();
    const int oldDelta = file.lexer.LineDelta();
    const std::vector<Token> line = LineTokens();
    if (line.empty() || line[0].kind != TokenKind::kInteger) {
        diagnostics_.Report(name.where, Diag::kLineExpectsNumber);
        return;
    }
    int fileId = file.lexer.File();
    if (line.size() > 1 && line[1].kind == TokenKind::kString) {
        fileId = diagnostics_.AddFile(line[1].text);
    }
    // A line number as C has them, 1 to 2147483647: one outside is refused, not wrapped or clamped.
    long long number = 0;
    const std::string& digits = line[0].text;
    // Ten digits is the length of 2147483647 and is far below what stoll can hold. 0x10 is refused
    // here for its letter; 2147483648 gets through and is refused by the range test.
    const bool decimal =
        !digits.empty() && digits.size() <= 10 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (decimal) {
        number = std::stoll(digits);
    }
    if (!decimal || number < 1 || number > std::numeric_limits<int>::max()) {
        diagnostics_.Report(line[0].where, Diag::kLineExpectsNumber);
        return;
    }
    file.lexer.SetPresumedLine(static_cast<int>(number), fileId, directiveLine);
    if (file.pending) {
        // The token read ahead, on a line after the directive, is placed by the new numbering.
        const long long moved = static_cast<long long>(file.pending->where.line) + file.lexer.LineDelta() -
                                static_cast<long long>(oldDelta);
        file.pending->where.line =
            static_cast<int>(std::clamp<long long>(moved, 1, std::numeric_limits<int>::max()));
        file.pending->where.file = fileId;
    }
}

void Preprocessor::Pragma(const Token& hash) {
    File& file = *files_.back();
    const std::vector<Token> line = LineTokens();
    if (!line.empty() && line[0].IsIdentifier("pack_matrix")) {
        if (line.size() >= 4 && line[1].Is("(") && line[3].Is(")") &&
            (line[2].IsIdentifier("row_major") || line[2].IsIdentifier("column_major"))) {
            Token pragma = hash;
            // As a punctuator the marker is not looked up among the macros by Fetch.
            pragma.kind = TokenKind::kPunctuator;
            pragma.text = std::string(kPackMatrixPragma);
            pragma.atLineStart = false;
            file.queued.push_back(pragma);
            file.queued.push_back(line[2]);
        } else {
            diagnostics_.Report(line[0].where, Diag::kPackMatrixArgument);
        }
    }
}

void Preprocessor::Include(const Token& at, const std::vector<Token>& line) {
    std::string name;
    bool angled = false;
    SourceLocation where = at.where;
    if (!line.empty() && line[0].kind == TokenKind::kString) {
        name = line[0].text;
        where = line[0].where;
    } else if (!line.empty() && line[0].Is("<")) {
        angled = true;
        where = line[0].where;
        // The name between the angle brackets arrived as separate tokens, so their spellings are
        // joined again: lib, /, a, ., fxh give lib/a.fxh.
        for (std::size_t k = 1; k < line.size() && !line[k].Is(">"); ++k) {
            name += line[k].text;
        }
    } else {
        diagnostics_.Report(at.where, Diag::kIncludeExpectsFile);
        return;
    }
    if (includeDepth_ >= kMaxIncludeDepth) {
        diagnostics_.Report(where, Diag::kIncludeTooDeep, {kMaxIncludeDepth});
        return;
    }
    std::vector<std::string> folders;
    // A quoted name is looked for beside the including file first, then in the options' folders in
    // their order; an angled one in the options' folders alone. The first folder whose file can be
    // read wins.
    if (!angled) {
        folders.push_back(FolderOf(files_.back()->path));
    }
    folders.insert(folders.end(), options_.includeFolders.begin(), options_.includeFolders.end());
    for (const std::string& folder : folders) {
        // Normalised by text alone: folder "fx" and name "../a.fxh" give "a.fxh". filesRead_ gets
        // this path, while the diagnostics get the name as written in the directive.
        const std::string path = (std::filesystem::path(folder) / name).lexically_normal().string();
        if (auto text = reader_(path)) {
            filesRead_.push_back(path);
            const int id = diagnostics_.AddFile(name);
            files_.push_back(std::make_unique<File>(path, std::move(*text), id, diagnostics_));
            ++includeDepth_;
            return;
        }
    }
    diagnostics_.Report(where, Diag::kCannotOpenSource, {name});
}

// A macro is not expanded again inside its own expansion, which is what ends the recursion of
// #define f f + 1: the inner f stays a plain name.
bool Preprocessor::Disabled(const std::string& name) const {
    return std::any_of(expansions_.begin(), expansions_.end(),
                       [&](const Expansion& e) { return e.macro == name; });
}

Token Preprocessor::FetchUnexpanded() {
    if (!pushedBack_.empty()) {
        Token t = std::move(pushedBack_.back());
        pushedBack_.pop_back();
        return t;
    }
    // A used-up expansion is popped at the next fetch, not when its last token is handed out. So
    // that last token still finds its macro disabled: with #define f f the inner f is not expanded
    // again. Expansions up to barrier_ are left for ExpandAll to pop.
    while (expansions_.size() > barrier_ && expansions_.back().next >= expansions_.back().tokens.size()) {
        expansions_.pop_back();
    }
    if (!expansions_.empty() && expansions_.back().next < expansions_.back().tokens.size()) {
        Expansion& e = expansions_.back();
        return e.tokens[e.next++];
    }
    if (barrier_ > 0) {
        // Tokens expanded apart (ExpandAll) end where they end: nothing is read from the files.
        Token end;
        end.kind = TokenKind::kEnd;
        end.text = "<argument end>";
        return end;
    }
    return RawFromFiles();
}

// The next token after expansion: it loops until it has one that is no macro call.
Token Preprocessor::Fetch() {
    if (stopped_) {
        Token end = end_;
        end.kind = TokenKind::kEnd;
        return end;
    }
    for (std::size_t guard = 0;; ++guard) {
        Token t = FetchUnexpanded();
        if (t.kind == TokenKind::kIdentifier && macros_.contains(t.text) && !Disabled(t.text)) {
            // A chain of macros each naming the next (M0 to M100000) nests its expansions that deep.
            if (guard >= kMaxExpansionsInARow || expansions_.size() >= kMaxExpansionNesting) {
                Stop(t.where, Diag::kNestingTooDeep, "macro expansions",
                     std::to_string(kMaxExpansionNesting));
                Token end = t;
                end.kind = TokenKind::kEnd;
                return end;
            }
            // True means the name is used up, whether or not it left tokens, so reading goes on.
            // False means a macro with parameters stood without a '(', and its name is passed on
            // as it is.
            if (Expand(t)) {
                continue;
            }
        }
        return t;
    }
}

Token Preprocessor::Next() {
    return Fetch();
}

bool Preprocessor::Expand(const Token& name) {
    // A copy: reading the arguments may meet an #undef of the macro itself (refused, but read first).
    const Macro macro = macros_.at(name.text);
    // Every token made gets the place of the macro's name in the source. As names inside an
    // expansion already carry that place, errors in nested macros point to the outermost use.
    const auto located = [&](Token t) {
        t.where = name.where;
        return t;
    };
    if (!macro.hasParameters) {
        Expansion e{name.text, {}, 0};
        for (const Token& t : macro.body) {
            e.tokens.push_back(located(t));
        }
        if (!e.tokens.empty()) {
            e.tokens[0].spaceBefore = name.spaceBefore;
        }
        if (Spend(e.tokens.size(), name)) {
            expansions_.push_back(std::move(e));
        }
        return true;
    }
    // The parenthesis may lie beyond the end of the expansion the name came from, or on a later
    // line. Any other token is put back to be read next.
    Token open = FetchUnexpanded();
    if (!open.Is("(")) {
        pushedBack_.push_back(std::move(open));
        return false;
    }
    // Starts with one empty argument, since n commas at the outer level separate n + 1 arguments.
    std::vector<std::vector<Token>> arguments(1);
    ++collectingArguments_;
    // Lowers the count on whichever return is taken. Left raised, it would make Directive refuse
    // every later directive.
    struct Collected {
        int& count;
        ~Collected() { --count; }
    } collected{collectingArguments_};
    for (int depth = 0;;) {
        Token t = FetchUnexpanded();
        // A directive met while reading the arguments stops everything from inside the fetch, and
        // has been reported there.
        if (stopped_) {
            return true;
        }
        if (t.kind == TokenKind::kEnd) {
            diagnostics_.Report(name.where, Diag::kEndOfFileInArguments, {name.text});
            return true;
        }
        if (t.Is("(")) {
            ++depth;
        } else if (t.Is(")")) {
            // Only the parenthesis that closes the call itself finds depth at 0. Commas count at
            // that depth alone, so F(a, (b, c)) has two arguments.
            if (depth-- == 0) {
                break;
            }
        } else if (t.Is(",") && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        // The arguments' tokens count too: each nested call holds a copy of what it was given.
        if (!Spend(1, name)) {
            return true;
        }
        arguments.back().push_back(std::move(t));
    }
    // F() collects one empty argument. A macro without parameters takes that as none; one with a
    // single parameter gets it as an empty argument.
    if (macro.parameters.empty() && arguments.size() == 1 && arguments[0].empty()) {
        arguments.clear();
    }
    // A call with the wrong number of arguments is reported and leaves no tokens.
    if (arguments.size() != macro.parameters.size()) {
        diagnostics_.Report(name.where, Diag::kMacroArgumentCount,
                            {name.text, macro.parameters.size(), arguments.size()});
        return true;
    }
    const auto parameter = [&](const Token& t) -> int {
        if (t.kind != TokenKind::kIdentifier) {
            return -1;
        }
        const auto found = std::find(macro.parameters.begin(), macro.parameters.end(), t.text);
        return found == macro.parameters.end() ? -1 : static_cast<int>(found - macro.parameters.begin());
    };
    std::vector<Token> result;
    const auto& body = macro.body;
    for (std::size_t k = 0; k < body.size(); ++k) {
        const Token& t = body[k];
        // A parameter after # becomes a string of its argument's spelling, unexpanded, with one
        // space wherever there was any: a  +b gives "a +b".
        if (t.Is("#") && k + 1 < body.size() && parameter(body[k + 1]) >= 0) {
            Token text = located(t);
            text.kind = TokenKind::kString;
            text.text.clear();
            for (const Token& a : arguments[static_cast<std::size_t>(parameter(body[k + 1]))]) {
                text.text += (text.text.empty() || !a.spaceBefore ? "" : " ") + a.text;
            }
            result.push_back(std::move(text));
            ++k;
            continue;
        }
        const int p = parameter(t);
        if (p < 0) {
            result.push_back(located(t));
            continue;
        }
        // Next to ## an argument goes in as written; elsewhere it is expanded first. With N
        // defined as 3, pasting x and N makes xN, not x3.
        const bool pasted = (k > 0 && body[k - 1].Is("##")) || (k + 1 < body.size() && body[k + 1].Is("##"));
        const std::vector<Token>& argument = arguments[static_cast<std::size_t>(p)];
        // The macro itself is pushed only after this, so in F(F(1)) the inner call still expands.
        const std::vector<Token> substituted = pasted ? argument : ExpandAll(argument);
        for (std::size_t a = 0; a < substituted.size(); ++a) {
            Token s = located(substituted[a]);
            if (a == 0) {
                s.spaceBefore = t.spaceBefore;
            }
            result.push_back(std::move(s));
        }
    }
    // Token pasting: the spellings on either side of ## read again as one token, in one pass (each paste
    // joins onto what was made so far, so a ## b ## c is one token).
    std::vector<Token> pasted;
    pasted.reserve(result.size());
    for (std::size_t k = 0; k < result.size(); ++k) {
        if (!result[k].Is("##") || pasted.empty() || k + 1 >= result.size()) {
            pasted.push_back(std::move(result[k]));
            continue;
        }
        const std::string joined = pasted.back().text + result[k + 1].text;
        Diagnostics scratch;
        // Reading the joined spelling again settles what kind of token it is: tex and 2D become
        // the identifier tex2D. If that names a macro, it is expanded when the result is read
        // back.
        Lexer lexer(joined, -1, scratch);
        Token token = lexer.Next();
        token.where = pasted.back().where;
        token.spaceBefore = pasted.back().spaceBefore;
        token.atLineStart = false;
        pasted.back() = std::move(token);
        ++k; // the right side is in the paste
    }
    result = std::move(pasted);
    if (!result.empty()) {
        result[0].spaceBefore = name.spaceBefore;
    }
    if (Spend(result.size(), name)) {
        // Pushed under the macro's name, which keeps the macro disabled while its own result is
        // read.
        expansions_.push_back({name.text, std::move(result), 0});
    }
    return true;
}

// Adds to one running total for the whole source; nothing is given back when an expansion ends.
// False tells the caller to drop what it made, either because the budget is spent or because
// reading had stopped already.
bool Preprocessor::Spend(std::size_t tokens, const Token& name) {
    expandedTokens_ += tokens;
    if (expandedTokens_ > kMaxExpandedTokens) {
        Stop(name.where, Diag::kExpansionTooLarge, std::to_string(kMaxExpandedTokens));
        return false;
    }
    return !stopped_;
}

// Only the first reason to stop is reported, since later ones may just follow from it.
void Preprocessor::Stop(SourceLocation where, Diag diagnostic, const std::string& first,
                        const std::string& second) {
    if (!stopped_) {
        diagnostics_.Report(where, diagnostic, {first, second});
    }
    stopped_ = true;
}

// Expands a list of tokens completely and returns the result; after a Stop the result may be cut
// short.
std::vector<Token> Preprocessor::ExpandAll(std::vector<Token> tokens) {
    if (++argumentNesting_ > kMaxArgumentNesting) {
        --argumentNesting_;
        Stop(tokens.empty() ? SourceLocation{} : tokens[0].where, Diag::kNestingTooDeep, "macro arguments",
             std::to_string(kMaxArgumentNesting));
        return {};
    }
    // Expanded apart from what follows: below the barrier FetchUnexpanded gives an end, never the file.
    auto saved = std::move(pushedBack_);
    pushedBack_.clear();
    // The empty name matches no identifier, so this entry disables no macro. The expansions below
    // it stay on the stack, and their macros stay disabled within the list.
    expansions_.push_back({"", std::move(tokens), 0});
    const std::size_t depth = expansions_.size();
    const std::size_t outerBarrier = barrier_;
    barrier_ = depth;
    std::vector<Token> out;
    for (Token t = Fetch(); t.kind != TokenKind::kEnd; t = Fetch()) {
        out.push_back(std::move(t));
    }
    barrier_ = outerBarrier;
    // Removes the list itself, which FetchUnexpanded leaves in place, and whatever a stop left
    // above it.
    while (expansions_.size() >= depth) {
        expansions_.pop_back();
    }
    pushedBack_ = std::move(saved);
    --argumentNesting_;
    return out;
}

// The value of an #if or #elif condition, or 0 after an error, so that its branch is skipped. The
// token at names the directive in reports.
long long Preprocessor::Evaluate(std::vector<Token> tokens, const Token& at) {
    // defined NAME and defined(NAME) first, then macros, then identifiers left are 0.
    std::vector<Token> line;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        // Settled before expansion, which would put the macro's body in place of its name. For
        // defined ( A ) at k = 0, n becomes 2 and k ends on the closing parenthesis, which the
        // loop then steps over.
        if (tokens[k].IsIdentifier("defined")) {
            std::size_t n = k + 1;
            const bool parenthesised = n < tokens.size() && tokens[n].Is("(");
            n += parenthesised ? 1 : 0;
            Token value = tokens[k];
            value.kind = TokenKind::kInteger;
            value.text = n < tokens.size() && macros_.contains(tokens[n].text) ? "1" : "0";
            line.push_back(value);
            k = n + (parenthesised ? 1 : 0);
            continue;
        }
        line.push_back(tokens[k]);
    }
    line = ExpandAll(line);
    std::size_t k = 0;
    bool failed = false;
    // Reports the first error alone and returns 0, so callers can return its result directly;
    // binary leaves its loop once failed is set.
    const auto fail = [&](const std::string& what) {
        if (!failed) {
            diagnostics_.Report(at.where, Diag::kInvalidConditionExpression, {at.text, what});
        }
        failed = true;
        return 0LL;
    };
    // Declared ahead of primary because the two call each other.
    std::function<long long(int)> binary;
    int depth = 0; // parentheses and unary operators being read inside one another
    const auto primary = [&]() -> long long {
        if (k >= line.size()) {
            return fail("it ends too soon");
        }
        struct Nested {
            int& depth;
            ~Nested() { --depth; }
        } nested{++depth};
        if (depth > static_cast<int>(kMaxArgumentNesting)) {
            return fail("it nests more than " + std::to_string(kMaxArgumentNesting) + " deep");
        }
        const Token& t = line[k++];
        if (t.Is("(")) {
            const long long v = binary(0);
            if (k < line.size() && line[k].Is(")")) {
                ++k;
            } else {
                fail("missing ')'");
            }
            return v;
        }
        const OperatorInfo* unary =
            t.kind == TokenKind::kPunctuator ? FindOperator(OperatorKind::kUnary, t.text) : nullptr;
        if (unary != nullptr && unary->id != Operator::kIncrement && unary->id != Operator::kDecrement) {
            // At this precedence binary returns straight after one operand, so -1 + 2 is (-1) + 2.
            const long long operand = binary(kUnaryPrecedence);
            switch (unary->id) {
            case Operator::kMinus:
                return Wrapped(0 - static_cast<unsigned long long>(operand));
            case Operator::kLogicalNot:
                return !operand;
            case Operator::kBitNot:
                return ~operand;
            default:
                return operand;
            }
        }
        if (t.kind == TokenKind::kInteger) {
            std::string digits = t.text;
            // Drops suffix letters but keeps hexadecimal digits: 10u becomes 10, and 0x1Fu loses
            // the u and keeps the F.
            while (!digits.empty() && std::isalpha(static_cast<unsigned char>(digits.back())) &&
                   !(digits.size() > 1 && digits[1] == 'x' &&
                     std::isxdigit(static_cast<unsigned char>(digits.back())))) {
                digits.pop_back();
            }
            try {
                // Base 0 goes by the prefix: 0x10 is 16 and 010 is 8. A number too large for 64
                // signed bits throws and is reported like a malformed one.
                return std::stoll(digits, nullptr, 0);
            } catch (...) {
                return fail("'" + t.text + "' is not a number");
            }
        }
        if (t.kind == TokenKind::kIdentifier) {
            return 0;
        }
        return fail("unexpected '" + t.text + "'");
    };
    // Precedence climbing: reads an operand, then takes operators as long as they bind tighter
    // than minimum. Passing an operator's own precedence for its right side groups equal ones from
    // the left: in 8 - 4 - 2 the right side of the first minus stops at the second, giving 4 and
    // then 2.
    binary = [&](int minimum) -> long long {
        long long left = primary();
        for (;;) {
            if (k >= line.size() || failed) {
                return left;
            }
            // Taken at the lowest level alone, so that the whole expression to the left is the
            // condition. Reading the last branch from level 0 lets it take in a further ?:, which
            // groups them from the right.
            if (line[k].Is("?") && minimum == 0) {
                ++k;
                const long long a = binary(0);
                if (k < line.size() && line[k].Is(":")) {
                    ++k;
                } else {
                    return fail("missing ':'");
                }
                const long long b = binary(0);
                left = left ? a : b;
                continue;
            }
            const OperatorInfo* op = line[k].kind == TokenKind::kPunctuator
                                         ? FindOperator(OperatorKind::kBinary, line[k].text)
                                         : nullptr;
            if (op == nullptr || op->precedence <= minimum) {
                return left;
            }
            ++k;
            const long long right = binary(op->precedence);
            const bool dividing = op->id == Operator::kDivide || op->id == Operator::kRemainder;
            if (dividing && right == 0) {
                return fail("division by zero");
            }
            // The most negative value divided by -1 does not fit in 64 signed bits, so the
            // quotient is a wrapped negation; the remainder by -1 is 0 for any value.
            if (dividing && right == -1) {
                left = op->id == Operator::kDivide ? Wrapped(0 - static_cast<unsigned long long>(left)) : 0;
                continue;
            }
            left = Apply(op->id, left, right);
        }
    };
    const long long value = binary(0);
    // A complete expression followed by more tokens, such as 1 2, is an error too.
    if (k < line.size() && !failed) {
        fail("unexpected '" + line[k].text + "'");
    }
    return failed ? 0 : value;
}

} // namespace vorask::hlsl
