// Direct3DCreate9 and IDirect3D9 on OpenGL: one adapter (the GL context SDL gives the window), a HAL
// device type, and windowed devices only. A failed device creation says why on standard error (GlLog.h),
// since Direct3D's result code alone cannot.
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/RefCounted.h"

namespace vorask::gl {

namespace {

class GlDirect3D final : public RefCounted<IDirect3D9> {
public:
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice9** device) override {
        if (device == nullptr || presentation == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL) {
            Refuse(GlMessage::kAdapterOrType);
            return D3DERR_INVALIDCALL;
        }
        if (presentation->hDeviceWindow == nullptr) {
            presentation->hDeviceWindow = focusWindow;
        }
        GlDevice* created =
            GlDevice::Create({adapter, deviceType, focusWindow, behaviorFlags}, *presentation);
        if (created == nullptr) {
            return D3DERR_NOTAVAILABLE;
        }
        *device = created;
        return S_OK;
    }
};

} // namespace

} // namespace vorask::gl

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new vorask::gl::GlDirect3D();
}
