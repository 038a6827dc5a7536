/*
 * Builds the names that link the two stages; a usage without a name becomes "unknown" plus its
 * index.
 */
#include "platform/gl/glsl/GlslInterface.h"

#include "formats/shader/Syntax.h"

namespace vorask::gl::glsl {

std::string VaryingName(unsigned usage, unsigned usageIndex) {
    const std::string_view name = shader::UsageName(usage);
    return "d3d_" + std::string(name.empty() ? "unknown" : name) + std::to_string(usageIndex);
}

} // namespace vorask::gl::glsl
