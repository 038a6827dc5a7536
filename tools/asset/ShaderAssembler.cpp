/*
 * Turns the text of a vertex or pixel shader into its token words. Assemble cuts the text into
 * lines and hands them to one Assembler until a line fails. The first line with content names the
 * version, which creates the InstructionParser that later lines need; each line after it is a
 * directive or an instruction. Elements gather in order beside two parallel vectors holding their
 * line and columns, so that Finish can turn a validator error, which names an element and operand,
 * into a place in the text. Finish puts the constant table in front, validates if asked to, then
 * encodes. Mistakes travel in the Line, which keeps the first one, so parsing code can run on
 * after a failure.
 */
#include "tools/asset/ShaderAssembler.h"

#include "formats/BitCast.h"
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Encoder.h"
#include "formats/shader/Syntax.h"
#include "formats/shader/Validator.h"
#include "tools/asset/ConstantDirective.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <version>

namespace vorask::asset {

using namespace shader;

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 is where char
// is signed.
bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One line of assembly, read token by token, counting columns from 1. The first mistake is kept with its
// column; later reads of a failed line return empty values and change nothing, so a caller checks Ok()
// where a wrong value would lead it astray.
class Line {
public:
    // Keeps a view, not a copy: the text must outlive the Line and the tokens taken from it, which
    // are views into the same characters.
    Line(std::string_view text, int number) : text_(text), number_(number) {}

    bool Ok() const { return !error_.has_value(); }
    const std::optional<Diagnostic>& Error() const { return error_; }
    int Number() const { return number_; }

    // Records the line's first mistake; false, for returning.
    bool Fail(int column, std::string message) {
        // Later mistakes are mostly consequences of the first, so they are dropped.
        if (!error_) {
            error_ = Failure(std::move(message), Location::AtText(number_, column));
        }
        // Jumping to the end is what makes a failed line harmless to read on: tokens come back
        // empty, Peek gives '\0', AtEnd is true, and loops that wait for the end or for another
        // separator stop.
        at_ = text_.size();
        return false;
    }

