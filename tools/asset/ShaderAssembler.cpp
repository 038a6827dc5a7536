#include "tools/asset/ShaderAssembler.h"

#include "formats/shader/ConstantTable.h"
#include "formats/shader/Encoder.h"
#include "tools/asset/ShaderSyntax.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>

namespace vorask::asset {

using namespace shader;

namespace {

// Thrown inside the assembler only, to abandon a line at its first error; never leaves Assemble.
struct SyntaxError {
    int column;
    std::string message;
};

[[noreturn]] void Fail(int column, std::string message) {
    throw SyntaxError{column, std::move(message)};
}

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A cursor over one line, counting columns from 1.
class Cursor {
public:
    explicit Cursor(std::string_view line) : line_(line) {}

    // The column of the next token.
    int Column() {
        SkipSpace();
        return static_cast<int>(at_) + 1;
    }
    bool AtEnd() {
        SkipSpace();
        return at_ >= line_.size();
    }
    char Peek() {
        SkipSpace();
        return at_ < line_.size() ? line_[at_] : '\0';
    }
    bool Accept(char c) {
        if (Peek() == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c, const char* what) {
        if (!Accept(c)) {
            Fail(Column(), std::string("expected ") + what);
        }
    }
    // Letters, digits and underscores.
    std::string_view Word() {
        SkipSpace();
        const std::size_t start = at_;
        while (at_ < line_.size() && IsWordCharacter(line_[at_])) {
            ++at_;
        }
        return line_.substr(start, at_ - start);
    }
    // Letters and digits only: a register name stops at a modifier's underscore.
    std::string_view Name() {
        SkipSpace();
        const std::size_t start = at_;
        while (at_ < line_.size() && std::isalnum(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
        return line_.substr(start, at_ - start);
    }
    // A number or another literal: everything up to a comma or the end.
    std::string_view Literal() {
        SkipSpace();
        const std::size_t start = at_;
        while (at_ < line_.size() && line_[at_] != ',' &&
               !std::isspace(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
        return line_.substr(start, at_ - start);
    }
    std::string_view Rest() {
        SkipSpace();
        std::string_view rest = line_.substr(at_);
        at_ = line_.size();
        return rest;
    }

private:
    void SkipSpace() {
        while (at_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
    }

    std::string_view line_;
    std::size_t at_ = 0;
};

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

unsigned ParseWriteMask(std::string_view letters, int column) {
    unsigned mask = 0;
    int last = -1;
    for (char c : letters) {
        const auto component = ComponentOf(c);
        if (!component || static_cast<int>(*component) <= last) {
            Fail(column, "a write mask names components in xyzw order, each once");
        }
        last = static_cast<int>(*component);
        mask |= 1u << *component;
    }
    return mask;
}

unsigned ParseSwizzle(std::string_view letters, int column) {
    if (letters.empty() || letters.size() > 4) {
        Fail(column, "a swizzle has one to four components");
    }
    unsigned swizzle = 0;
    unsigned component = 0;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        if (lane < letters.size()) {
            const auto parsed = ComponentOf(letters[lane]);
            if (!parsed) {
                Fail(column, std::string("'") + letters[lane] + "' is not a component");
            }
            component = *parsed;
        }
        swizzle |= component << (2 * lane); // a short swizzle repeats its last component
    }
    return swizzle;
}

unsigned ParseUnsigned(std::string_view text, int column, const char* what) {
    unsigned value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        Fail(column, std::string("expected ") + what);
    }
    return value;
}

class LineAssembler {
public:
    explicit LineAssembler(const Version& version) : version_(version) {}

    RegisterName Register(Cursor& cursor, std::optional<RelativeAddress>& relative) {
        const int column = cursor.Column();
        const std::string_view name = cursor.Name();
        if (name.empty()) {
            Fail(column, "expected a register");
        }
        std::optional<RegisterName> named = ParseRegister(version_, name);
        unsigned offset = 0;
        if (!named) {
            // A bare file name before brackets, as in c[a0.x + 2]: register 0 of that file.
            named = ParseRegister(version_, std::string(name) + "0");
            if (!named || cursor.Peek() != '[') {
                Fail(column, "'" + std::string(name) + "' is not a register of " + TargetName(version_));
            }
        }
        if (cursor.Accept('[')) {
            relative = RelativeAddress{};
            bool haveIndex = false;
            do {
                const int partColumn = cursor.Column();
                const std::string_view part = cursor.Name();
                if (part.empty()) {
                    Fail(partColumn, "expected an index register or an offset");
                }
                if (std::isdigit(static_cast<unsigned char>(part[0]))) {
                    offset += ParseUnsigned(part, partColumn, "an offset");
                } else if (part == "aL") {
                    *relative = RelativeAddress{RegisterType::Loop, 0, 0};
                    haveIndex = true;
                } else if (part == "a0") {
                    cursor.Expect('.', "a component of a0, as in a0.x");
                    const int componentColumn = cursor.Column();
                    const std::string_view letter = cursor.Name();
                    const auto component = letter.size() == 1 ? ComponentOf(letter[0]) : std::nullopt;
                    if (!component) {
                        Fail(componentColumn, "expected one component of a0");
                    }
                    *relative = RelativeAddress{RegisterType::Address, 0, *component};
                    haveIndex = true;
                } else {
                    Fail(partColumn, "only a0 and aL index registers");
                }
            } while (cursor.Accept('+'));
            cursor.Expect(']', "']'");
            if (!haveIndex) {
                Fail(column, "a bracketed register needs a0 or aL");
            }
        }
        named->number += offset;
        return *named;
    }

    Destination ParseDestination(Cursor& cursor, unsigned resultModifiers) {
        Destination destination;
        const RegisterName name = Register(cursor, destination.relative);
        destination.type = name.type;
        destination.number = name.number;
        destination.resultModifiers = resultModifiers;
        if (cursor.Accept('.')) {
            const int column = cursor.Column();
            destination.writeMask = ParseWriteMask(cursor.Name(), column);
        }
        return destination;
    }

    Source ParseSource(Cursor& cursor) {
        Source source;
        bool negate = false, complement = false, logicalNot = false;
        if (cursor.Accept('-')) {
            negate = true;
        } else if (cursor.Accept('!')) {
            logicalNot = true;
        } else if (cursor.Peek() == '1') {
            cursor.Name();
            cursor.Expect('-', "'-' after 1 (the complement 1-r)");
            complement = true;
        }
        const RegisterName name = Register(cursor, source.relative);
        source.type = name.type;
        source.number = name.number;
        std::string_view suffix;
        int suffixColumn = 0;
        for (int part = 0; part < 2; ++part) {
            const int column = cursor.Column();
            if (cursor.Accept('.')) {
                source.swizzle = ParseSwizzle(cursor.Name(), column + 1);
            } else if (cursor.Accept('_')) {
                suffix = cursor.Name();
                suffixColumn = column + 1;
                if (suffix.empty()) {
                    Fail(column, "expected a source modifier after '_'");
                }
            }
        }
        source.modifier = Modifier(negate, complement, logicalNot, suffix, suffixColumn);
        return source;
    }

    Instruction ParseInstruction(Cursor& cursor) {
        Instruction instruction;
        if (cursor.Accept('(')) {
            instruction.predicate = ParseSource(cursor);
            cursor.Expect(')', "')' after the predicate");
        }
        const int column = cursor.Column();
        const std::string_view mnemonic = cursor.Word();
        if (mnemonic.empty()) {
            Fail(column, "expected an instruction");
        }
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const std::size_t underscore = mnemonic.find('_', start);
            parts.push_back(mnemonic.substr(start, underscore - start));
            if (underscore == std::string_view::npos) {
                break;
            }
            start = underscore + 1;
        }
        const std::string_view base = parts[0];
        std::size_t next = 1;
        if (base == "dcl") {
            instruction.opcode = kDcl;
            if (next < parts.size()) {
                next = DeclarationSuffix(parts[next], instruction.declaration, column) ? next + 1 : next;
            }
        } else if (base == "texldp" || base == "texldb" || base == "texld") {
            instruction.opcode = kTex;
            instruction.control = base == "texldp" ? kTexProject : base == "texldb" ? kTexBias : 0;
        } else if ((base == "if" || base == "break" || base == "setp") && next < parts.size() &&
                   ParseComparison(parts[next])) {
            instruction.opcode = base == "if" ? kIfC : base == "break" ? kBreakC : kSetP;
            instruction.control = *ParseComparison(parts[next++]);
        } else if (const OpcodeInfo* info = FindOpcode(base); info != nullptr && base != "setp") {
            instruction.opcode = info->opcode;
        } else {
            Fail(column, "unknown instruction '" + std::string(mnemonic) + "'");
        }
        unsigned resultModifiers = 0;
        for (; next < parts.size(); ++next) {
            if (parts[next] == "sat") {
                resultModifiers |= kResultSaturate;
            } else if (parts[next] == "pp") {
                resultModifiers |= kResultPartialPrecision;
            } else if (parts[next] == "centroid") {
                resultModifiers |= kResultCentroid;
            } else {
                Fail(column, "unknown modifier '_" + std::string(parts[next]) + "'");
            }
        }
        Operands(cursor, instruction, resultModifiers, column);
        return instruction;
    }

private:
    unsigned Modifier(bool negate, bool complement, bool logicalNot, std::string_view suffix, int column) {
        if (suffix.empty()) {
            return negate ? kModNegate : complement ? kModComplement : logicalNot ? kModNot : kModNone;
        }
        if (complement || logicalNot) {
            Fail(column, "a complement or NOT takes no further modifier");
        }
        struct Suffix {
            std::string_view name;
            unsigned plain, negated;
        };
        static constexpr Suffix kSuffixes[] = {
            {"bias", kModBias, kModBiasNegate}, {"bx2", kModSign, kModSignNegate},
            {"x2", kModX2, kModX2Negate},       {"dz", kModDivideZ, kModDivideZ},
            {"dw", kModDivideW, kModDivideW},   {"abs", kModAbs, kModAbsNegate}};
        for (const Suffix& entry : kSuffixes) {
            if (entry.name == suffix) {
                if (negate && entry.plain == entry.negated) {
                    Fail(column, "_" + std::string(suffix) + " cannot be negated");
                }
                return negate ? entry.negated : entry.plain;
            }
        }
        Fail(column, "unknown source modifier '_" + std::string(suffix) + "'");
    }

    // Reads the usage (with its index) or sampler type of dcl_...; false when the part is a result modifier.
    bool DeclarationSuffix(std::string_view part, Declaration& declaration, int column) {
        if (part == "sat" || part == "pp" || part == "centroid") {
            return false;
        }
        if (const auto texture = ParseTextureType(part)) {
            declaration.textureType = *texture;
            return true;
        }
        std::size_t digits = part.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(part[digits - 1]))) {
            --digits;
        }
        const auto usage = ParseUsage(part.substr(0, digits));
        if (!usage) {
            Fail(column, "unknown declaration '" + std::string(part) + "'");
        }
        declaration.usage = *usage;
        if (digits < part.size()) {
            declaration.usageIndex = ParseUnsigned(part.substr(digits), column, "a usage index");
            if (declaration.usageIndex > 15) {
                Fail(column, "usage indices run from 0 to 15");
            }
        }
        return true;
    }

    Token Float(std::string_view text, int column) {
        if (text.starts_with("0x")) {
            return ParseHex(text, column);
        }
        float value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            Fail(column, "expected a number");
        }
        return std::bit_cast<Token>(value);
    }

