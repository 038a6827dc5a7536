// The translator: every shader it accepts gives GLSL that compiles (glslang, in-process), in both dialects
// (GLSL 330 core and GLSL ES 3.00); a shader it refuses is refused with a reason. Random words rarely make a
// shader, so an input that does not start with a version token is read as choices that build one, instruction
// by instruction, from the instruction table; one that does (a real shader file, and what libFuzzer makes of
// it) is translated as it stands.
//
// Every 2^18 inputs the target says on standard error how many shaders were accepted and compiled.
#include "FuzzSupport.h"
#include "formats/shader/Encoder.h"
#include "platform/gl/glsl/GlslTranslator.h"
#include "support/GlslCompiler.h"

namespace {

using namespace vorask;
using namespace vorask::shader;

// The input as a stream of choices; once it runs out every choice is 0.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number below count.
    unsigned Below(unsigned count) { return count == 0 ? 0 : (Byte() | Byte() << 8) % count; }
    // True about once in every out-of times.
    bool OneIn(unsigned outOf) { return Below(outOf) == 0; }
    bool Left() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr RegisterType kRegisterTypes[] = {
    RegisterType::Temp,     RegisterType::Input,      RegisterType::Const,   RegisterType::Address,
    RegisterType::RastOut,  RegisterType::AttrOut,    RegisterType::Output,  RegisterType::ConstInt,
    RegisterType::ColorOut, RegisterType::DepthOut,   RegisterType::Sampler, RegisterType::ConstBool,
    RegisterType::Loop,     RegisterType::MiscType,   RegisterType::Label,   RegisterType::Predicate,
    RegisterType::Const2,   RegisterType::TempFloat16};

RegisterType AnyType(Choices& choices) {
    return kRegisterTypes[choices.Below(std::size(kRegisterTypes))];
}

// A register number: mostly small, sometimes at a file's edge, now and then anything.
unsigned Number(Choices& choices) {
    switch (choices.Below(8)) {
    case 0:
        return choices.Below(2048);
    case 1:
        return 10 + choices.Below(30);
    default:
        return choices.Below(8);
    }
}

std::optional<RelativeAddress> Relative(Choices& choices) {
    if (!choices.OneIn(6)) {
        return std::nullopt;
    }
    return choices.OneIn(2) ? RelativeAddress{RegisterType::Loop, 0, 0}
                            : RelativeAddress{RegisterType::Address, 0, choices.Below(4)};
}

Destination AnyDestination(Choices& choices, const Version& version) {
    Destination d;
    // Mostly a register the model writes, so that deeper rules are reached.
    if (choices.OneIn(3)) {
        d.type = AnyType(choices);
    } else if (version.IsVertex()) {
        d.type = version.major >= 3 ? (choices.OneIn(2) ? RegisterType::Temp : RegisterType::Output)
                                    : kRegisterTypes[choices.Below(7)];
    } else {
        d.type = choices.OneIn(2) ? RegisterType::Temp : RegisterType::ColorOut;
    }
    d.number = Number(choices);
    d.writeMask = 1 + choices.Below(15);
    d.resultModifiers = choices.OneIn(4) ? choices.Below(8) : 0;
    d.relative = Relative(choices);
    return d;
}

Source AnySource(Choices& choices) {
    Source s;
    s.type = choices.OneIn(2) ? kRegisterTypes[choices.Below(4)] : AnyType(choices);
    s.number = Number(choices);
    s.swizzle = choices.OneIn(2) ? kIdentitySwizzle : choices.Below(256);
    s.modifier = choices.OneIn(3) ? choices.Below(kSourceModifierCount) : kModNone;
    s.relative = Relative(choices);
    return s;
}

Instruction Declaration(Choices& choices, const Version& version) {
    Instruction dcl;
    dcl.opcode = kDcl;
    dcl.destination = Destination{};
    dcl.destination->type =
        choices.OneIn(4) ? AnyType(choices)
        : version.IsVertex()
            ? (choices.OneIn(2) ? RegisterType::Input : RegisterType::Output)
            : (choices.OneIn(2) ? RegisterType::Input
                                : (version.major >= 3 ? RegisterType::MiscType : RegisterType::Address));
    if (choices.OneIn(3)) {
        dcl.destination->type = RegisterType::Sampler;
        dcl.declaration.textureType = 2 + choices.Below(3);
    }
    dcl.destination->number = choices.Below(choices.OneIn(4) ? 20 : 4);
    dcl.destination->writeMask = choices.OneIn(3) ? 1 + choices.Below(15) : kFullMask;
    dcl.destination->resultModifiers = choices.OneIn(4) ? kResultCentroid : 0;
    if (version.IsVertex() || version.major >= 3) {
        dcl.declaration.usage = choices.OneIn(3) ? choices.Below(14) : (choices.OneIn(2) ? 0 : 10);
        dcl.declaration.usageIndex = choices.Below(3);
    }
    return dcl;
}

Instruction AnyInstruction(Choices& choices, const Version& version) {
    if (choices.OneIn(8)) {
        return Declaration(choices, version);
    }
    const InstructionInfo& info = kInstructions[choices.Below(std::size(kInstructions))];
    Instruction instruction;
    instruction.opcode = info.opcode;
    switch (info.control) {
    case Control::kComparison:
        instruction.control = 1 + choices.Below(6);
        break;
    case Control::kTextureVariant:
        instruction.control = choices.Below(3);
        break;
    case Control::kPlain:
        break;
    }
    if (info.shape == Shape::kDeclaration) {
        return Declaration(choices, version);
    }
    if (info.shape == Shape::kDefinition || info.shape == Shape::kBoolDefinition) {
        instruction.destination = Destination{};
        instruction.destination->type = instruction.opcode == kDef    ? RegisterType::Const
                                        : instruction.opcode == kDefI ? RegisterType::ConstInt
                                                                      : RegisterType::ConstBool;
        instruction.destination->number = Number(choices);
        for (Token& word : instruction.literal) {
            word = choices.Byte() | choices.Byte() << 8 | choices.Byte() << 16 | choices.Byte() << 24;
        }
        return instruction;
    }
    if (info.HasDestination()) {
        instruction.destination = AnyDestination(choices, version);
    }
    if (choices.OneIn(10)) {
        instruction.predicate = Source{RegisterType::Predicate, 0, choices.Below(256),
                                       choices.OneIn(2) ? kModNot : 0u, std::nullopt};
    }
    const int count = info.Sources(version.major);
    for (int i = 0; i < count; ++i) {
        instruction.sources.push_back(AnySource(choices));
    }
    return instruction;
}

std::size_t s_inputs = 0;
std::size_t s_accepted = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (++s_inputs % (std::size_t{1} << 18) == 0) {
        std::fprintf(stderr, "translator: %zu inputs, %zu shaders accepted, every one compiled\n", s_inputs,
                     s_accepted);
    }
    if (size == 0) {
        return 0;
    }
    std::vector<Token> words = fuzz::Words(data, size);
    if (words.empty() || !Version::FromToken(words[0])) {
        Choices choices(data, size);
        constexpr Token kVersions[] = {0xFFFE0200, 0xFFFE0201, 0xFFFE0300,
                                       0xFFFF0200, 0xFFFF0201, 0xFFFF0300};
        Shader shader;
        shader.version = *Version::FromToken(kVersions[choices.Below(6)]);
        const unsigned length = 1 + choices.Below(48);
        for (unsigned i = 0; i < length && choices.Left(); ++i) {
            shader.elements.emplace_back(AnyInstruction(choices, shader.version));
        }
        auto encoded = Encode(shader);
        if (!encoded) {
            return 0;
        }
        words = std::move(*encoded);
    }
    const auto translated = gl::glsl::TranslateToGlsl(words);
    if (!translated) {
        VORASK_FUZZ_CHECK(!translated.Error().message.empty(), "a refusal without a reason");
        return 0;
    }
    ++s_accepted;
    const auto problem = testing_support::CompileGlsl(translated->glsl, translated->version.IsVertex());
    VORASK_FUZZ_CHECK(!problem, *problem + "\n" + translated->glsl);
    // The dialect of WebGL 2 accepts the same shaders, and what it is given compiles there too.
    const auto es =
        gl::glsl::TranslateToGlsl(words, {gl::glsl::GlslDialect::kEs300, gl::glsl::ClipSpace::kTopDown, 24});
    VORASK_FUZZ_CHECK(es.Ok(), es ? "" : es.Error().Text());
    const auto esProblem = testing_support::CompileGlsl(es->glsl, es->version.IsVertex());
    VORASK_FUZZ_CHECK(!esProblem, *esProblem + "\n" + es->glsl);
    return 0;
}