    // The column of the next token.
    int Column() {
        // Moves past white space first, so the column is that of the token itself: for "  add" it
        // is 3. Take it before reading the token; afterwards it points at the next one. Columns
        // count bytes, and a tab counts as one.
        SkipSpace();
        return static_cast<int>(at_) + 1;
    }
    bool AtEnd() {
        SkipSpace();
        return at_ >= text_.size();
    }
    char Peek() {
        // Skips white space but leaves the character itself unread. As Accept builds on this,
        // spaces may stand around punctuation: "r0 . x" reads like "r0.x".
        SkipSpace();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    bool Accept(char c) {
        if (Ok() && Peek() == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Expect(char c, const char* what) {
        return Accept(c) || Fail(Column(), std::string("expected ") + what);
    }
    // Letters, digits and underscores.
    std::string_view Word() {
        // Takes a mnemonic with its suffixes, such as mov_sat, as one token; ParseInstruction
        // splits it at the underscores.
        return Take([](char c) { return IsWordCharacter(c); });
    }
    // Letters and digits only: a register name stops at a modifier's underscore.
    std::string_view Name() {
        return Take([](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    }
    // A number or another literal: everything up to a comma or white space.
    std::string_view Literal() {
        // The sign, point and exponent belong to the token, so "-1.5e3" comes back whole and the
        // number parsers judge it. Before a comma or at the end the result is empty, which those
        // parsers refuse.
        return Take([](char c) { return c != ',' && !std::isspace(static_cast<unsigned char>(c)); });
    }
    std::string_view Rest() {
        // Only the white space in front is dropped; any at the end stays in the result.
        SkipSpace();
        std::string_view rest = text_.substr(at_);
        at_ = text_.size();
        return rest;
    }

private:
    // Returns an empty view, without recording a mistake, when the next character does not match;
    // the caller decides whether that is an error and how to word it.
    template <typename Predicate>
    std::string_view Take(Predicate predicate) {
        SkipSpace();
        const std::size_t start = at_;
        while (at_ < text_.size() && predicate(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    void SkipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }

    std::string_view text_;
    int number_;
    // The next unread position, at most text_.size(): substr would throw beyond that.
    std::size_t at_ = 0;
    std::optional<Diagnostic> error_;
};

// Both spellings, xyzw and rgba, map to 0 to 3, and letters of the two may be mixed. Upper case is
// not accepted.
std::optional<unsigned> ComponentOf(char c) {
    switch (c) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return std::nullopt;
    }
}

// Sets one bit per component and asks for rising order, which also rules out repeats: "xz" gives 1
// | 4 = 5, while "zx" fails because 0 is not above 2, and "xx" because 0 is not above 0.
unsigned ParseWriteMask(Line& line, std::string_view letters, int column) {
    unsigned mask = 0;
    int last = -1;
    for (char c : letters) {
        const auto component = ComponentOf(c);
        if (!component || static_cast<int>(*component) <= last) {
            line.Fail(column, "a write mask names components in xyzw order, each once");
            return kFullMask;
        }
        last = static_cast<int>(*component);
        mask |= 1u << *component;
    }
    return mask;
}

// Packs four lanes of two bits each, the first lane lowest. "xyzw" gives 0xE4; "xy" is read as x,
// y, y, y and gives 0 | 4 | 16 | 64 = 0x54; "w" fills each lane with 3 and gives 0xFF.
unsigned ParseSwizzle(Line& line, std::string_view letters, int column) {
    if (letters.empty() || letters.size() > 4) {
        line.Fail(column, "a swizzle has one to four components");
        return kIdentitySwizzle;
    }
    unsigned swizzle = 0;
    unsigned component = 0;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        if (lane < letters.size()) {
            const auto parsed = ComponentOf(letters[lane]);
            if (!parsed) {
                line.Fail(column, std::string("'") + letters[lane] + "' is not a component");
                return kIdentitySwizzle;
            }
            component = *parsed;
        }
        swizzle |= component << (2 * lane); // a short swizzle repeats its last component
    }
    return swizzle;
}

// The number must take up the whole text: "12ab" stops early and fails, as does a value too large
// for Number. from_chars accepts neither a leading '+' nor white space, and no '-' for an unsigned
// type. After a failure the returned value means nothing, so the caller relies on line.Ok(). The
// parameter what completes the message "expected ...".
template <typename Number>
Number ParseNumber(Line& line, std::string_view text, int column, const char* what, int base = 10) {
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        line.Fail(column, std::string("expected ") + what);
    }
    return value;
}

Token ParseHexWord(Line& line, std::string_view text, int column) {
    // At least one digit must follow the prefix, which has to be a lower-case 0x. It is cut off
    // below because from_chars does not read a prefix even in base 16.
    if (text.size() < 3 || !text.starts_with("0x")) {
        line.Fail(column, "expected a hexadecimal word");
        return 0;
    }
    return ParseNumber<Token>(line, text.substr(2), column, "a hexadecimal word", 16);
}

// Gives the bits of the float, not its value converted to an integer: 1.0 becomes 0x3F800000. A
// literal in hexadecimal is taken as those bits directly, so 0x7F800000 is positive infinity.
Token ParseFloat(Line& line, std::string_view text, int column) {
    if (text.starts_with("0x")) {
        return ParseHexWord(line, text, column); // the exact bits, for infinities and NaNs
    }
    float value = 0;
#if defined(__cpp_lib_to_chars)
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = result.ec == std::errc() && result.ptr == text.data() + text.size();
#else
    // A library without floating-point from_chars (emscripten's libc++, for the drawing tests in the
    // browser): strtof reads the same decimal forms, in the C locale such a program keeps.
    const std::string copy(text);
    // strtof needs a terminated string, which a view into the line is not, hence the copy. It also
    // skips leading white space, which from_chars refuses, so the first character is checked too;
    // for an empty copy that character is the terminator.
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    const bool whole =
        end == copy.c_str() + copy.size() && !std::isspace(static_cast<unsigned char>(copy[0]));
#endif
    // The test for empty text is needed beside whole: strtof stops at once on an empty string,
    // which is also its end, so whole would be true there.
    if (text.empty() || !whole) {
        line.Fail(column, "expected a number");
    }
    return BitCast<Token>(value);
}

// The instructions of one shader version.
class InstructionParser {
public:
    explicit InstructionParser(const Version& version) : version_(version) {}

    // Reads a register name and, if brackets follow, the index. The number returned is the base
    // plus the constant offset, c4[a0.x + 2] giving 6, while the index register goes into
    // relative, which is left untouched for a plain register. A mistake yields an empty
    // RegisterName, so check line.Ok() before relying on it.
    RegisterName Register(Line& line, std::optional<RelativeAddress>& relative) {
        const int column = line.Column();
        const std::string_view name = line.Name();
        if (name.empty()) {
            line.Fail(column, "expected a register");
            return {};
        }
        std::optional<RegisterName> named = ParseRegister(version_, name);
        if (!named) {
            // A bare file name before brackets, as in c[a0.x + 2]: register 0 of that file.
            named = ParseRegister(version_, std::string(name) + "0");
            if (!named || line.Peek() != '[') {
                line.Fail(column, "'" + std::string(name) + "' is not a register of " + version_.Name());
                return {};
            }
        }
        if (line.Accept('[')) {
            // The parser gives these high constants register types of their own. The index has to
            // start from c instead, with the whole distance written in the offset.
            if (named->type == RegisterType::Const2 || named->type == RegisterType::Const3 ||
                named->type == RegisterType::Const4) {
                line.Fail(column, "c2048 and above cannot be indexed: index from c, as in c[a0.x + 2048]");
                return {};
            }
            // Only register files with a name can be written indexed (c[...], v[...], o[...]).
            if (RegisterFileName(version_, named->type).empty()) {
                line.Fail(column, "'" + std::string(name) + "' cannot be indexed in " + version_.Name());
                return {};
            }
            named->number += Index(line, column, relative);
        }
        return *named;
    }

    // Without a '.' the write mask keeps the default of Destination. The caller collects the
    // result modifiers because they are written on the mnemonic, ahead of this operand.
    Destination ParseDestination(Line& line, unsigned resultModifiers) {
        Destination destination;
        const RegisterName name = Register(line, destination.relative);
        destination.type = name.type;
        destination.number = name.number;
        destination.resultModifiers = resultModifiers;
        if (line.Accept('.')) {
            // Taken in a statement of its own because the order in which call arguments are
            // evaluated is not fixed: next to line.Name() it could give the column after the mask.
            const int column = line.Column();
            destination.writeMask = ParseWriteMask(line, line.Name(), column);
        }
        return destination;
    }

    // Reads a source operand, and also the predicate in front of an instruction. What stands
    // before the register and what follows its underscore are only collected at first, since
    // together they name one modifier: in -r0_abs the prefix is "-" and the suffix "abs".
    Source ParseSource(Line& line) {
        Source source;
        const int prefixColumn = line.Column();
        std::string_view prefix;
        if (line.Accept('-')) {
            prefix = "-";
        } else if (line.Accept('!')) {
            prefix = "!";
        } else if (line.Peek() == '1') {
            line.Name();
            line.Expect('-', "'-' after 1 (the complement 1-r)");
            prefix = "1-";
        }
        const RegisterName name = Register(line, source.relative);
        source.type = name.type;
        source.number = name.number;
        std::string_view suffix;
        // With no suffix to point at, a modifier error is shown at the start of the operand.
        int suffixColumn = prefixColumn;
        // Two turns let the swizzle and the modifier come in either order, or be left out:
        // r0.x_abs and r0_abs.x read alike. Name stops at an underscore, which is what separates
        // the two.
        for (int part = 0; part < 2; ++part) {
            const int column = line.Column();
            if (line.Accept('.')) {
                source.swizzle = ParseSwizzle(line, line.Name(), column + 1);
            } else if (line.Accept('_')) {
                suffix = line.Name();
                suffixColumn = column + 1;
                if (suffix.empty()) {
                    line.Fail(column, "expected a source modifier after '_'");
                }
            }
        }
        if (!line.Ok()) {
            return source;
        }
        if (const auto modifier = ParseModifier(prefix, suffix)) {
            // The suffix is looked up again on its own to choose the message: if it is unknown
            // even without a prefix, the suffix is at fault, otherwise the combination is.
            source.modifier = *modifier;
        } else if (!suffix.empty() && !ParseModifier("", suffix)) {
            line.Fail(suffixColumn, "unknown source modifier '_" + std::string(suffix) + "'");
        } else {
            line.Fail(suffixColumn, "'" + std::string(prefix) + "' takes no '_" + std::string(suffix) + "'");
        }
        return source;
    }

    // The columns of the last instruction's parts, by the validator's operand numbers (Validator.h): the
    // instruction, its predicate, its destination, its sources; 0 for a part it does not have.
    const std::vector<int>& Columns() const { return columns_; }

    // Reads an optional predicate in parentheses, the mnemonic and the operands. The mnemonic's
    // parts are used up from left to right through next: the base and a comparison by Mnemonic, a
    // usage or sampler type by DeclarationSuffix, and the rest as result modifiers. On a mistake
    // the instruction comes back half filled and the line holds the error.
    Instruction ParseInstruction(Line& line) {
        Instruction instruction;
        // Starts with one zero for each fixed part, so that the columns pushed later for the
        // sources land at kSourceOperand, kSourceOperand + 1 and so on, matching the validator's
        // numbering.
        columns_.assign(kSourceOperand, 0);
        if (line.Peek() == '(') {
            columns_[kPredicateOperand] = line.Column() + 1;
        }
        if (line.Accept('(')) {
            instruction.predicate = ParseSource(line);
            line.Expect(')', "')' after the predicate");
        }
        const int column = line.Column();
        columns_[kWholeInstruction] = column;
        const std::string_view mnemonic = line.Word();
        if (mnemonic.empty()) {
            line.Fail(column, "expected an instruction");
            return instruction;
        }
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const std::size_t underscore = mnemonic.find('_', start);
            // For the last part underscore is npos; the length is then far too large and substr
            // cuts it to what is left. mov_sat_pp becomes mov, sat, pp.
            parts.push_back(mnemonic.substr(start, underscore - start));
            if (underscore == std::string_view::npos) {
                break;
            }
            start = underscore + 1;
        }
        // The first part not yet used. Part 0 is the base name; Mnemonic moves next on when it
        // takes part 1 as a comparison.
        std::size_t next = 1;
        const InstructionInfo* info = Mnemonic(parts, next, instruction);
        if (info == nullptr) {
            line.Fail(column, "unknown instruction '" + std::string(mnemonic) + "'");
            return instruction;
        }
        if (instruction.predicate && !info->Predicable()) {
            line.Fail(column, std::string(info->mnemonic) + " cannot be predicated");
            return instruction;
        }
        if (info->opcode == kDcl && next < parts.size() &&
            DeclarationSuffix(line, parts[next], instruction, column)) {
            ++next;
        }
        unsigned resultModifiers = 0;
        // Modifiers may come in any order, as each one just sets its bit. An unknown one fails the
        // line, which ends the loop.
        for (; next < parts.size() && line.Ok(); ++next) {
            const auto* found =
                std::find_if(std::begin(kResultModifierNames), std::end(kResultModifierNames),
                             [&](const ResultModifierName& entry) { return entry.name == parts[next]; });
            if (found == std::end(kResultModifierNames)) {
                line.Fail(column, "unknown modifier '_" + std::string(parts[next]) + "'");
            } else {
                resultModifiers |= found->bit;
            }
        }
        Operands(line, *info, instruction, resultModifiers, column);
        return instruction;
    }

private:
    // The bracketed index of c[a0.x + 2] or v[aL]; returns the offset, fills relative.
    unsigned Index(Line& line, int column, std::optional<RelativeAddress>& relative) {
        // Set before anything is read, so that relative has a value whenever brackets were opened.
        // The loop then takes terms joined by '+' in any order and adds up the numbers: c[2 + a0.x
        // + 3] gives offset 5 with a0.x as the index. A minus sign is no term, so offsets cannot
        // be negative.
        relative = RelativeAddress{};
        bool haveIndex = false;
        unsigned offset = 0;
        do {
            const int partColumn = line.Column();
            const std::string_view part = line.Name();
            if (part.empty()) {
                line.Fail(partColumn, "expected an index register or an offset");
            } else if (std::isdigit(static_cast<unsigned char>(part[0]))) {
                offset += ParseNumber<unsigned>(line, part, partColumn, "an offset");
            } else if (part == "aL") {
                *relative = RelativeAddress{RegisterType::Loop, 0, 0};
                haveIndex = true;
            } else if (part == "a0") {
                line.Expect('.', "a component of a0, as in a0.x");
                const int componentColumn = line.Column();
                const std::string_view letter = line.Name();
                const auto component = letter.size() == 1 ? ComponentOf(letter[0]) : std::nullopt;
                if (!component) {
                    line.Fail(componentColumn, "expected one component of a0");
                } else {
                    *relative = RelativeAddress{RegisterType::Address, 0, *component};
                    haveIndex = true;
                }
            } else {
                line.Fail(partColumn, "only a0 and aL index registers");
            }
        } while (line.Accept('+'));
        line.Expect(']', "']'");
        // A number alone, as in c[5], is refused: without an index register this is a plain
        // register and has to be written c5.
        if (line.Ok() && !haveIndex) {
            line.Fail(column, "a bracketed register needs a0 or aL");
        }
        return offset;
    }

    // The row a mnemonic's parts name, with the control bits of a comparison or texture variant.
    const InstructionInfo* Mnemonic(const std::vector<std::string_view>& parts, std::size_t& next,
                                    Instruction& instruction) {
        const std::string_view base = parts[0];
        // Texture forms are tried first. They share the opcode kTex and differ in their control
        // bits, which is why the search through kInstructions below passes over kTex rows.
        for (const TextureForm& form : kTextureForms) {
            if (form.mnemonic == base) {
                instruction.opcode = kTex;
                instruction.control = form.control;
                return FindInstruction(kTex);
            }
        }
        // Only a trial: next moves on when a comparison row for this base is found as well.
        // Otherwise the part is left for the caller, which tries it as a modifier and reports it
        // if it is none.
        const auto comparison = next < parts.size() ? ParseComparison(parts[next]) : std::nullopt;
        const InstructionInfo* plain = nullptr;
        for (const InstructionInfo& info : kInstructions) {
            if (info.mnemonic != base || info.opcode == kTex) {
                continue;
            }
            if (info.control == Control::kComparison && comparison) {
                instruction.opcode = info.opcode;
                instruction.control = *comparison;
                ++next;
                return &info;
            }
            if (info.control == Control::kPlain) {
                // Remembered rather than returned at once, because a comparison row with the same
                // base may still follow and takes precedence when a comparison was written. A base
                // with comparison rows alone, written without one, leaves this null and is
                // reported as an unknown instruction.
                plain = &info;
            }
        }
        if (plain != nullptr) {
            instruction.opcode = plain->opcode;
        }
        return plain;
    }

    // Reads the usage (with its index) or sampler type of dcl_...; false when the part is a result modifier.
    bool DeclarationSuffix(Line& line, std::string_view part, Instruction& instruction, int column) {
        // Comes first so that a declaration without a usage can still carry modifiers: false
        // leaves the part to the caller's modifier loop. Mistakes below return true, as the part
        // has been dealt with and the failed line stops that loop.
        for (const ResultModifierName& entry : kResultModifierNames) {
            if (entry.name == part) {
                return false;
            }
        }
        Declaration& declaration = instruction.declaration;
        if (const auto texture = ParseTextureType(part)) {
            declaration.textureType = *texture;
            return true;
        }
        // Splits off the digits at the end: in texcoord12 this stops at 8, giving the usage
        // "texcoord" and the index 12. With no digits the index keeps its default.
        std::size_t digits = part.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(part[digits - 1]))) {
            --digits;
        }
        const auto usage = ParseUsage(part.substr(0, digits));
        if (!usage) {
            line.Fail(column, "unknown declaration '" + std::string(part) + "'");
            return true;
        }
        declaration.usage = *usage;
        if (digits < part.size()) {
            declaration.usageIndex =
                ParseNumber<unsigned>(line, part.substr(digits), column, "a usage index");
            if (declaration.usageIndex > 15) {
                line.Fail(column, "usage indices run from 0 to 15");
            }
        }
        return true;
    }

    void Literals(Line& line, Instruction& instruction, int count, bool integer) {
        // Each value has its comma in front, the first one's separating it from the destination. A
        // line that ends early gets a message naming the missing value.
        for (int i = 0; i < count && line.Ok(); ++i) {
            if (i > 0 && line.AtEnd()) {
                line.Fail(line.Column(), std::string("expected ',' and value ") + std::to_string(i + 1) +
                                             ": " + (integer ? "defi" : "def") + " takes four values");
                return;
            }
            line.Expect(',', "','");
            const int column = line.Column();
            const std::string_view text = line.Literal();
            // Integers are read as signed 32-bit decimals and stored as their bits, so -1 becomes
            // 0xFFFFFFFF. Hexadecimal words are accepted for floats but not here, as base 10 stops
            // at the x.
            instruction.literal[static_cast<std::size_t>(i)] =
                integer ? static_cast<Token>(ParseNumber<std::int32_t>(line, text, column, "an integer"))
                        : ParseFloat(line, text, column);
        }
    }

    // Reads what the instruction's shape asks for, then makes sure that the line is used up and
    // that the number of sources is right. It may add columns for the sources, so ParseInstruction
    // must have reset columns_ first.
    void Operands(Line& line, const InstructionInfo& info, Instruction& instruction, unsigned resultModifiers,
                  int mnemonicColumn) {
        if (!line.Ok()) {
            return;
        }
        if (info.HasDestination()) {
            columns_[kDestinationOperand] = line.Column();
        }
        switch (info.shape) {
        case Shape::kDeclaration:
            instruction.destination = ParseDestination(line, resultModifiers);
            break;
        case Shape::kDefinition:
            instruction.destination = ParseDestination(line, 0);
            Literals(line, instruction, 4, instruction.opcode == kDefI);
            break;
        case Shape::kBoolDefinition: {
            instruction.destination = ParseDestination(line, 0);
            line.Expect(',', "','");
            const int column = line.Column();
            const std::string_view value = line.Literal();
            if (value.starts_with("0x")) {
                instruction.literal[0] = ParseHexWord(line, value, column); // a word other than 0 and 1
            } else if (value != "true" && value != "false" && value != "1" && value != "0") {
                line.Fail(column, "expected true or false");
            } else {
                instruction.literal[0] = value == "true" || value == "1" ? 1 : 0;
            }
            break;
        }
        case Shape::kDestination:
        case Shape::kSources: {
            // Whether the next operand is the first on the line and so has no comma before it.
            // After a destination each source needs one; without a destination the first source
            // does not.
            bool first = true;
            if (info.HasDestination()) {
                instruction.destination = ParseDestination(line, resultModifiers);
                first = false;
            } else if (resultModifiers != 0) {
                line.Fail(mnemonicColumn, std::string(info.mnemonic) + " takes no result modifier");
            }
            // Reads as many sources as the line holds, whatever the instruction takes, so that a
            // wrong number can be reported below with both counts. A mistake empties the line and
            // ends the loop.
            while (!line.AtEnd() && line.Ok()) {
                if (!first) {
                    line.Expect(',', "','");
                }
                first = false;
                // One column is added per source, before it is read, which keeps columns_ and the
                // sources in step.
                columns_.push_back(line.Column());
                instruction.sources.push_back(ParseSource(line));
            }
            break;
        }
        }
        if (line.Ok() && !line.AtEnd()) {
            line.Fail(line.Column(), "unexpected text after the operands");
        }
        const int count = static_cast<int>(instruction.sources.size());
        // The number may depend on the major version, so the same text can be right in one shader
        // model and wrong in the other.
        const int wanted = info.Sources(version_.major);
        if (line.Ok() && count != wanted) {
            line.Fail(mnemonicColumn, std::string(info.mnemonic) + " takes " + std::to_string(wanted) +
                                          " source operand" + (wanted == 1 ? "" : "s") + ", not " +
                                          std::to_string(count));
        }
    }

    Version version_;
    std::vector<int> columns_;
};

// The line without its comment ("//" or ";", outside a quoted string).
std::string_view WithoutComment(std::string_view line) {
    // Quotes simply toggle this, with no escapes, so a // inside the quoted creator is kept.
    // Cutting at the end leaves the columns of the remaining text as they were.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted &&
                   (line[i] == ';' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))) {
            return line.substr(0, i);
        }
    }
    return line;
}