    static Token ParseHex(std::string_view text, int column) {
        Token value = 0;
        const auto result = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (text.size() < 3 || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            Fail(column, "expected a hexadecimal word");
        }
        return value;
    }

    static Token Integer(std::string_view text, int column) {
        std::int32_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            Fail(column, "expected an integer");
        }
        return static_cast<Token>(value);
    }

    void Operands(Cursor& cursor, Instruction& instruction, unsigned resultModifiers, int mnemonicColumn) {
        const OpcodeInfo* info = FindOpcode(instruction.opcode);
        bool first = true;
        const auto separator = [&] {
            if (!first) {
                cursor.Expect(',', "','");
            }
            first = false;
        };
        const auto literals = [&](int count, bool integer) {
            for (int i = 0; i < count; ++i) {
                separator();
                const int column = cursor.Column();
                const std::string_view text = cursor.Literal();
                instruction.literal[static_cast<std::size_t>(i)] =
                    integer ? Integer(text, column) : Float(text, column);
            }
        };
        switch (instruction.opcode) {
        case kDcl:
            separator();
            instruction.destination = ParseDestination(cursor, resultModifiers);
            break;
        case kDef:
            separator();
            instruction.destination = ParseDestination(cursor, 0);
            literals(4, false);
            break;
        case kDefI:
            separator();
            instruction.destination = ParseDestination(cursor, 0);
            literals(4, true);
            break;
        case kDefB: {
            separator();
            instruction.destination = ParseDestination(cursor, 0);
            separator();
            const int column = cursor.Column();
            const std::string_view value = cursor.Literal();
            if (value != "true" && value != "false" && value != "1" && value != "0") {
                Fail(column, "expected true or false");
            }
            instruction.literal[0] = value == "true" || value == "1" ? 1 : 0;
            break;
        }
        default:
            if (info->hasDestination) {
                separator();
                instruction.destination = ParseDestination(cursor, resultModifiers);
            } else if (resultModifiers != 0) {
                Fail(mnemonicColumn, std::string(info->name) + " takes no result modifier");
            }
            while (!cursor.AtEnd()) {
                separator();
                instruction.sources.push_back(ParseSource(cursor));
            }
            break;
        }
        if (!cursor.AtEnd()) {
            Fail(cursor.Column(), "unexpected text after the operands");
        }
        CheckOperandCount(instruction, *info, mnemonicColumn);
    }

