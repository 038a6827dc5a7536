#include "formats/shader/ShaderModel.h"

namespace vorask::shader {

unsigned FloatConstantCount(const Version& version) {
    if (version.IsVertex()) {
        return kMaxVertexFloatConstants;
    }
    return version.major >= 3 ? kMaxPixelFloatConstants : 32;
}

} // namespace vorask::shader
