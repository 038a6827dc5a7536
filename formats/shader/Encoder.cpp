/*
 * Writes a Shader back into the token stream that the decoder reads: the version token, each
 * comment or instruction in order, and the end token. An instruction's parameter words are built
 * first, because its head token must state how many follow. Counts and register numbers too large
 * for their fields make Encode fail, and with it the whole stream. Whether the operands suit the
 * opcode is not checked here.
 */
#include "formats/shader/Encoder.h"

namespace vorask::shader {

namespace {

Token EncodeRelative(const RelativeAddress& relative) {
    // A source-format token naming the index register with the component replicated (aL reads .xyzw).
    const unsigned swizzle =
        relative.type == RegisterType::Loop ? kIdentitySwizzle : relative.component * 0x55;
    // The component is copied into all four swizzle fields, so component 1 becomes 0x55. The
    // number goes in unmasked; the decoder accepts only 0 for it.
    return kParameterBit | RegisterTypeBits(relative.type) | relative.number | swizzle << kSwizzleShift;
}

Token EncodeDestination(const Destination& destination) {
    // Masking keeps an oversized field from spilling into its neighbours. The relative bit only
    // announces an index; Append writes the token itself.
    return kParameterBit | RegisterTypeBits(destination.type) | (destination.number & kRegisterNumberMask) |
           (destination.relative ? kRelativeBit : 0) | (destination.writeMask & 0xF) << kWriteMaskShift |
           (destination.resultModifiers & 0xF) << kResultModifierShift;
}

Token EncodeSource(const Source& source) {
    return kParameterBit | RegisterTypeBits(source.type) | (source.number & kRegisterNumberMask) |
           (source.relative ? kRelativeBit : 0) | (source.swizzle & 0xFF) << kSwizzleShift |
           (source.modifier & 0xF) << kModifierShift;
}

// Keeps an operand and its index together, since the decoder expects the index token right after
// the token that announced it.
void Append(std::vector<Token>& parameters, Token token, const std::optional<RelativeAddress>& relative) {
    parameters.push_back(token);
    if (relative) {
        parameters.push_back(EncodeRelative(*relative));
    }
}

// The order here must match the one DecodeInstruction reads: declaration, destination, literal,
// predicate, sources.
std::vector<Token> Parameters(const Instruction& instruction) {
    std::vector<Token> parameters;
    if (instruction.opcode == kDcl) {
        const Declaration& declaration = instruction.declaration;
        // These fields are not masked, so each value must already fit its place in the token.
        parameters.push_back(kParameterBit | declaration.usage | declaration.usageIndex << kUsageIndexShift |
                             declaration.textureType << kTextureTypeShift);
    }
    if (instruction.destination) {
        Append(parameters, EncodeDestination(*instruction.destination), instruction.destination->relative);
    }
    const InstructionInfo* info = FindInstruction(instruction.opcode);
    if (info != nullptr && info->shape == Shape::kDefinition) {
        // Literal words go in unchanged, without the parameter bit, as they are plain values.
        parameters.insert(parameters.end(), instruction.literal.begin(), instruction.literal.end());
    } else if (info != nullptr && info->shape == Shape::kBoolDefinition) {
        parameters.push_back(instruction.literal[0]);
    }
    if (instruction.predicate) {
        Append(parameters, EncodeSource(*instruction.predicate), instruction.predicate->relative);
    }
    for (const Source& source : instruction.sources) {
        Append(parameters, EncodeSource(source), source.relative);
    }
    return parameters;
}

// Whether every register number fits the 11 bits a parameter token gives it.
bool NumbersFit(const Instruction& instruction) {
    // The encoding functions mask the number, so without this check register 2048 would silently
    // become register 0.
    const auto fits = [](unsigned number) { return number <= kRegisterNumberMask; };
    bool all = !instruction.destination || fits(instruction.destination->number);
    for (const Source& source : instruction.sources) {
        all = all && fits(source.number);
    }
    return all;
}

} // namespace

Result<std::vector<Token>> Encode(const Shader& shader) {
    std::vector<Token> words{shader.version.ToToken()};
    for (std::size_t i = 0; i < shader.elements.size(); ++i) {
        const Element& element = shader.elements[i];
        if (const auto* comment = std::get_if<Comment>(&element)) {
            if (comment->payload.size() > kCommentLengthMask) {
                return Failure("a comment of " + std::to_string(comment->payload.size()) +
                               " words, more than the 32,767 a comment token can count");
            }
            words.push_back(kCommentOpcode | static_cast<Token>(comment->payload.size())
                                                 << kCommentLengthShift);
            words.insert(words.end(), comment->payload.begin(), comment->payload.end());
            continue;
        }
        const Instruction& instruction = std::get<Instruction>(element);
        const std::vector<Token> parameters = Parameters(instruction);
        // The head token has four bits for the length, and index tokens count too. A sixteenth
        // word would carry into the bits above.
        if (parameters.size() > 15) {
            return Failure("an instruction of " + std::to_string(parameters.size()) +
                           " parameter words, more than the 15 its token can count");
        }
        if (!NumbersFit(instruction)) {
            return Failure("a register number beyond 2047, the largest a parameter token holds");
        }
        // The length and the predicate bit are derived from the operands present, so changing an
        // Instruction needs no matching update of its head.
        words.push_back(instruction.opcode | (instruction.control & 0xFF) << kControlShift |
                        static_cast<Token>(parameters.size()) << kLengthShift |
                        (instruction.predicate ? kPredicatedBit : 0));
        words.insert(words.end(), parameters.begin(), parameters.end());
    }
    words.push_back(kEndToken);
    return words;
}

} // namespace vorask::shader