// The whole text, line by line: the version first, then directives and instructions.
class Assembler {
public:
    Assembler() { table_.creator = kCreator; }

    // False once a line has failed; the error is then kept.
    bool AssembleLine(std::string_view text, int number) {
        // A line that is blank or holds just a comment passes without effect, even ahead of the
        // version. The caller must stop at the first false: error_ is overwritten on each call, so
        // a good line afterwards would clear it.
        Line line(WithoutComment(text), number);
        if (!line.AtEnd()) {
            if (!version_) {
                ReadVersion(line);
            } else if (line.Accept('.')) {
                Directive(line);
            } else {
                // shader_.elements, lines_ and columns_ must grow together, one entry each per
                // element, or Finish would report errors at the wrong place. Columns() is read
                // after the parse because it describes the latest instruction, and it is copied
                // because the next parse resets it.
                shader_.elements.emplace_back(parser_->ParseInstruction(line));
                lines_.push_back(number);
                columns_.push_back(parser_->Columns());
            }
        }
        error_ = line.Error();
        return line.Ok();
    }

    Result<std::vector<Token>> Finish(int lastLine, AssemblyChecks checks) {
        if (error_) {
            return *error_;
        }
        if (!version_) {
            return Failure("no shader version", Location::AtText(lastLine, 1));
        }
        // The table goes in front of everything else, and lines_ and columns_ get a matching entry
        // there. This has to come before validation, whose errors count elements with the table
        // included.
        if (wantTable_) {
            table_.target = version_->Name();
            table_.version = version_->ToToken();
            shader_.elements.insert(shader_.elements.begin(), WriteConstantTable(table_));
            lines_.insert(lines_.begin(), tableLine_);
            columns_.insert(columns_.begin(), std::vector<int>{});
        }
        if (checks == AssemblyChecks::kDirect3D) {
            if (Status valid = Validate(shader_); !valid) {
                // The validator names the element and the operand at fault; the text, their line and column.
                const Location& where = valid.Error().where;
                // Here the offset is an index into the elements, not a position in the text. An
                // index past the last element is reported at the last line.
                const std::size_t element = where.offset;
                const int line = element < lines_.size() ? lines_[element] : lastLine;
                int column = 1;
                if (element < columns_.size() && !columns_[element].empty()) {
                    const std::vector<int>& parts = columns_[element];
                    // An operand without a recorded column, whether out of range or 0, falls back
                    // to the column of the mnemonic. Comments and the constant table have no
                    // columns at all and keep column 1.
                    const std::size_t part = where.operand < parts.size() && parts[where.operand] != 0
                                                 ? where.operand
                                                 : kWholeInstruction;
                    column = parts[part];
                }
                return Failure(valid.Error().message, Location::AtText(line, column));
            }
        }
        auto words = Encode(shader_);
        if (!words) {
            // The message is passed on with the last line read, column 1, as its place.
            return Failure(words.Error().message, Location::AtText(lastLine, 1));
        }
        return words;
    }

private:
    void ReadVersion(Line& line) {
        const int column = line.Column();
        const std::string_view word = line.Word();
        // Names must match exactly. The lower-case copy made below serves the error message alone:
        // VS_3_0 is still refused, but the user is told how to write it.
        version_ = shader::Version::FromName(word);
        if (!version_) {
            constexpr const char* kKnown = "vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0";
            std::string lower(word);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (word.empty()) {
                line.Fail(column, std::string("expected the shader version first (") + kKnown + ")");
            } else if (lower != word && shader::Version::FromName(lower)) {
                line.Fail(column, "shader versions are written in lower case: " + lower);
            } else {
                line.Fail(column, "'" + std::string(word) +
                                      "' is not a shader version this assembler knows (" + kKnown +
                                      ": models 2 and 3)");
            }
            return;
        }
        if (!line.AtEnd()) {
            line.Fail(line.Column(), "unexpected text after the version");
        }
        // Set together with version_, which AssembleLine tests before it uses parser_; directives
        // and instructions can therefore rely on the parser being there.
        parser_.emplace(*version_);
        shader_.version = *version_;
    }

