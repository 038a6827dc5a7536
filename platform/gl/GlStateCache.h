// The Direct3D 9 render states our device supports, kept as Direct3D values and applied to OpenGL only
// when a value changes, so repeated binds of the same effect cost no GL calls.
#pragma once

#include "platform/subset/Direct3D9Subset.h"

namespace vorask::gl {

class GlStateCache {
public:
    // Puts Direct3D's initial states (depth test as given, writes on, LESSEQUAL, no blending, blend
    // factors ONE and ZERO, CCW culling) on the current context. turnedY: the vertex stage turns y over
    // (glsl::TurnsY), which turns GL's sense of front faces over.
    void Reset(bool depthBuffer, bool turnedY);

    // False for a state or value Direct3D 9 would reject here; nothing changes then.
    bool Set(D3DRENDERSTATETYPE state, DWORD value);

    bool DepthWrites() const { return zWrite_ != FALSE; }

private:
    void ApplyBlendFactors();

    DWORD zEnable_ = D3DZB_TRUE;
    DWORD zWrite_ = TRUE;
    DWORD zFunc_ = D3DCMP_LESSEQUAL;
    DWORD alphaBlend_ = FALSE;
    DWORD sourceBlend_ = D3DBLEND_ONE;
    DWORD destinationBlend_ = D3DBLEND_ZERO;
    DWORD cullMode_ = D3DCULL_CCW;
    bool turnedY_ = false;
};

} // namespace vorask::gl
