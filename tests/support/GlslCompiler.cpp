#include "support/GlslCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace vorask::testing_support {

std::optional<std::string> CompileGlsl(const std::string& text, bool vertex) {
    static const bool initialized = glslang::InitializeProcess();
    (void)initialized;
    glslang::TShader shader(vertex ? EShLangVertex : EShLangFragment);
    const char* source = text.c_str();
    shader.setStrings(&source, 1);
    constexpr int kVersion = 330;
    if (shader.parse(GetDefaultResources(), kVersion, ECoreProfile, false, true, EShMsgDefault)) {
        return std::nullopt;
    }
    return std::string(shader.getInfoLog());
}

} // namespace vorask::testing_support