    void Directive(Line& line) {
        const int column = line.Column();
        const std::string_view directive = line.Word();
        if (directive == "constant") {
            ConstantDirective(line);
        } else if (directive == "creator") {
            const std::string_view rest = line.Rest();
            // The length test keeps a single quote mark from counting as both the opening and the
            // closing one. The closing mark must be the last character of the line.
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
                line.Fail(column, "expected the creator as a quoted string");
                return;
            }
            table_.creator = rest.substr(1, rest.size() - 2);
            wantTable_ = true;
            // Lines count from 1, so 0 means that no table directive has been seen. The first
            // one's line is kept, while a later creator replaces the text of an earlier one.
            tableLine_ = tableLine_ == 0 ? line.Number() : tableLine_;
        } else if (directive == "comment") {
            Comment comment;
            // Words are separated by white space. The loop ends because each turn either takes a
            // word or fails: at a comma the literal is empty, which ParseHexWord refuses.
            while (!line.AtEnd() && line.Ok()) {
                const int wordColumn = line.Column();
                comment.payload.push_back(ParseHexWord(line, line.Literal(), wordColumn));
            }
            shader_.elements.emplace_back(std::move(comment));
            lines_.push_back(line.Number());
            columns_.emplace_back();
        } else {
            line.Fail(column, "unknown directive '." + std::string(directive) + "'");
        }
    }

    // Reads a type, a name and a register, in that order. The constant joins the table only after
    // each check has passed.
    void ConstantDirective(Line& line) {
        ConstantInfo constant;
        const int column = line.Column(); // the type's: what a mistake in it points at
        std::string typeName(line.Word());
        if (typeName == "row_major") {
            // Joined with exactly one space, however many the line has, so that ApplyConstantType
            // sees a single spelling.
            typeName += " " + std::string(line.Word());
        }
        const int nameColumn = line.Column();
        constant.name = line.Word();
        if (constant.name.empty()) {
            line.Fail(nameColumn, "expected the constant's name");
            return;
        }
        const int registerColumn = line.Column();
        std::optional<RelativeAddress> relative;
        // Uses the instruction parser, so the register has to exist in this shader's version. It
        // would also accept an indexed form, which is refused below since a constant needs a fixed
        // place.
        const RegisterName where = parser_->Register(line, relative);
        if (!line.Ok()) {
            return;
        }
        if (relative) {
            line.Fail(registerColumn, "a constant's register is a plain register");
            return;
        }
        constant.registerIndex = where.number;
        if (!ApplyConstantType(typeName, where.type, constant)) {
            line.Fail(column, "'" + typeName + "' is not a constant type for that register");
            return;
        }
        if (!line.AtEnd()) {
            line.Fail(line.Column(), "unexpected text after the constant");
            return;
        }
        // Compared with the constants already in the table, so this must run before the new one is
        // added; the error points at the later of the two.
        if (const auto clash = ConstantClash(table_.constants, constant)) {
            line.Fail(nameColumn, *clash);
            return;
        }
        table_.constants.push_back(std::move(constant));
        wantTable_ = true;
        tableLine_ = tableLine_ == 0 ? line.Number() : tableLine_;
    }

    std::optional<shader::Version> version_;
    std::optional<InstructionParser> parser_;
    Shader shader_;
    ConstantTable table_;
    // Set by the constant and creator directives; a text with neither gets no table, and the
    // default creator then goes unused.
    bool wantTable_ = false;
    int tableLine_ = 0;                     // the first directive of the constant table
    std::vector<int> lines_;                // the line of each element
    std::vector<std::vector<int>> columns_; // the columns of an instruction's parts (Columns)
    std::optional<Diagnostic> error_;
};

} // namespace

// Lines are numbered from 1 as they are read. On a failure the loop stops and Finish returns the
// error kept for that line.
Result<std::vector<Token>> Assemble(std::string_view text, AssemblyChecks checks) {
    Assembler assembler;
    // A UTF-8 byte order mark, as editors write, is not part of the text (the descriptions take it too).
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    int number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        // find returns npos on a last line without a newline; min turns that into the end of the
        // text, and start then moves past it and ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        start = end + 1;
        if (!assembler.AssembleLine(line, ++number)) {
            break;
        }
    }
    return assembler.Finish(number, checks);
}

} // namespace vorask::asset
