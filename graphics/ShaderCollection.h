// ShaderCollection: one loaded effect, its shaders and render states.
//
// Contract: s_device is the effect module's non-owning copy of the device, set by Graphics::Initialize and
// cleared by Graphics::ShutDown; every Direct3D call of an effect goes through it.
#pragma once

#include "platform/Direct3D9.h"

namespace vorask::Graphics {

class ShaderCollection {
public:
    static inline IDirect3DDevice9* s_device = nullptr;
};

} // namespace vorask::Graphics
