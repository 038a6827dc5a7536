// IDirect3DDevice9 on OpenGL 3.3 core or WebGL 2: one GL context on the device window. The back buffer is
// the window's own framebuffer when it has the back buffer's size and exactly the depth bits of its format
// (D16, D24X8, D24S8, D32; Present then only swaps), and otherwise a framebuffer of ours of the size fixed at
// creation, with a depth buffer of the format, which Present stretches over the window; a window resized
// away from that size moves the device to its own framebuffer from the next frame on. In the page the
// back buffer is always ours: the picture is top down there (glsl::ClipSpace) and the canvas has no 16-bit
// depth. Depth runs from 0 to 1 in clip space as in Direct3D (clip control, or the translator's mapping
// where a browser has none), and depth ties as in the format asked for. Present keeps to the display's
// refresh rate unless the presentation interval is immediate (FramePacer.h).
//
// Drawing: indexed triangle lists with the declaration, stream, indices, shaders and constants in force.
// Shader pairs are linked once into programs and kept with the constants (GlProgramCache.h), vertex layouts
// into vertex arrays (GlVertexArrayCache.h); constants, vertex layout, program and bindings reach GL only
// when they differ from what the previous draw left, and a draw allocates nothing. The device keeps the
// state it was given and checks each call. A draw whose
// range or indices reach past its buffers fails with D3DERR_INVALIDCALL and draws nothing.
#pragma once

#include "platform/gl/FramePacer.h"
#include "platform/gl/GlApi.h"
#include "platform/gl/GlBackBuffer.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/GlProgramCache.h"
#include "platform/gl/GlStateCache.h"
#include "platform/gl/GlVertexArrayCache.h"
#include "platform/gl/GlWindowSystem.h"
#include "platform/gl/glsl/GlslTranslator.h"
#include "platform/subset/Direct3D9Subset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorask::gl {

class GlVertexBuffer;
class GlIndexBuffer;
class GlVertexDeclaration;
template <typename Interface>
class GlShader;

class GlDevice final : public IDirect3DDevice9 {
public:
    // The device, or null after saying why on standard error (GlLog.h).
    static GlDevice* Create(const D3DDEVICE_CREATION_PARAMETERS& creation,
                            D3DPRESENT_PARAMETERS& presentation);

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

    HRESULT Clear(DWORD count, const D3DRECT* rectangles, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT vertexCount, UINT startIndex, UINT primitiveCount) override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND windowOverride,
                    const RGNDATA* dirty) override;

    // For the device's resources.
    // Makes the device's context current on its window; false when the window is gone. Inline: every
    // draw asks, and the context is almost always current already (the window system says when a window
    // goes, WindowGoing).
    bool MakeCurrent() { return s_currentDevice == this || MakeCurrentNow(); }
    // What the device's shaders are translated for.
    glsl::GlslTarget GlslTargetOfShaders() const;
    void RetainForChild() { ++childReferences_; }
    void ReleaseForChild();
    // Binds an index buffer to the element target of the vertex array in force, noting it there.
    void BindElementBuffer(unsigned name);
    // An index buffer's indices were replaced.
    void IndicesChanged(const GlIndexBuffer* buffer);
    void ForgetBuffer(unsigned name);
    void ForgetShader(unsigned name);
    void ForgetDeclaration(const void* declaration);

private:
    GlDevice(const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DPRESENT_PARAMETERS& presentation);
    ~GlDevice();

    bool Open();
    [[gnu::noinline]] bool MakeCurrentNow();
    // The back buffer as a framebuffer of ours; false after saying why.
    bool CreateBackBuffer();
    // Why a draw with these arguments must be refused, or nothing when it may go ahead.
    std::optional<GlMessage> CheckDraw(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                       UINT vertexCount, UINT startIndex, UINT primitiveCount) const;
    inline std::optional<GlMessage> CheckRanges(INT baseVertexIndex, UINT minVertexIndex, UINT vertexCount,
                                                UINT startIndex, UINT primitiveCount) const;
    // The whole way of a draw: every check, the program and the vertex array looked up. Out of line, so
    // that the short way needs no registers saved.
    [[gnu::noinline]] HRESULT Draw(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                   UINT vertexCount, UINT startIndex, UINT primitiveCount);
    void Changed(); // the vertex layout's parts: the declaration, the stream, the vertex shader
    void SetBgraMask(GlProgramCache::Program& program);
    // The indices a draw reads, as the GL draw calls take them.
    struct Elements {
        GLsizei count;
        GLenum type;
        const void* first; // a byte offset into the element buffer
    };
    Elements ElementsOf(UINT startIndex, UINT primitiveCount) const;
    void Issue(GlProgramCache::Program& program, UINT startIndex, UINT primitiveCount);
    void DestroyIfUnused();
    // The vertex layout in force: the declaration, the vertex shader's inputs and the stream.
    GlVertexArrayCache::Layout CurrentLayout() const;

    friend void WindowGoing(HWND window);
    // The device whose context is current (on its window, which never changes). Only devices make GL
    // contexts current, and the window system says when a window goes, so this answers without asking it
    // on every call.
    static inline GlDevice* s_currentDevice = nullptr;
    static void BecomeCurrent(GlDevice* device);

    ULONG references_ = 1;
    ULONG childReferences_ = 0;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    D3DPRESENT_PARAMETERS presentation_;
    void* context_ = nullptr;                               // the window system's (GlWindowSystem.h)
    glsl::ClipSpace clipSpace_ = glsl::ClipSpace::kUpright; // how the shaders reach the framebuffer
    unsigned depthBits_ = 0;  // what the pixel stage rounds depth to (glsl::GlslTarget), or 0
    GlBackBuffer backBuffer_; // not Ours(): the back buffer is the window's framebuffer
    GlStateCache states_;
    GlProgramCache programs_;         // the linked shader pairs and the float constants
    GlVertexArrayCache vertexArrays_; // the vertex layouts
    std::optional<FramePacer> pacer_; // none when presentation is immediate or unthrottled
    bool inScene_ = false;
    std::optional<D3DCOLOR> clearColour_; // what the context clears to; none before the first clear
    std::optional<float> clearDepth_;
    // The program of the last draw, while everything that draw bound is still bound and the context
    // current: dropped by whatever changes a draw's program, vertex array or index buffer, by the end of
    // the scene and by another context becoming current. With it, the index buffer's size and index type.
    GlProgramCache::Program* drawn_ = nullptr;
    std::uint64_t drawnIndexCount_ = 0;
    GLenum drawnIndexType_ = 0;
    unsigned drawnIndexShift_ = 0; // bytes per index, as a shift

    // What the device has been told, held with a reference as Direct3D holds it.
    GlVertexDeclaration* declaration_ = nullptr;
    GlVertexBuffer* streamBuffer_ = nullptr;
    UINT streamOffset_ = 0;
    UINT streamStride_ = 0;
    std::uint64_t streamVertices_ = 0; // whole vertices from the offset to the end of the stream's buffer
    GlIndexBuffer* indexBuffer_ = nullptr;
    GlShader<IDirect3DVertexShader9>* vertexShader_ = nullptr;
    GlShader<IDirect3DPixelShader9>* pixelShader_ = nullptr;
};

} // namespace vorask::gl