    void CheckOperandCount(const Instruction& instruction, const OpcodeInfo& info, int column) {
        const int count = static_cast<int>(instruction.sources.size());
        int wanted = -1;
        if (instruction.opcode == kSinCos || instruction.opcode == kSgn) {
            wanted = version_.major == 2 ? 3 : 1; // model 2 names two scratch registers besides the operand
        }
        const bool ok = wanted >= 0 ? count == wanted : count >= info.minSources && count <= info.maxSources;
        if (!ok) {
            const int expected = wanted >= 0 ? wanted : info.minSources;
            Fail(column, std::string(info.name) + " takes " + std::to_string(expected) + " source operand" +
                             (expected == 1 ? "" : "s") + ", not " + std::to_string(count));
        }
        if (info.hasDestination && !instruction.destination) {
            Fail(column, std::string(info.name) + " needs a destination");
        }
    }

    Version version_;
};

std::optional<Version> ParseVersion(std::string_view word) {
    static constexpr std::pair<std::string_view, Token> kVersions[] = {
        {"vs_2_0", 0xFFFE0200}, {"vs_2_x", 0xFFFE0201}, {"vs_3_0", 0xFFFE0300},
        {"ps_2_0", 0xFFFF0200}, {"ps_2_x", 0xFFFF0201}, {"ps_3_0", 0xFFFF0300},
    };
    for (const auto& [name, token] : kVersions) {
        if (name == word) {
            return Version::FromToken(token);
        }
    }
    return std::nullopt;
}

// The line without its comment ("//" or ";", outside a quoted string).
std::string_view WithoutComment(std::string_view line) {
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

} // namespace

AssembleResult Assemble(std::string_view text) {
    AssembleResult result;
    std::optional<Version> version;
    std::optional<LineAssembler> assembler;
    Shader shader;
    ConstantTable table;
    bool wantTable = false;
    table.creator = kCreator;

    int lineNumber = 0;
    std::size_t start = 0;
    try {
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            start = end + 1;
            ++lineNumber;
            Cursor cursor(WithoutComment(line));
            if (cursor.AtEnd()) {
                continue;
            }
            if (!version) {
                const int column = cursor.Column();
                version = ParseVersion(cursor.Word());
                if (!version) {
                    Fail(
                        column,
                        "expected the shader version first (vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0)");
                }
                if (!cursor.AtEnd()) {
                    Fail(cursor.Column(), "unexpected text after the version");
                }
                assembler.emplace(*version);
                shader.version = *version;
                continue;
            }
            if (cursor.Accept('.')) {
                const int column = cursor.Column();
                const std::string_view directive = cursor.Word();
                if (directive == "constant") {
                    ConstantInfo constant;
                    std::string typeName(cursor.Word());
                    if (typeName == "row_major") {
                        typeName += " " + std::string(cursor.Word());
                    }
                    const int nameColumn = cursor.Column();
                    constant.name = cursor.Word();
                    if (constant.name.empty()) {
                        Fail(nameColumn, "expected the constant's name");
                    }
                    const int registerColumn = cursor.Column();
                    std::optional<RelativeAddress> relative;
                    const RegisterName where = assembler->Register(cursor, relative);
                    if (relative) {
                        Fail(registerColumn, "a constant's register is a plain register");
                    }
                    constant.registerIndex = where.number;
                    if (!ApplyConstantType(typeName, where.type, constant)) {
                        Fail(column, "'" + typeName + "' is not a constant type for that register");
                    }
                    if (!cursor.AtEnd()) {
                        Fail(cursor.Column(), "unexpected text after the constant");
                    }
                    table.constants.push_back(std::move(constant));
                    wantTable = true;
                } else if (directive == "creator") {
                    const std::string_view rest = cursor.Rest();
                    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
                        Fail(column, "expected the creator as a quoted string");
                    }
                    table.creator = rest.substr(1, rest.size() - 2);
                    wantTable = true;
                } else if (directive == "comment") {
                    Comment comment;
                    while (!cursor.AtEnd()) {
                        const int wordColumn = cursor.Column();
                        const std::string_view word = cursor.Literal();
                        if (!word.starts_with("0x")) {
                            Fail(wordColumn, "expected a hexadecimal word");
                        }
                        Token value = 0;
                        const auto parsed =
                            std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
                        if (parsed.ec != std::errc() || parsed.ptr != word.data() + word.size()) {
                            Fail(wordColumn, "expected a hexadecimal word");
                        }
                        comment.payload.push_back(value);
                    }
                    shader.elements.push_back(Element{std::nullopt, std::move(comment)});
                } else {
                    Fail(column, "unknown directive '." + std::string(directive) + "'");
                }
                continue;
            }
            shader.elements.push_back(Element{assembler->ParseInstruction(cursor), std::nullopt});
        }
    } catch (const SyntaxError& error) {
        result.error = Diagnostic{lineNumber, error.column, error.message};
        return result;
    }
    if (!version) {
        result.error = Diagnostic{lineNumber, 1, "no shader version"};
        return result;
    }
    if (wantTable) {
        table.target = TargetName(*version);
        table.version = version->ToToken();
        shader.elements.insert(shader.elements.begin(), Element{std::nullopt, WriteConstantTable(table)});
    }
    result.words = Encode(shader);
    return result;
}

} // namespace vorask::asset
