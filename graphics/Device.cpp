/*
 * Creates the Direct3D 9 object and device, runs each frame and tears both down. The device
 * pointer is lent to the mesh and effect modules without an added reference, so Initialize sets
 * those copies last and ShutDown clears them together with its own. Drawing is left to the render
 * registry, which is emptied while the device still exists.
 */
#include "graphics/Device.h"

#include "graphics/Renderable.h"
#include "graphics/ShaderCollection.h"
#include "graphics/TriangleMesh.h"

namespace vorask::Graphics {

HWND s_renderingWindow = nullptr;
IDirect3D9* s_direct3D = nullptr;
IDirect3DDevice9* s_device = nullptr;

namespace {

constexpr D3DCOLOR kOpaqueBlack = 0xFF000000;

D3DPRESENT_PARAMETERS PresentationParameters(HWND window) {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 0; // 0: the client size of the device window at creation
    parameters.BackBufferHeight = 0;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    // Discard leaves the back buffer's contents undefined after Present, so each frame has to
    // start with the full Clear in Render.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    // This format has no stencil bits, which is why Render clears only colour and depth.
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return parameters;
}

} // namespace

bool Initialize(HWND window) {
    s_renderingWindow = window;
    s_direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (s_direct3D == nullptr) {
        return false;
    }

    D3DPRESENT_PARAMETERS presentation = PresentationParameters(window);
    const HRESULT created =
        s_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, s_renderingWindow,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &s_device);
    if (FAILED(created) || s_device == nullptr) {
        s_device = nullptr; // a failing call may have written anything there
        // With s_device null, ShutDown skips its device branch, releases the Direct3D object and
        // forgets the window.
        ShutDown();
        return false;
    }

    s_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    s_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    s_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);

    TriangleMesh::s_device = s_device;
    ShaderCollection::s_device = s_device;
    return true;
}

void Render() {
    s_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 1.0f, 0);
    s_device->BeginScene();
    DrawRenderables();
    s_device->EndScene();
    s_device->Present(nullptr, nullptr, nullptr, nullptr);
}

bool ShutDown() {
    if (s_direct3D != nullptr) {
        if (s_device != nullptr) {
            // Both calls are needed: s_lastDrawn holds its own share, so clearing the registry
            // alone could leave one renderable and its shaders alive.
            ClearRenderables();
            ResetLastDrawn();
            s_device->Release();
            s_device = nullptr;
            TriangleMesh::s_device = nullptr;
            ShaderCollection::s_device = nullptr;
        }
        s_direct3D->Release();
        s_direct3D = nullptr;
    }
    s_renderingWindow = nullptr;
    return true;
}

} // namespace vorask::Graphics
