/*
 * Turns a stream of shader tokens into assembly text, one element per line after the version line.
 * Disassemble decodes the words, runs the validator over the result, and then walks the elements:
 * comments are written by the loop itself, instructions go through Printer. Printer records its
 * first failure instead of returning it, so the loop asks for the error after each instruction. A
 * validator refusal does not stop the listing; it only adds a comment line in front of the element
 * it concerns. A leading constant table becomes directives when these reproduce it exactly, and
 * otherwise raw words.
 */
#include "tools/asset/ShaderDisassembler.h"

#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "formats/shader/Syntax.h"
#include "formats/shader/Validator.h"
#include "tools/asset/ConstantDirective.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorask::asset {

using namespace shader;

namespace {

constexpr char kComponents[] = "xyzw";

std::string Hex(Token word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}

// A full mask is what an operand without a suffix means, so it yields no text. Otherwise bit 0 is
// x and bit 3 is w, and the letters come out in that order: mask 5 gives ".xz".
std::string Mask(unsigned mask) {
    if (mask == kFullMask) {
        return {};
    }
    std::string text = ".";
    for (unsigned i = 0; i < 4; ++i) {
        if (mask & (1u << i)) {
            text += kComponents[i];
        }
    }
    return text;
}

// The shortest swizzle text the assembler expands back to the same swizzle.
std::string Swizzle(unsigned swizzle) {
    if (swizzle == kIdentitySwizzle) {
        return {};
    }
    // Each lane takes two bits, the lowest pair being the first lane. For 0x54 the lanes are 0, 1,
    // 1, 1; the trailing repeats are dropped until two are left, which gives ".xy". At least one
    // letter stays, so 0x00 gives ".x".
    unsigned lanes[4];
    for (unsigned i = 0; i < 4; ++i) {
        lanes[i] = (swizzle >> (2 * i)) & 3;
    }
    std::size_t length = 4;
    while (length > 1 && lanes[length - 1] == lanes[length - 2]) {
        --length;
    }
    std::string text = ".";
    for (std::size_t i = 0; i < length; ++i) {
        text += kComponents[lanes[i]];
    }
    return text;
}

// A float the assembler reads back to the same bits: the shortest decimal, or the word in hexadecimal.
std::string FloatText(Token word) {
    const float value = std::bit_cast<float>(word);
    // Infinities and NaNs have no decimal digits, and a NaN's payload bits would be lost in a word
    // such as "nan".
    if (!std::isfinite(value)) {
        return Hex(word);
    }
    char text[32];
    // Without a precision, to_chars writes the fewest digits that still parse to the same float,
    // so 0x3f800000 becomes "1". It writes no terminating zero, hence the string is built up to
    // result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// One instruction at a time; the first register without a name stops the listing.
class Printer {
public:
    explicit Printer(const Version& version) : version_(version) {}

    const std::optional<std::string>& Error() const { return error_; }

    // Gives a plain register its name, or writes an indexed one as its file with the index in
    // brackets. When there is no name, the failure is recorded and the text returned is useless,
    // so Error() has to be consulted before the line is used.
    std::string Register(RegisterType type, unsigned number, const std::optional<RelativeAddress>& relative) {
        if (!relative) {
            std::string name = FormatRegister(version_, type, number);
            if (name.empty()) {
                Fail("register type " + std::to_string(static_cast<int>(type)) + " has no name in " +
                     version_.Name());
            }
            return name;
        }
        const std::string file = RegisterFileName(version_, type);
        if (file.empty()) {
            Fail("register type " + std::to_string(static_cast<int>(type)) + " cannot be indexed in " +
                 version_.Name());
        }
        // The loop register stands alone as an index, while an address register also needs the one
        // component that is read, as in "a0.x".
        const std::string index =
            relative->type == RegisterType::Loop
                ? std::string("aL")
                : "a" + std::to_string(relative->number) + "." + kComponents[relative->component];
        // The register number turns into the offset from the index: file "c" with number 5 gives
        // "c[a0.x + 5]", and number 0 leaves just "c[a0.x]".
        return file + "[" + index + (number != 0 ? " + " + std::to_string(number) : "") + "]";
    }

    std::string DestinationText(const Destination& destination) {
        return Register(destination.type, destination.number, destination.relative) +
               Mask(destination.writeMask);
    }

    // The modifier can wrap the register on both sides, and the swizzle comes last. On r0, a
    // prefix "-" with a suffix "abs" and a swizzle of all x gives "-r0_abs.x".
    std::string SourceText(const Source& source) {
        const ModifierSpelling spelling = SpellModifier(source.modifier);
        return std::string(spelling.prefix) + Register(source.type, source.number, source.relative) +
               (spelling.suffix.empty() ? "" : "_" + std::string(spelling.suffix)) + Swizzle(source.swizzle);
    }

    // The instruction's shape decides the layout. Declarations and definitions return from the
    // switch with their own format; the two general shapes leave it and share the mnemonic,
    // predicate and operand code below.
    std::string Line(const Instruction& instruction) {
        // The opcode has to be one the table knows, because the lookup result is dereferenced at
        // once.
        const InstructionInfo& info = *FindInstruction(instruction.opcode);
        std::string mnemonic(info.mnemonic);
        const unsigned results = instruction.destination ? instruction.destination->resultModifiers : 0;
        switch (info.shape) {
        case Shape::kDeclaration:
            return Declaration(instruction, mnemonic) + ResultModifierSuffix(results) + " " +
                   DestinationText(*instruction.destination);
        case Shape::kDefinition: {
            std::string text = mnemonic + " " + DestinationText(*instruction.destination);
            // The same literal words are floats for kDef and signed integers for the other
            // definition, so 0xffffffff is printed there as -1.
            for (const Token word : instruction.literal) {
                text += ", " + (instruction.opcode == kDef ? FloatText(word)
                                                           : std::to_string(static_cast<std::int32_t>(word)));
            }
            return text;
        }
        case Shape::kBoolDefinition:
            // A word above 1 also counts as true, but printing it as "true" would lose its exact
            // bits, so it is written in hexadecimal.
            return mnemonic + " " + DestinationText(*instruction.destination) + ", " +
                   (instruction.literal[0] > 1 ? Hex(instruction.literal[0])
                    : instruction.literal[0]   ? "true"
                                               : "false");
        case Shape::kDestination:
        case Shape::kSources:
            break;
        }
        if (info.control == Control::kTextureVariant) {
            // Here the control value selects a whole mnemonic rather than a suffix. Clearing the
            // name first makes an unmatched variant show up as an empty string instead of passing
            // under the general name.
            mnemonic.clear();
            for (const TextureForm& form : kTextureForms) {
                if (form.control == instruction.control) {
                    mnemonic = form.mnemonic;
                }
            }
            if (mnemonic.empty()) {
                Fail("a texture load with unknown variant " + std::to_string(instruction.control));
            }
        } else if (info.control == Control::kComparison) {
            const std::string_view comparison = ComparisonName(instruction.control);
            if (comparison.empty()) {
                Fail("a comparison with unknown kind " + std::to_string(instruction.control));
            }
            mnemonic += "_" + std::string(comparison);
        }
        std::string text;
        if (instruction.predicate) {
            // The predicate is an ordinary source operand, so SourceText also gives it its
            // modifier and swizzle, as in "(p0.x) ".
            text = "(" + SourceText(*instruction.predicate) + ") ";
        }
        text += mnemonic + ResultModifierSuffix(results);
        // The first operand follows a space and later ones a comma, whether the first is a
        // destination or a source. An instruction without operands ends at its mnemonic.
        const char* separator = " ";
        if (instruction.destination) {
            text += separator + DestinationText(*instruction.destination);
            separator = ", ";
        }
        for (const Source& source : instruction.sources) {
            text += separator + SourceText(source);
            separator = ", ";
        }
        return text;
    }

private:
    // dcl with its usage or texture type: dcl_texcoord3, dcl_2d. Model-2 pixel inputs, vPos and vFace carry
    // neither, and print as plain dcl; a token the assembly cannot express in one suffix is refused.
    std::string Declaration(const Instruction& instruction, std::string mnemonic) {
        // The type needs its namespace here because this method's own name hides it inside the
        // class.
        const shader::Declaration& d = instruction.declaration;
        const RegisterType type = instruction.destination->type;
        // Usage 0 with index 0 looks the same as fields left blank. The register and shader model
        // decide below whether it is a real usage to be named.
        const bool hasUsage = d.usage != 0 || d.usageIndex != 0;
        if (d.textureType != 0) {
            const std::string_view texture = TextureTypeName(d.textureType);
            if (texture.empty() || hasUsage) {
                Fail("a declaration with texture type " + std::to_string(d.textureType) + " and usage " +
                     std::to_string(d.usage) + ", which no dcl suffix expresses");
            }
            return mnemonic + "_" + std::string(texture);
        }
        // These are the declarations expected to carry a usage, so a zero one is still printed by
        // name. For the rest, zero fields mean plain dcl, and nonzero ones are printed so that
        // they are not lost.
        const bool usual = (version_.IsVertex() || version_.major >= 3) && type != RegisterType::MiscType &&
                           type != RegisterType::Sampler;
        if (!usual && !hasUsage) {
            return mnemonic;
        }
        const std::string_view usage = UsageName(d.usage);
        if (usage.empty()) {
            Fail("a declaration with unknown usage " + std::to_string(d.usage));
        }
        return mnemonic + "_" + std::string(usage) + (d.usageIndex != 0 ? std::to_string(d.usageIndex) : "");
    }

    void Fail(std::string message) {
        // Keeps the first message, since later ones in the same line may only follow from it.
        // Printing carries on, so callers need no early exit.
        if (!error_) {
            error_ = std::move(message);
        }
    }

    Version version_;
    std::optional<std::string> error_;
};

// Whether the .constant directive can spell a name: letters, digits and underscores, not a digit first.
bool IsDirectiveName(const std::string& name) {
    // The character functions of the C library are undefined for negative values, so each char is
    // cast to unsigned first, here and in the loop.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Text from a table shown inside a comment line: control characters, which would end the comment or the
// line, as '?'.
std::string Printable(std::string text) {
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would compare as negative where char is signed and
        // would turn into '?' too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// The .creator and .constant lines of a table, when the directives can say all it holds.
std::optional<std::string> TableDirectives(const Comment& comment, const Version& version) {
    const auto table = ReadConstantTable(comment.payload);
    // The directives have no place for flags, or for a target or version other than the shader's
    // own, so a table that differs in these stays raw.
    if (!table || table->flags != 0 || table->target != version.Name() ||
        table->version != version.ToToken()) {
        return std::nullopt;
    }
    if (table->creator.find_first_of("\r\n\"") != std::string::npos) {
        return std::nullopt; // the directive is one line, its text between two quotes
    }
    std::string text = ".creator \"" + table->creator + "\"\n";
    for (std::size_t i = 0; i < table->constants.size(); ++i) {
        const ConstantInfo& constant = table->constants[i];
        const auto type = ConstantTypeName(constant);
        // The assembler refuses a table whose constants share a name or a register.
        if (!type || !IsDirectiveName(constant.name) ||
            ConstantClash(std::span(table->constants).first(i), constant)) {
            return std::nullopt;
        }
        // The register must read back as itself: a table may name registers beyond what the assembly spells.
        const RegisterType file = RegisterSetType(constant.registerSet);
        const std::string where = FormatRegister(version, file, constant.registerIndex);
        const auto parsed = ParseRegister(version, where);
        if (where.empty() || !parsed || parsed->type != file || parsed->number != constant.registerIndex) {
            return std::nullopt;
        }
        text += ".constant " + *type + " " + constant.name + " " + where + "\n";
    }
    // Only a table the assembler writes again word for word is given as directives.
    Comment rewritten = WriteConstantTable(*table);
    return rewritten == comment ? std::optional(text) : std::nullopt;
}

} // namespace

Result<std::string> Disassemble(std::span<const Token> words) {
    // Words that cannot be decoded fail the whole call, as does an instruction that Printer cannot
    // spell. A shader that decodes but breaks Direct3D's rules is still listed.
    const auto decoded = Decode(words);
    if (!decoded) {
        return decoded.Error();
    }
    const Shader& shader = *decoded;
    // What Direct3D would refuse is marked where it is, in words the assembler takes as a comment (and
    // refuses at the same instruction).
    const Status valid = Validate(shader);
    // The error's offset is compared with an element index, not a word index. An offset equal to
    // the number of elements matches nothing in the loop; the call after it puts that message at
    // the end of the text.
    const auto refusal = [&](std::size_t element) {
        return !valid && valid.Error().where.offset == element
                   ? "// Direct3D 9 refuses the shader here: " + valid.Error().message + "\n"
                   : std::string();
    };
    Printer printer(shader.version);
    std::string text = shader.version.Name() + "\n";
    for (std::size_t i = 0; i < shader.elements.size(); ++i) {
        text += refusal(i);
        if (const auto* comment = std::get_if<Comment>(&shader.elements[i])) {
            // The assembler writes its table right after the version token, so directives can
            // stand only for the first element. A table found later would move if it were given as
            // directives.
            if (i == 0) {
                if (const auto directives = TableDirectives(*comment, shader.version)) {
                    text += *directives;
                    continue;
                }
            }
            // A table the directives cannot say still shows its constants, above its exact words.
            if (const auto table = ReadConstantTable(comment->payload)) {
                text += "// constant table by \"" + Printable(table->creator) + "\" for " +
                        Printable(table->target) + ", " + std::to_string(table->constants.size()) +
                        (table->constants.size() == 1 ? " constant" : " constants") +
                        ", kept word for word:\n";
                for (const ConstantInfo& constant : table->constants) {
                    text += "//   " + Printable(DescribeConstant(shader.version, constant)) + "\n";
                }
            }
            text += ".comment";
            // The summary above is a comment that the assembler skips; these words are what
            // carries the block back into bytecode.
            for (const Token word : comment->payload) {
                text += " " + Hex(word);
            }
            text += "\n";
            continue;
        }
        text += printer.Line(std::get<Instruction>(shader.elements[i])) + "\n";
        // The text built so far is dropped on failure. The index in the message counts comments as
        // well as instructions.
        if (printer.Error()) {
            return Failure(*printer.Error() + " (element " + std::to_string(i) + ")");
        }
    }
    return text + refusal(shader.elements.size());
}

} // namespace vorask::asset
