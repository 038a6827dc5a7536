#include "formats/shader/Decoder.h"

namespace vorask::shader {

namespace {

constexpr Token kParameterBit = 0x80000000u;
constexpr Token kRelativeBit = 1u << 13;
constexpr Token kPredicatedBit = 1u << 28;
constexpr Token kCoissueBit = 1u << 30;

class Reader {
public:
    Reader(std::span<const Token> words, std::size_t start, std::size_t end, std::string& error)
        : words_(words), at_(start), end_(end), error_(error) {}

    bool AtEnd() const { return at_ >= end_; }

    bool Parameter(Token& token) {
        if (at_ >= end_) {
            return Fail("an instruction is shorter than its operands");
        }
        token = words_[at_++];
        if ((token & kParameterBit) == 0) {
            return Fail("a parameter token lacks bit 31");
        }
        if (static_cast<int>(RegisterTypeOf(token)) >= kRegisterTypeCount) {
            return Fail("unknown register type " + std::to_string(static_cast<int>(RegisterTypeOf(token))));
        }
        return true;
    }

    bool Raw(Token& token) {
        if (at_ >= end_) {
            return Fail("an instruction is shorter than its literal");
        }
        token = words_[at_++];
        return true;
    }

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
        relative = RelativeAddress{type, address & 0x7FF, (address >> 16) & 0x3};
        return true;
    }

    bool ReadDestination(Destination& destination) {
        Token token = 0;
        if (!Parameter(token)) {
            return false;
        }
        destination.type = RegisterTypeOf(token);
        destination.number = token & 0x7FF;
        destination.writeMask = (token >> 16) & 0xF;
        destination.resultModifiers = (token >> 20) & 0xF;
        if ((token >> 24) & 0xF) {
            return Fail("a shift scale, which only shader model 1 has");
        }
        return Relative(token, destination.relative);
    }

    bool ReadSource(Source& source) {
        Token token = 0;
        if (!Parameter(token)) {
            return false;
        }
        source.type = RegisterTypeOf(token);
        source.number = token & 0x7FF;
        source.swizzle = (token >> 16) & 0xFF;
        source.modifier = (token >> 24) & 0xF;
        if (source.modifier > kModNot) {
            return Fail("unknown source modifier " + std::to_string(source.modifier));
        }
        return Relative(token, source.relative);
    }

    bool Fail(const std::string& message) {
        error_ = "word " + std::to_string(at_ == 0 ? 0 : at_ - 1) + ": " + message;
        return false;
    }

private:
    std::span<const Token> words_;
    std::size_t at_;
    std::size_t end_;
    std::string& error_;
};

bool DecodeInstruction(Token head, Reader& reader, Instruction& instruction) {
    const OpcodeInfo* info = FindOpcode(head & 0xFFFF);
    if (info == nullptr) {
        return reader.Fail("unknown opcode " + std::to_string(head & 0xFFFF));
    }
    instruction.opcode = info->opcode;
    instruction.control = (head >> 16) & 0xFF;
    switch (info->opcode) {
    case kDcl: {
        Token usage = 0;
        if (!reader.Parameter(usage)) {
            return false;
        }
        instruction.declaration = Declaration{usage & 0x1F, (usage >> 16) & 0xF, (usage >> 27) & 0xF};
        instruction.destination.emplace();
        return reader.ReadDestination(*instruction.destination) &&
               (reader.AtEnd() || reader.Fail("dcl too long"));
    }
    case kDef:
    case kDefI:
    case kDefB: {
        instruction.destination.emplace();
        if (!reader.ReadDestination(*instruction.destination)) {
            return false;
        }
        const int count = info->opcode == kDefB ? 1 : 4;
        for (int i = 0; i < count; ++i) {
            if (!reader.Raw(instruction.literal[static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return reader.AtEnd() || reader.Fail("definition too long");
    }
    default:
        break;
    }
    if (info->hasDestination) {
        instruction.destination.emplace();
        if (!reader.ReadDestination(*instruction.destination)) {
            return false;
        }
    }
    if (head & kPredicatedBit) {
        instruction.predicate.emplace();
        if (!reader.ReadSource(*instruction.predicate)) {
            return false;
        }
    }
    while (!reader.AtEnd()) {
        Source source;
        if (!reader.ReadSource(source)) {
            return false;
        }
        instruction.sources.push_back(source);
    }
    const int count = static_cast<int>(instruction.sources.size());
    if (count < info->minSources || count > info->maxSources) {
        return reader.Fail(std::string(info->name) + " with " + std::to_string(count) + " source operands");
    }
    return true;
}

} // namespace

DecodeResult Decode(std::span<const Token> words) {
    DecodeResult result;
    if (words.empty()) {
        result.error = "no version token";
        return result;
    }
    const auto version = Version::FromToken(words[0]);
    if (!version) {
        result.error = "word 0: not a shader model 2 or 3 version token";
        return result;
    }
    Shader shader;
    shader.version = *version;
    std::size_t at = 1;
    while (true) {
        if (at >= words.size()) {
            result.error = "word " + std::to_string(at) + ": the stream ends without an end token";
            return result;
        }
        const Token head = words[at];
        if (head == kEndToken) {
            result.wordsUsed = at + 1;
            break;
        }
        if ((head & 0xFFFF) == kCommentOpcode) {
            const std::size_t length = (head >> 16) & 0x7FFF;
            if ((head & kParameterBit) || length > words.size() - at - 1) {
                result.error = "word " + std::to_string(at) + ": a comment longer than the stream";
                return result;
            }
            Comment comment{std::vector<Token>(words.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                               words.begin() + static_cast<std::ptrdiff_t>(at + 1 + length))};
            shader.elements.push_back(Element{std::nullopt, std::move(comment)});
            at += 1 + length;
            continue;
        }
        if (head & (kParameterBit | kCoissueBit)) {
            result.error = "word " + std::to_string(at) + ": not an instruction token";
            return result;
        }
        const std::size_t length = (head >> 24) & 0xF;
        if (length > words.size() - at - 1) {
            result.error = "word " + std::to_string(at) + ": an instruction longer than the stream";
            return result;
        }
        Instruction instruction;
        Reader reader(words, at + 1, at + 1 + length, result.error);
        if (!DecodeInstruction(head, reader, instruction)) {
            return result;
        }
        shader.elements.push_back(Element{std::move(instruction), std::nullopt});
        at += 1 + length;
    }
    result.shader = std::move(shader);
    return result;
}

std::size_t MeasureTokenStream(std::span<const Token> words) {
    std::size_t at = 1;
    while (!words.empty() && at < words.size()) {
        const Token head = words[at];
        if (head == kEndToken) {
            return at + 1;
        }
        const std::size_t length = (head & 0xFFFF) == kCommentOpcode
                                       ? (head >> 16) & 0x7FFF
                                       : static_cast<std::size_t>((head >> 24) & 0xF);
        at += 1 + length;
    }
    return 0;
}

std::span<const Token> TokenStreamAt(const Token* words) {
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    if (words == nullptr) {
        return {};
    }
    return {words, MeasureTokenStream(std::span<const Token>(words, kLimit))};
}

} // namespace vorask::shader
