/*
 * Turns a Direct3D shader into GLSL text plus the tables a caller needs to bind it. The token
 * overload decodes and validates, then hands over to the overload for decoded shaders, which
 * analyses first and emits second. One GlslWriter collects the body across all emitters, so
 * elements must be visited in stream order.
 */
#include "platform/gl/glsl/GlslTranslator.h"

#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"
#include "platform/gl/glsl/GlslDeclarations.h"
#include "platform/gl/glsl/GlslEmitters.h"

#include <variant>

namespace vorask::gl::glsl {

using namespace shader;

namespace {

struct EmitterRow {
    Opcode opcode;
    Emitter emitter;
};

// Expanded from the instruction list, so opcode and emitter cannot drift apart: row Tex becomes
// {kTex, &EmitTex}.
constexpr EmitterRow kEmitters[] = {
#define VORASK_EMITTER_ROW(name, ...) {k##name, &Emit##name},
    VORASK_SHADER_INSTRUCTIONS(VORASK_EMITTER_ROW)
#undef VORASK_EMITTER_ROW
};

} // namespace

Emitter EmitterOf(unsigned opcode) {
    for (const EmitterRow& row : kEmitters) {
        if (row.opcode == opcode) {
            return row.emitter;
        }
    }
    return nullptr;
}

Result<TranslatedShader> TranslateToGlsl(std::span<const Token> words, GlslTarget target) {
    const auto decoded = Decode(words);
    if (!decoded) {
        return decoded.Error();
    }
    // What Direct3D refuses is refused before any GLSL is written, so whatever is accepted compiles.
    if (Status valid = Validate(*decoded); !valid) {
        return valid.Error();
    }
    return TranslateToGlsl(*decoded, target);
}

Result<TranslatedShader> TranslateToGlsl(const Shader& decoded, GlslTarget target) {
    const auto analysis = Analyse(decoded);
    if (!analysis) {
        return analysis.Error();
    }
    // The writer holds a reference to the analysis, which must outlive it.
    GlslWriter writer(*analysis, target.clipSpace);
    for (const Element& element : decoded.elements) {
        const auto* instruction = std::get_if<Instruction>(&element);
        if (instruction == nullptr) {
            continue;
        }
        // The pointer is called without a null test, so each opcode needs a table row.
        EmitterOf(instruction->opcode)(writer, *instruction);
        // Leaves only the loop; the error reaches the caller through Finish().
        if (!writer.Ok()) {
            break;
        }
    }
    const auto body = writer.Finish();
    if (!body) {
        return body.Error();
    }
    TranslatedShader translated;
    translated.version = analysis->version;
    translated.inputs = analysis->inputs;
    translated.samplers = analysis->samplers;
    translated.floatConstants = analysis->floatConstants;
    translated.constantsRead = analysis->constantsRead;
    // GLSL needs names declared before use, hence this order.
    translated.glsl = Declarations(*analysis, target) + *body + MainFunction(*analysis, target);
    return translated;
}

} // namespace vorask::gl::glsl
