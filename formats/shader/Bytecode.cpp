/*
 * Translates shader versions between their token, their name and their model bit, and looks up
 * instructions by opcode. One table of models serves all the version lookups, so a model missing
 * from it is refused when read from a token or a name, and has no model bit.
 */
#include "formats/shader/Bytecode.h"

namespace vorask::shader {

namespace {

struct ModelName {
    std::string_view name;
    Token token;
    ModelSet model;
};

// Models 2.0, 2.x (minor 1) and 3.0: the ones whose instruction tokens carry their length.
constexpr ModelName kModels[] = {
    {"vs_2_0", 0xFFFE0200, kVs20}, {"vs_2_x", 0xFFFE0201, kVs2x}, {"vs_3_0", 0xFFFE0300, kVs30},
    {"ps_2_0", 0xFFFF0200, kPs20}, {"ps_2_x", 0xFFFF0201, kPs2x}, {"ps_3_0", 0xFFFF0300, kPs30},
};

} // namespace

Token Version::ToToken() const {
    const Token prefix = type == ShaderType::Vertex ? kVertexVersionPrefix : kPixelVersionPrefix;
    // Vertex 3.0 gives 0xFFFE0000 | 0x0300 | 0 = 0xFFFE0300, the form the table is searched by.
    return prefix | static_cast<Token>(major) << 8 | static_cast<Token>(minor);
}

std::optional<Version> Version::FromToken(Token token) {
    // The whole token has to match, so the fields taken from it below are known to be a listed
    // pair.
    for (const ModelName& model : kModels) {
        if (model.token == token) {
            const ShaderType type =
                (token & 0xFFFF0000) == kVertexVersionPrefix ? ShaderType::Vertex : ShaderType::Pixel;
            return Version{type, static_cast<int>(token >> 8 & 0xFF), static_cast<int>(token & 0xFF)};
        }
    }
    return std::nullopt;
}

std::string Version::Name() const {
    for (const ModelName& model : kModels) {
        if (model.token == ToToken()) {
            return std::string(model.name);
        }
    }
    // A version outside the table still gets a readable name, such as "ps_1_4", but FromName does
    // not accept it back.
    return (IsVertex() ? "vs_" : "ps_") + std::to_string(major) + "_" + std::to_string(minor);
}

std::optional<Version> Version::FromName(std::string_view name) {
    for (const ModelName& model : kModels) {
        if (model.name == name) {
            return FromToken(model.token);
        }
    }
    return std::nullopt;
}

ModelSet Version::Model() const {
    for (const ModelName& model : kModels) {
        if (model.token == ToToken()) {
            return model.model;
        }
    }
    // No bit is set, so masking this with any set of models gives 0.
    return 0;
}

// The result points into kInstructions and is null for an opcode not listed there, so callers must
// test it.
const InstructionInfo* FindInstruction(unsigned opcode) {
    for (const InstructionInfo& info : kInstructions) {
        if (info.opcode == opcode) {
            return &info;
        }
    }
    return nullptr;
}

} // namespace vorask::shader
