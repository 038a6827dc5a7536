/*
 * Turns a stream of shader words into a Shader and finds the length of a stream that comes without
 * one. Decode walks the stream from head token to head token, copies comments whole and hands each
 * instruction to DecodeInstruction with a Reader confined to that instruction's words. The Reader
 * keeps the position and the error, and a false result travels up through the calls until Decode
 * returns that error. Measuring follows the lengths alone and checks neither version nor operands,
 * so a measured stream may still fail to decode.
 */
#include "formats/shader/Decoder.h"

namespace vorask::shader {

namespace {

// The parameter tokens of one instruction, read in order; the first error stops the reading.
class Reader {
public:
    // Positions are indexes into the whole stream, not into the instruction, so errors can name
    // the stream's word. The end must not exceed the span's size; Decode checks that before it
    // makes a Reader.
    Reader(std::span<const Token> words, std::size_t start, std::size_t end)
        : words_(words), at_(start), end_(end) {}

    bool AtEnd() const { return at_ >= end_; }
    const std::optional<Diagnostic>& Error() const { return error_; }

    bool Parameter(Token& token) {
        if (at_ >= end_) {
            return Fail("an instruction is shorter than its operands");
        }
        // The position moves on before the checks, so that Fail, which reports the word before it,
        // names the offending token.
        token = words_[at_++];
        if ((token & kParameterBit) == 0) {
            return Fail("a parameter token lacks bit 31");
        }
        if (static_cast<int>(RegisterTypeOf(token)) >= kRegisterTypeCount) {
            return Fail("unknown register type " + std::to_string(static_cast<int>(RegisterTypeOf(token))));
        }
        return true;
    }

    // Takes a word without the parameter checks, because a literal may have any bits: 1.0f is
    // 0x3F800000, which lacks bit 31 and would be refused by Parameter.
    bool Raw(Token& token) {
        if (at_ >= end_) {
            return Fail("an instruction is shorter than its literal");
        }
        token = words_[at_++];
        return true;
    }

    // Reads the index token that follows an operand whose relative bit is set. Without the bit
    // nothing is consumed and relative stays empty.
    bool Relative(Token token, std::optional<RelativeAddress>& relative) {
        if ((token & kRelativeBit) == 0) {
            return true;
        }
        Token address = 0;
        if (!Parameter(address)) {
            return false;
        }
        const RegisterType type = RegisterTypeOf(address);
        if (type != RegisterType::Address && type != RegisterType::Loop) {
            return Fail("relative addressing through a register that is neither a0 nor aL");
        }
        // The index is a0 with one component replicated, or aL as it stands: nothing else of a source token.
        const unsigned swizzle = (address >> kSwizzleShift) & 0xFF;
        // Multiplying by 0x55 copies a two-bit component into all four fields: component 2 gives
        // 0xAA, which is .zzzz. A swizzle such as .xyzw on a0 differs from its replicated form and
        // is refused.
        const unsigned component = swizzle & 0x3;
        const bool replicated =
            type == RegisterType::Loop ? swizzle == kIdentitySwizzle : swizzle == component * 0x55;
        // Bits the RelativeAddress cannot hold are refused rather than dropped, since the encoder
        // could not write them back. Refusing the relative bit here also means that an index
        // cannot itself be indexed.
        if ((address & kRegisterNumberMask) != 0 || !replicated || (address & kReservedParameterBits) != 0 ||
            (address & kRelativeBit) != 0 || ((address >> kModifierShift) & 0xF) != 0) {
            return Fail("an index register token with bits its form does not have");
        }
        relative = RelativeAddress{type, 0, component};
        return true;
    }

    bool ReadDestination(Destination& destination) {
        Token token = 0;
        if (!Parameter(token)) {
            return false;
        }
        if (token & kReservedParameterBits) {
            return Fail("a destination token with reserved bits set");
        }
        destination.type = RegisterTypeOf(token);
        destination.number = token & kRegisterNumberMask;
        destination.writeMask = (token >> kWriteMaskShift) & 0xF;
        destination.resultModifiers = (token >> kResultModifierShift) & 0xF;
        if (destination.resultModifiers & ~(kResultSaturate | kResultPartialPrecision | kResultCentroid)) {
            return Fail("an unknown result modifier");
        }
        // A destination has its shift scale in the bits where a source has its modifier.
        if ((token >> kModifierShift) & 0xF) {
            return Fail("a shift scale, which only shader model 1 has");
        }
        // The index token comes directly after the operand's own token, so it must be read before
        // anything else of the instruction.
        return Relative(token, destination.relative);
    }

