// TriangleMesh: the geometry of one renderable, held on the device.
//
// Contract: s_device is the mesh module's non-owning copy of the device, set by Graphics::Initialize and
// cleared by Graphics::ShutDown; every Direct3D call of a mesh goes through it.
#pragma once

#include "platform/Direct3D9.h"

namespace vorask::Graphics {

class TriangleMesh {
public:
    static inline IDirect3DDevice9* s_device = nullptr;
};

} // namespace vorask::Graphics
