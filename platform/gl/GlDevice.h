// IDirect3DDevice9 on OpenGL 3.3 core: one GL context on the device window, rendering into a back buffer of
// its own (a framebuffer with a colour and a 16-bit depth renderbuffer of the size fixed at creation), which
// Present copies to the window. Depth runs from 0 to 1 in clip space as in Direct3D (glClipControl).
// Methods the device does not offer yet fail with D3DERR_INVALIDCALL and create nothing.
#pragma once

#include "platform/gl/GlStateCache.h"
#include "platform/subset/Direct3D9Subset.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace vorask::gl {

class GlDevice final : public IDirect3DDevice9 {
public:
    // The device, or null with the reason in error.
    static GlDevice* Create(const D3DDEVICE_CREATION_PARAMETERS& creation,
                            D3DPRESENT_PARAMETERS& presentation, std::string& error);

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

private:
    GlDevice(const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DPRESENT_PARAMETERS& presentation);
    ~GlDevice();

    bool Open(std::string& error);
    // Makes the context current on the device window; false when the window is gone.
    bool MakeCurrent();

    ULONG references_ = 1;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    D3DPRESENT_PARAMETERS presentation_;
    SDL_GLContext context_ = nullptr;
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
    GlStateCache states_;
    bool inScene_ = false;
};

} // namespace vorask::gl
