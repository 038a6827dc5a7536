#include "formats/shader/Encoder.h"

namespace vorask::shader {

namespace {

constexpr Token kParameterBit = 0x80000000u;
constexpr Token kRelativeBit = 1u << 13;

Token EncodeRelative(const RelativeAddress& relative) {
    // A source-format token naming the index register with the component replicated (aL reads .xyzw).
    const unsigned swizzle =
        relative.type == RegisterType::Loop ? kIdentitySwizzle : relative.component * 0x55;
    return kParameterBit | RegisterTypeBits(relative.type) | relative.number | swizzle << 16;
}

void Append(std::vector<Token>& parameters, Token token, const std::optional<RelativeAddress>& relative) {
    parameters.push_back(token);
    if (relative) {
        parameters.push_back(EncodeRelative(*relative));
    }
}

} // namespace

Token EncodeDestination(const Destination& destination) {
    return kParameterBit | RegisterTypeBits(destination.type) | (destination.number & 0x7FF) |
           (destination.relative ? kRelativeBit : 0) | (destination.writeMask & 0xF) << 16 |
           (destination.resultModifiers & 0xF) << 20;
}

Token EncodeSource(const Source& source) {
    return kParameterBit | RegisterTypeBits(source.type) | (source.number & 0x7FF) |
           (source.relative ? kRelativeBit : 0) | (source.swizzle & 0xFF) << 16 |
           (source.modifier & 0xF) << 24;
}

std::vector<Token> Encode(const Shader& shader) {
    std::vector<Token> words{shader.version.ToToken()};
    for (const Element& element : shader.elements) {
        if (element.comment) {
            words.push_back(kCommentOpcode | static_cast<Token>(element.comment->payload.size()) << 16);
            words.insert(words.end(), element.comment->payload.begin(), element.comment->payload.end());
            continue;
        }
        const Instruction& instruction = *element.instruction;
        std::vector<Token> parameters;
        if (instruction.opcode == kDcl) {
            const Declaration& declaration = instruction.declaration;
            parameters.push_back(kParameterBit | declaration.usage | declaration.usageIndex << 16 |
                                 declaration.textureType << 27);
        }
        if (instruction.destination) {
            Append(parameters, EncodeDestination(*instruction.destination),
                   instruction.destination->relative);
        }
        if (instruction.opcode == kDef || instruction.opcode == kDefI) {
            parameters.insert(parameters.end(), instruction.literal.begin(), instruction.literal.end());
        } else if (instruction.opcode == kDefB) {
            parameters.push_back(instruction.literal[0]);
        }
        if (instruction.predicate) {
            Append(parameters, EncodeSource(*instruction.predicate), instruction.predicate->relative);
        }
        for (const Source& source : instruction.sources) {
            Append(parameters, EncodeSource(source), source.relative);
        }
        words.push_back(instruction.opcode | (instruction.control & 0xFF) << 16 |
                        static_cast<Token>(parameters.size()) << 24 | (instruction.predicate ? 1u << 28 : 0));
        words.insert(words.end(), parameters.begin(), parameters.end());
    }
    words.push_back(kEndToken);
    return words;
}

} // namespace vorask::shader
