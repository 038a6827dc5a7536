/*
 * Keeps a copy of the depth, blend and cull render states and turns changes to them into GL calls.
 * Reset brings the copy and GL to the same starting values; Set then calls GL only when a value
 * differs from the copy. Changing these GL states elsewhere would break that, as Set would skip
 * calls that are needed. For a state or value not offered, Set returns false and changes neither
 * side.
 */
#include "platform/gl/GlStateCache.h"

#include "platform/gl/GlApi.h"

namespace vorask::gl {

namespace {

// The table follows the order of the D3DCMP values, which start at 1: D3DCMP_LESSEQUAL is 4, so
// entry 3, GL_LEQUAL, is taken. Outside the range, function is left alone.
bool DepthFunction(DWORD value, GLenum& function) {
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS) {
        return false;
    }
    function = kFunctions[value - D3DCMP_NEVER];
    return true;
}

bool BlendFactor(DWORD value, GLenum& factor) {
    switch (value) {
    case D3DBLEND_ZERO:
        factor = GL_ZERO;
        return true;
    case D3DBLEND_ONE:
        factor = GL_ONE;
        return true;
    case D3DBLEND_SRCCOLOR:
        factor = GL_SRC_COLOR;
        return true;
    case D3DBLEND_INVSRCCOLOR:
        factor = GL_ONE_MINUS_SRC_COLOR;
        return true;
    case D3DBLEND_SRCALPHA:
        factor = GL_SRC_ALPHA;
        return true;
    case D3DBLEND_INVSRCALPHA:
        factor = GL_ONE_MINUS_SRC_ALPHA;
        return true;
    default:
        return false;
    }
}

void ApplyCull(DWORD mode, bool turnedY) {
    // Direct3D culls by the winding seen on screen; GL by the winding its vertices had, which the vertex
    // stage turns the other way round where it turns y over.
    if (mode == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    // For D3DCULL_CCW with turnedY false the front face becomes GL_CW, so counter-clockwise
    // triangles are back faces and are dropped; with turnedY true it becomes GL_CCW.
    glCullFace(GL_BACK);
    // The culled winding is the back face.
    glFrontFace((mode == D3DCULL_CCW) != turnedY ? GL_CW : GL_CCW);
}

} // namespace

void GlStateCache::Reset(bool depthBuffer, bool turnedY) {
    turnedY_ = turnedY;
    zEnable_ = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    zWrite_ = TRUE;
    zFunc_ = D3DCMP_LESSEQUAL;
    alphaBlend_ = FALSE;
    sourceBlend_ = D3DBLEND_ONE;
    destinationBlend_ = D3DBLEND_ZERO;
    cullMode_ = D3DCULL_CCW;

    // The fields were just overwritten, so there is no old value to compare with and each state is
    // sent.
    zEnable_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    ApplyBlendFactors();
    ApplyCull(cullMode_, turnedY_);
}

bool GlStateCache::Set(D3DRENDERSTATETYPE state, DWORD value) {
    switch (state) {
    case D3DRS_ZENABLE:
        if (value > D3DZB_TRUE) {
            return false; // W-buffering is not offered
        }
        if (value != zEnable_) {
            zEnable_ = value;
            value ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        }
        return true;
    case D3DRS_ZWRITEENABLE:
        // Any non-zero value counts as true, so a change from 1 to 2 makes no GL call.
        if ((value != FALSE) != (zWrite_ != FALSE)) {
            glDepthMask(value ? GL_TRUE : GL_FALSE);
        }
        zWrite_ = value;
        return true;
    case D3DRS_ZFUNC: {
        GLenum function = GL_LEQUAL;
        if (!DepthFunction(value, function)) {
            return false;
        }
        if (value != zFunc_) {
            zFunc_ = value;
            glDepthFunc(function);
        }
        return true;
    }
    case D3DRS_ALPHABLENDENABLE:
        if ((value != FALSE) != (alphaBlend_ != FALSE)) {
            value ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        }
        alphaBlend_ = value;
        return true;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: {
        GLenum factor = GL_ONE;
        if (!BlendFactor(value, factor)) {
            return false;
        }
        // glBlendFunc takes both factors at once, so changing one field sends the other again with
        // its current value.
        DWORD& current = state == D3DRS_SRCBLEND ? sourceBlend_ : destinationBlend_;
        if (value != current) {
            current = value;
            ApplyBlendFactors();
        }
        return true;
    }
    case D3DRS_CULLMODE:
        if (value < D3DCULL_NONE || value > D3DCULL_CCW) {
            return false;
        }
        if (value != cullMode_) {
            cullMode_ = value;
            ApplyCull(value, turnedY_);
        }
        return true;
    default:
        return false;
    }
}

// Both fields hold only values that Reset chose or Set checked through BlendFactor, so the results
// need no test here.
void GlStateCache::ApplyBlendFactors() {
    GLenum source = GL_ONE;
    GLenum destination = GL_ZERO;
    BlendFactor(sourceBlend_, source);
    BlendFactor(destinationBlend_, destination);
    // Direct3D's factors apply to colour and alpha alike; the blend operation stays addition.
    glBlendFunc(source, destination);
}

} // namespace vorask::gl
