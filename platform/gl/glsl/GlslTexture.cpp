// Texture loads and texkill. A sampler is read with the coordinate lanes its declared type needs (2D: xy,
// cube and volume: xyz); texldp divides by w, texldb biases and texldl picks the level by w.
#include "platform/gl/glsl/GlslEmitters.h"
#include "platform/gl/glsl/GlslInterface.h"

namespace vorask::gl::glsl {

using shader::Instruction;

namespace {

enum class Lookup { kPlain, kProjected, kBiased, kLevel, kGradient };

void Sample(GlslWriter& out, const Instruction& i, Lookup lookup) {
    const unsigned sampler = i.sources[1].number;
    const char* lanes = out.Analysis().SamplerType(sampler) == shader::kTexture2D ? ".xy" : ".xyz";
    const std::string coordinate = out.Source(i, 0);
    std::string call;
    switch (lookup) {
    case Lookup::kPlain:
        call = "texture(" + SamplerUniform(sampler) + ", " + coordinate + lanes + ")";
        break;
    case Lookup::kProjected:
        // GLSL has no projected cube lookup; Direct3D divides by w for every texture type.
        call =
            std::string(lanes) == ".xy"
                ? "textureProj(" + SamplerUniform(sampler) + ", " + coordinate + ")"
                : "texture(" + SamplerUniform(sampler) + ", (" + coordinate + " / " + coordinate + ".w).xyz)";
        break;
    case Lookup::kBiased:
        call = "texture(" + SamplerUniform(sampler) + ", " + coordinate + lanes + ", " + coordinate + ".w)";
        break;
    case Lookup::kLevel:
        call =
            "textureLod(" + SamplerUniform(sampler) + ", " + coordinate + lanes + ", " + coordinate + ".w)";
        break;
    case Lookup::kGradient:
        call = "textureGrad(" + SamplerUniform(sampler) + ", " + coordinate + lanes + ", " +
               out.Source(i, 2) + lanes + ", " + out.Source(i, 3) + lanes + ")";
        break;
    }
    out.Assign(i, call);
}

} // namespace

void EmitTex(GlslWriter& out, const Instruction& i) {
    Sample(out, i,
           i.control == shader::kTexProject ? Lookup::kProjected
           : i.control == shader::kTexBias  ? Lookup::kBiased
                                            : Lookup::kPlain);
}

void EmitTexLdl(GlslWriter& out, const Instruction& i) {
    Sample(out, i, Lookup::kLevel);
}

void EmitTexLdd(GlslWriter& out, const Instruction& i) {
    Sample(out, i, Lookup::kGradient);
}

void EmitTexKill(GlslWriter& out, const Instruction& i) {
    // Predicated, only the lanes whose predicate holds are tested.
    const std::string negative = "lessThan(" + out.Register(*i.destination) + ", vec4(0.0))";
    const auto lanes = out.PredicateLanes(i);
    out.Line("if (any(" + (lanes ? "bvec4(vec4(" + negative + ") * vec4(" + *lanes + "))" : negative) +
             ")) discard;");
}

} // namespace vorask::gl::glsl