    bool ReadSource(Source& source) {
        Token token = 0;
        if (!Parameter(token)) {
            return false;
        }
        if (token & kReservedParameterBits) {
            return Fail("a source token with reserved bits set");
        }
        source.type = RegisterTypeOf(token);
        source.number = token & kRegisterNumberMask;
        source.swizzle = (token >> kSwizzleShift) & 0xFF;
        source.modifier = (token >> kModifierShift) & 0xF;
        if (source.modifier >= kSourceModifierCount) {
            return Fail("unknown source modifier " + std::to_string(source.modifier));
        }
        return Relative(token, source.relative);
    }

    // Returns false so that callers can fail in one statement. When no parameter has been read
    // yet, the word before the position is the instruction's head: for a head at word 10 reading
    // starts at 11 and the error names 10. A later call would replace the error, so callers stop
    // at the first false.
    bool Fail(const std::string& message) {
        error_ = Failure(message, Location::AtWord(at_ == 0 ? 0 : at_ - 1));
        return false;
    }

private:
    std::span<const Token> words_;
    std::size_t at_;
    std::size_t end_;
    std::optional<Diagnostic> error_;
};

// Checks the head token against the instruction table, then reads operands in the order the
// table's shape gives. Each false result comes after a Fail on the reader, which Decode relies on
// when it takes the error out.
bool DecodeInstruction(Token head, const Version& version, Reader& reader, Instruction& instruction) {
    const InstructionInfo* info = FindInstruction(head & kOpcodeMask);
    if (info == nullptr) {
        return reader.Fail("unknown opcode " + std::to_string(head & kOpcodeMask));
    }
    instruction.opcode = info->opcode;
    instruction.control = (head >> kControlShift) & 0xFF;
    // What the control bits may hold depends on the instruction: a comparison from kGt to kLe, a
    // texture variant up to kTexBias, and 0 for the rest.
    const bool controlKnown = info->control == Control::kComparison
                                  ? instruction.control >= kGt && instruction.control <= kLe
                              : info->control == Control::kTextureVariant ? instruction.control <= kTexBias
                                                                          : instruction.control == 0;
    if (!controlKnown) {
        return reader.Fail(std::string(info->mnemonic) + " with control bits " +
                           std::to_string(instruction.control) + ", which it does not take");
    }
    if ((head & kPredicatedBit) && !info->Predicable()) {
        return reader.Fail(std::string(info->mnemonic) + " cannot be predicated");
    }
    // Declarations and definitions are finished inside the switch, as they have neither predicate
    // nor sources; the other two shapes go on to the code below.
    switch (info->shape) {
    case Shape::kDeclaration: {
        Token usage = 0;
        if (!reader.Parameter(usage)) {
            return false;
        }
        if (usage & kReservedUsageBits) {
            return reader.Fail("a declaration token with reserved bits set");
        }
        instruction.declaration = Declaration{usage & kUsageMask, (usage >> kUsageIndexShift) & 0xF,
                                              (usage >> kTextureTypeShift) & 0xF};
        instruction.destination.emplace();
        return reader.ReadDestination(*instruction.destination) &&
               (reader.AtEnd() || reader.Fail("dcl too long"));
    }
    case Shape::kDefinition:
    case Shape::kBoolDefinition: {
        instruction.destination.emplace();
        if (!reader.ReadDestination(*instruction.destination)) {
            return false;
        }
        if (instruction.destination->resultModifiers != 0 || instruction.destination->relative) {
            return reader.Fail(std::string(info->mnemonic) + " with a result modifier or an index");
        }
        // A bool definition carries a single word, the other definitions four, one for each
        // component.
        const int count = info->shape == Shape::kBoolDefinition ? 1 : 4;
        for (int i = 0; i < count; ++i) {
            if (!reader.Raw(instruction.literal[static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return reader.AtEnd() || reader.Fail("definition too long");
    }
    case Shape::kDestination:
        instruction.destination.emplace();
        if (!reader.ReadDestination(*instruction.destination)) {
            return false;
        }
        break;
    case Shape::kSources:
        break;
    }
    // The predicate's token stands between the destination and the sources; left unread here, it
    // would be counted as a source.
    if (head & kPredicatedBit) {
        instruction.predicate.emplace();
        if (!reader.ReadSource(*instruction.predicate)) {
            return false;
        }
    }
    // Reads to the end of the instruction's length and compares afterwards, so too few and too
    // many operands meet the same check. A source with an index takes two words but counts once.
    while (!reader.AtEnd()) {
        Source source;
        if (!reader.ReadSource(source)) {
            return false;
        }
        instruction.sources.push_back(source);
    }
    const int count = static_cast<int>(instruction.sources.size());
    // The count is asked for by major version because an instruction may take different numbers of
    // operands in the two models.
    const int wanted = info->Sources(version.major);
    if (count != wanted) {
        return reader.Fail(std::string(info->mnemonic) + " takes " + std::to_string(wanted) +
                           " source operand" + (wanted == 1 ? "" : "s") + " in " + version.Name() + ", not " +
                           std::to_string(count));
    }
    return true;
}

} // namespace

Result<Shader> Decode(std::span<const Token> words) {
    if (words.empty()) {
        return Failure("no version token", Location::AtWord(0));
    }
    const auto version = Version::FromToken(words[0]);
    if (!version) {
        return Failure("not a shader model 2 or 3 version token", Location::AtWord(0));
    }
    Shader shader;
    shader.version = *version;
    std::size_t at = 1;
    while (true) {
        if (at >= words.size()) {
            return Failure("the stream ends without an end token", Location::AtWord(at));
        }
        const Token head = words[at];
        // Decoding stops here; words after the end token are not looked at.
        if (head == kEndToken) {
            break;
        }
        // Comments must be told apart before the instruction checks, because their length sits in
        // a different and wider field of the head token.
        if ((head & kOpcodeMask) == kCommentOpcode) {
            const std::size_t length = (head >> kCommentLengthShift) & kCommentLengthMask;
            // Compares with the words left instead of adding to the position. As at is below the
            // size, the subtraction cannot wrap: with 10 words and a head at 7, a length of 2 is
            // the most that passes.
            if ((head & kParameterBit) || length > words.size() - at - 1) {
                return Failure("a comment longer than the stream", Location::AtWord(at));
            }
            const auto payload = words.subspan(at + 1, length);
            shader.elements.emplace_back(Comment{std::vector<Token>(payload.begin(), payload.end())});
            at += 1 + length;
            continue;
        }
        if (head & (kParameterBit | kCoissueBit | kReservedInstructionBit)) {
            return Failure("not an instruction token of shader model 2 or 3", Location::AtWord(at));
        }
        const std::size_t length = (head >> kLengthShift) & 0xF;
        if (length > words.size() - at - 1) {
            return Failure("an instruction longer than the stream", Location::AtWord(at));
        }
        Instruction instruction;
        // The reader's end is the instruction's own, so a bad operand count cannot consume words
        // of the next instruction.
        Reader reader(words, at + 1, at + 1 + length);
        if (!DecodeInstruction(head, *version, reader, instruction)) {
            return *reader.Error();
        }
        shader.elements.emplace_back(std::move(instruction));
        at += 1 + length;
    }
    return shader;
}

// Starts behind the version token, whose value is not examined, and counts it in the result. A
// version, an instruction with 3 parameters and the end token go from 1 to 5 and return 6. A
// length that leads past the span ends the loop and gives 0.
std::size_t MeasureTokenStream(std::span<const Token> words) {
    std::size_t at = 1;
    while (!words.empty() && at < words.size()) {
        const Token head = words[at];
        if (head == kEndToken) {
            return at + 1;
        }
        const std::size_t length = (head & kOpcodeMask) == kCommentOpcode
                                       ? (head >> kCommentLengthShift) & kCommentLengthMask
                                       : static_cast<std::size_t>((head >> kLengthShift) & 0xF);
        at += 1 + length;
    }
    return 0;
}

Result<std::span<const Token>> TokenStreamAt(const Token* words) {
    if (words == nullptr) {
        return Failure("no token stream");
    }
    // The span states the limit, not the real size of the buffer. Only head tokens are read on the
    // way, so a word inside a comment that looks like an end token does not stop the walk.
    const std::size_t length = MeasureTokenStream(std::span<const Token>(words, kMaxStreamWords));
    if (length == 0) {
        return Failure("no end token within the first " + std::to_string(kMaxStreamWords) +
                       " words, the longest stream taken without a length");
    }
    // The result refers to the caller's memory, which must stay alive as long as the span is used.
    return std::span<const Token>(words, length);
}

} // namespace vorask::shader
