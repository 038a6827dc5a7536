// The translator's second pass writes GLSL through a GlslWriter: it names registers as the declarations do,
// turns operands into expressions (swizzle and modifier applied), writes results through the destination's
// modifiers, write mask and predicate, and keeps the body's blocks balanced. The emitters of each
// instruction (GlslEmitters.h) write only through it.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"
#include "platform/gl/glsl/GlslTranslator.h"
#include "platform/gl/glsl/ShaderAnalysis.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::gl::glsl {

// A comparison of ifc, breakc and setp: GLSL's scalar operator and its vector function.
struct GlslComparison {
    std::string_view scalarOperator;
    std::string_view vectorFunction;
};
// Empty for a control value that is not a comparison.
std::optional<GlslComparison> ComparisonOf(unsigned control);

class GlslWriter {
public:
    GlslWriter(const ShaderAnalysis& analysis, ClipSpace clipSpace)
        : analysis_(analysis), clipSpace_(clipSpace) {}

    const ShaderAnalysis& Analysis() const { return analysis_; }
    // Whether the framebuffer's rows run down the screen as Direct3D's do (IsTopDown).
    bool TopDown() const { return IsTopDown(clipSpace_); }
    bool Vertex() const { return analysis_.Vertex(); }

    // Records the first reason the shader cannot be translated; later ones are dropped. The translator
    // takes only shaders the validator accepted, so the emitters' checks of the validator's own rules
    // (registers beyond a file, modifiers, unbalanced blocks) never fire for a real shader: they refuse
    // rather than write GLSL that would be wrong, should the validator ever let one through.
    void Fail(std::string message);
    bool Ok() const { return !error_.has_value(); }
    const std::optional<Diagnostic>& Error() const { return error_; }

    // The GLSL name of a register, indexed when relative.
    std::string Register(shader::RegisterType type, unsigned number,
                         const std::optional<shader::RelativeAddress>& relative);
    std::string Register(const shader::Destination& destination);
    // A float source as a vec4 expression, its swizzle and modifier applied.
    std::string Float(const shader::Source& source);
    // Source i of an instruction, as Float; Scalar takes its first lane.
    std::string Source(const shader::Instruction& instruction, std::size_t i);
    std::string Scalar(const shader::Instruction& instruction, std::size_t i);
    // A boolean from a b# or p0 source (its one lane), NOT applied.
    std::string Condition(const shader::Source& source);

    // destination = value, through the saturate modifier, the predicate and the write mask. value is a vec4,
    // or for a0 an ivec4 and for p0 a bvec4.
    enum class ValueKind { kFloat, kInteger, kBoolean };
    void Assign(const shader::Instruction& instruction, std::string value,
                ValueKind kind = ValueKind::kFloat);
    // The lanes of a predicated instruction's predicate, as a bvec4 expression; empty when not predicated.
    std::optional<std::string> PredicateLanes(const shader::Instruction& instruction);

    // One line of the body at the current depth.
    void Line(const std::string& text);
    // Opens a block that Close ends with closer; Else continues the innermost one.
    void Open(std::string closer);
    void Close();
    void Else();
    // A new function of the body (a subroutine's label): only outside every block.
    void BeginFunction(const std::string& signature);
    // A name unique within the shader, for loop counters.
    std::string NewName(std::string_view prefix);

    // The body: d3d_main() and the subroutines. Fails when a block is left open.
    Result<std::string> Finish();

private:
    // The index expression of file[index + offset], clamped to the file's count registers.
    static std::string Clamped(const shader::RelativeAddress& index, unsigned offset, unsigned count);

    const ShaderAnalysis& analysis_;
    ClipSpace clipSpace_;
    std::string body_ = "void d3d_main() {\n";
    int indent_ = 1;
    int names_ = 0;
    std::vector<std::string> closers_;
    std::optional<Diagnostic> error_;
};

// The lanes a write mask selects: ".xy", or "" for all four.
std::string_view Lanes(unsigned mask);

} // namespace vorask::gl::glsl
