#include "tools/asset/ShaderDisassembler.h"

#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "tools/asset/ShaderSyntax.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vorask::asset {

using namespace shader;

namespace {

constexpr char kComponents[] = "xyzw";

std::string Hex(Token word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}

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

class Printer {
public:
    explicit Printer(const Version& version) : version_(version) {}

    std::string Register(RegisterType type, unsigned number, const std::optional<RelativeAddress>& relative) {
        if (!relative) {
            return FormatRegister(version_, type, number);
        }
        std::string file = FormatRegister(version_, type, 0);
        file.pop_back(); // the register file's letters, without the number
        std::string index = relative->type == RegisterType::Loop ? std::string("aL")
                                                                 : "a" + std::to_string(relative->number) +
                                                                       "." + kComponents[relative->component];
        return file + "[" + index + (number != 0 ? " + " + std::to_string(number) : "") + "]";
    }

    std::string DestinationText(const Destination& destination) {
        return Register(destination.type, destination.number, destination.relative) +
               Mask(destination.writeMask);
    }

    std::string SourceText(const Source& source) {
        const std::string reg = Register(source.type, source.number, source.relative);
        const std::string swizzle = Swizzle(source.swizzle);
        switch (source.modifier) {
        case kModNegate:
            return "-" + reg + swizzle;
        case kModBias:
            return reg + "_bias" + swizzle;
        case kModBiasNegate:
            return "-" + reg + "_bias" + swizzle;
        case kModSign:
            return reg + "_bx2" + swizzle;
        case kModSignNegate:
            return "-" + reg + "_bx2" + swizzle;
        case kModComplement:
            return "1-" + reg + swizzle;
        case kModX2:
            return reg + "_x2" + swizzle;
        case kModX2Negate:
            return "-" + reg + "_x2" + swizzle;
        case kModDivideZ:
            return reg + "_dz" + swizzle;
        case kModDivideW:
            return reg + "_dw" + swizzle;
        case kModAbs:
            return reg + "_abs" + swizzle;
        case kModAbsNegate:
            return "-" + reg + "_abs" + swizzle;
        case kModNot:
            return "!" + reg + swizzle;
        default:
            return reg + swizzle;
        }
    }

    static std::string ResultSuffix(unsigned modifiers) {
        std::string text;
        if (modifiers & kResultSaturate) {
            text += "_sat";
        }
        if (modifiers & kResultPartialPrecision) {
            text += "_pp";
        }
        if (modifiers & kResultCentroid) {
            text += "_centroid";
        }
        return text;
    }

    // A float the assembler reads back to the same bits: the shortest decimal, or the word in hexadecimal.
    static std::string FloatText(Token word) {
        const float value = std::bit_cast<float>(word);
        if (!std::isfinite(value)) {
            return Hex(word);
        }
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    }

    std::optional<std::string> Instruction(const shader::Instruction& instruction, std::string& error) {
        const OpcodeInfo* info = FindOpcode(instruction.opcode);
        std::string mnemonic(info->name);
        const unsigned results = instruction.destination ? instruction.destination->resultModifiers : 0;
        switch (instruction.opcode) {
        case kDcl: {
            const Declaration& d = instruction.declaration;
            const RegisterType type = instruction.destination->type;
            if (type == RegisterType::Sampler) {
                const std::string_view texture = TextureTypeName(d.textureType);
                if (texture.empty()) {
                    error = "a sampler declared with unknown texture type " + std::to_string(d.textureType);
                    return std::nullopt;
                }
                mnemonic += "_" + std::string(texture);
            } else if ((version_.IsVertex() || version_.major >= 3) && type != RegisterType::MiscType) {
                const std::string_view usage = UsageName(d.usage);
                if (usage.empty()) {
                    error = "a declaration with unknown usage " + std::to_string(d.usage);
                    return std::nullopt;
                }
                mnemonic +=
                    "_" + std::string(usage) + (d.usageIndex != 0 ? std::to_string(d.usageIndex) : "");
            }
            return mnemonic + ResultSuffix(results) + " " + DestinationText(*instruction.destination);
        }
        case kDef:
        case kDefI: {
            std::string text = mnemonic + " " + DestinationText(*instruction.destination);
            for (const Token word : instruction.literal) {
                text += ", " + (instruction.opcode == kDef ? FloatText(word)
                                                           : std::to_string(static_cast<std::int32_t>(word)));
            }
            return text;
        }
        case kDefB:
            return mnemonic + " " + DestinationText(*instruction.destination) + ", " +
                   (instruction.literal[0] ? "true" : "false");
        case kTex:
            mnemonic = instruction.control == kTexProject ? "texldp"
                       : instruction.control == kTexBias  ? "texldb"
                                                          : "texld";
            break;
        case kIfC:
        case kBreakC:
        case kSetP: {
            const std::string_view comparison = ComparisonName(instruction.control);
            if (comparison.empty()) {
                error = "a comparison with unknown kind " + std::to_string(instruction.control);
                return std::nullopt;
            }
            mnemonic += "_" + std::string(comparison);
            break;
        }
        default:
            break;
        }
        std::string text;
        if (instruction.predicate) {
            text = "(" + SourceText(*instruction.predicate) + ") ";
        }
        text += mnemonic + ResultSuffix(results);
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
    Version version_;
};

// The .creator and .constant lines of a table, when the directives can say all it holds.
std::optional<std::string> TableDirectives(const Comment& comment, const Version& version, Printer& printer) {
    std::string error;
    const auto table = ReadConstantTable(comment.payload, error);
    if (!table || table->flags != 0 || table->target != TargetName(version) ||
        table->version != version.ToToken()) {
        return std::nullopt;
    }
    std::string text = ".creator \"" + table->creator + "\"\n";
    static constexpr RegisterType kSetRegisters[] = {RegisterType::ConstBool, RegisterType::ConstInt,
                                                     RegisterType::Const, RegisterType::Sampler};
    for (const ConstantInfo& constant : table->constants) {
        const auto type = ConstantTypeName(constant);
        if (!type || constant.name.empty() || constant.name.find_first_of(" \t\"") != std::string::npos) {
            return std::nullopt;
        }
        const RegisterType file = kSetRegisters[constant.registerSet];
        text += ".constant " + *type + " " + constant.name + " " +
                printer.Register(file, constant.registerIndex, std::nullopt) + "\n";
    }
    // Only a table the assembler writes again word for word is given as directives.
    Comment rewritten = WriteConstantTable(*table);
    return rewritten == comment ? std::optional(text) : std::nullopt;
}

} // namespace

DisassembleResult Disassemble(std::span<const Token> words) {
    DisassembleResult result;
    const DecodeResult decoded = Decode(words);
    if (!decoded.shader) {
        result.error = decoded.error;
        return result;
    }
    const Shader& shader = *decoded.shader;
    Printer printer(shader.version);
    std::ostringstream text;
    text << TargetName(shader.version) << "\n";
    for (std::size_t i = 0; i < shader.elements.size(); ++i) {
        const Element& element = shader.elements[i];
        if (element.comment) {
            if (i == 0) {
                if (const auto directives = TableDirectives(*element.comment, shader.version, printer)) {
                    text << *directives;
                    continue;
                }
            }
            text << ".comment";
            for (const Token word : element.comment->payload) {
                text << " " << Hex(word);
            }
            text << "\n";
            continue;
        }
        std::string error;
        const auto line = printer.Instruction(*element.instruction, error);
        if (!line) {
            result.error = error;
            return result;
        }
        text << *line << "\n";
    }
    result.text = text.str();
    return result;
}

} // namespace vorask::asset
