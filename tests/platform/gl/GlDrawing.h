// The drawing harness of our Direct3D 9 layer's tests: a window on the process's private Xvfb (Mesa's
// llvmpipe), a device on it, shaders from assembly, triangles given in Direct3D's pixel coordinates, and the
// colour of chosen pixels read back from the screen. Built for the browser (VORASK_DRAWING_IN_BROWSER), the
// window is the page's canvas (WebGL 2, SwiftShader) and the pixels are those of the last presented frame,
// which the page keeps when asked to (Module.keepFrames).
#pragma once

#include "platform/Direct3D9.h"
#include "tools/asset/ShaderAssembler.h"

#if !VORASK_DRAWING_IN_BROWSER
#include "support/PrivateDisplay.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorask {

// Gives drawing tests a window, a device and default shaders, and reads back what was drawn. SetUp
// builds these afresh for a test and TearDown releases them in an order that lets the device's
// reference count reach zero. A test may swap shaders with UseShaders, then calls Draw, which
// clears, draws inside a scene and presents, and after that asks Pixel for a colour and hands it
// to ExpectColor. DrawTriangles leaves its buffers bound and in the fixture's members, so a test
// can repeat or alter the draw. The browser and desktop builds differ in how a pixel is fetched.
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

// Sixteen bytes without padding: the colour lies at offset 12. The vertex declaration in SetUp,
// the stride of 16 and the copies into vertex buffers depend on this layout.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
};

// Screen pixel coordinates (Direct3D's: y down, pixel centres on integers) to clip space.
inline Vertex At(float x, float y, float z, D3DCOLOR color) {
    // On the 320 by 240 target, (160, 120) becomes (0, 0), (240, 0) becomes (0.5, 1) and y = 240
    // becomes -1. No half-pixel shift is added, so placing the pixel centres is left to the layer
    // under test.
    return {2.0f * x / kWidth - 1.0f, 1.0f - 2.0f * y / kHeight, z, color};
}

// Returns an empty vector when the source does not assemble. The failure is reported with EXPECT,
// since ASSERT can return only from a void function.
inline std::vector<DWORD> Assembled(const std::string& source) {
    const auto words = asset::Assemble(source);
    EXPECT_TRUE(words) << (words ? "" : words.Error().Text());
    return words ? std::vector<DWORD>(words->begin(), words->end()) : std::vector<DWORD>{};
}

#if VORASK_DRAWING_IN_BROWSER
// Signed, so that Pixel can return -1 in each channel when no frame was kept.
struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// The last presented frame's pixel at (x, y), y down, as 0xRRGGBB; -1 when no frame was kept. From the page,
// in tests/web/KeptFrames.cpp.
extern "C" int KeptPixel(int x, int y);
extern "C" void KeepFrames();
#else
using Rgb = player::Rgb;
#endif

inline LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A windowed X8R8G8B8 back buffer on window, with a depth buffer of the format unless it is D3DFMT_UNKNOWN.
inline D3DPRESENT_PARAMETERS Windowed(HWND window, D3DFORMAT depth) {
    // Width and height stay zero, which in windowed mode asks Direct3D for the size of the
    // window's client area.
    D3DPRESENT_PARAMETERS presentation{};
    presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.hDeviceWindow = window;
    presentation.Windowed = TRUE;
    presentation.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    presentation.AutoDepthStencilFormat = depth;
    return presentation;
}

class GlDrawingTest : public testing::Test {
protected:
    // gtest runs this once per suite, so a derived fixture runs it again. The result of
    // RegisterClassExA is not checked, and a class that is registered already does not stop the
    // suite.
    static void SetUpTestSuite() {
#if VORASK_DRAWING_IN_BROWSER
        KeepFrames();
#else
        // Points to a display owned elsewhere; the fixture never deletes it.
        s_server = &testing_support::PrivateDisplay();
#endif
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = reinterpret_cast<HINSTANCE>(0x400000);
        windowClass.lpszClassName = "drawing";
        RegisterClassExA(&windowClass);
    }

    void SetUp() override {
        // WindowId finds the window by this title, so the two strings must agree.
        window_ = CreateWindowExA(0, "drawing", "drawing test", WS_CAPTION, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, reinterpret_cast<HINSTANCE>(0x400000), nullptr);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWDEFAULT);
        direct3D_ = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS presentation = Windowed(window_, depthFormat_);
        ASSERT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device_),
                  S_OK);
        // Matches Vertex: three floats at offset 0 for v0, then the packed colour at offset 12 for
        // v1.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END(),
        };
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), S_OK);
        device_->SetVertexDeclaration(declaration_);
        // The vertex shader passes the position through, because At already yields clip space.
        UseShaders("vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n");
        // Triangles may then be given in either winding; the culling test sets its own mode.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // gtest calls this even when an ASSERT in SetUp failed, hence the null checks.
    void TearDown() override {
        for (IUnknown* object : std::vector<IUnknown*>{vertexBuffer_, indexBuffer_, vertexShader_,
                                                       pixelShader_, declaration_, table_}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        if (device_ != nullptr) {
            // Zero shows that nothing still holds the device. The objects made from it must
            // therefore be released first.
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (direct3D_ != nullptr) {
            direct3D_->Release();
        }
        DestroyWindow(window_);
        MSG message{};
        // Empties the thread's queue so that messages left by this window do not reach the next
        // test.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void UseShaders(const std::string& vertexSource,
                    const std::string& pixelSource = "ps_2_0\ndcl v0\nmov oC0, v0\n") {
        for (IUnknown* old : std::vector<IUnknown*>{vertexShader_, pixelShader_, table_}) {
            if (old != nullptr) {
                old->Release();
            }
        }
        table_ = nullptr;
        const auto vertex = Assembled(vertexSource);
        const auto pixel = Assembled(pixelSource);
        ASSERT_EQ(device_->CreateVertexShader(vertex.data(), &vertexShader_), S_OK);
        ASSERT_EQ(device_->CreatePixelShader(pixel.data(), &pixelShader_), S_OK);
        // A vertex shader without a usable constant table is accepted here; table_ is then null,
        // and a test that needs it must check.
        if (D3DXGetShaderConstantTable(vertex.data(), &table_) != S_OK) {
            table_ = nullptr;
        }
        device_->SetVertexShader(vertexShader_);
        device_->SetPixelShader(pixelShader_);
    }

    // Draws triangles (three vertices each) inside one scene over a cleared back buffer, and presents.
    void Draw(const std::vector<Vertex>& vertices, D3DCOLOR clear = 0xFF000000) {
        // Depth is cleared to 1, the far end, so a less-or-equal test passes for the first
        // triangle at a pixel.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        device_->BeginScene();
        DrawTriangles(vertices);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    }

    // The caller must have begun a scene. The buffers hold exactly the given vertices and one
    // index for each.
    void DrawTriangles(const std::vector<Vertex>& vertices) {
        if (vertexBuffer_ != nullptr) {
            vertexBuffer_->Release();
            indexBuffer_->Release();
        }
        const auto count = static_cast<UINT>(vertices.size());
        // 16 bytes per vertex here and 4 per index below: three vertices take 48 and 12 bytes.
        ASSERT_EQ(device_->CreateVertexBuffer(16 * count, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                              &vertexBuffer_, nullptr),
                  S_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(4 * count, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                             &indexBuffer_, nullptr),
                  S_OK);
        void* data = nullptr;
        vertexBuffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), 16 * vertices.size());
        vertexBuffer_->Unlock();
        indexBuffer_->Lock(0, 0, &data, 0);
        for (UINT i = 0; i < count; ++i) {
            // Index i names vertex i, so the triangles are drawn in the order given.
            static_cast<DWORD*>(data)[i] = i;
        }
        indexBuffer_->Unlock();
        device_->SetStreamSource(0, vertexBuffer_, 0, 16);
        device_->SetIndices(indexBuffer_);
        // Six vertices give 6 / 3 = 2 triangles; vertices that do not fill a triangle are not
        // drawn.
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, count, 0, count / 3), S_OK);
    }

#if VORASK_DRAWING_IN_BROWSER
    Rgb Pixel(int x, int y) {
        const int packed = KeptPixel(x, y);
        EXPECT_GE(packed, 0) << "no frame kept for pixel (" << x << ", " << y << ")";
        // 0xFF8040 unpacks to red 255, green 128, blue 64.
        return packed < 0 ? Rgb{-1, -1, -1} : Rgb{(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF};
    }
#else
    Rgb Pixel(int x, int y) {
        // The position is asked for at each read, so a window that was moved or resized in the
        // test is still sampled correctly.
        const player::Rectangle area = s_server->Geometry(WindowId());
        return s_server->Capture({area.x + x, area.y + y, 1, 1}).At(0, 0);
    }

    player::Window WindowId() {
        // Waits up to five seconds for the window to appear and yields 0 when it does not.
        const auto window = s_server->WaitForWindow("drawing test", std::chrono::seconds(5));
        return window.value_or(0);
    }
#endif

    // The tolerance applies to each channel: an expected 128 accepts 125 to 131 by default.
    static void ExpectColor(const Rgb& actual, int red, int green, int blue, const std::string& where,
                            int tolerance = 3) {
        EXPECT_NEAR(actual.red, red, tolerance) << where;
        EXPECT_NEAR(actual.green, green, tolerance) << where;
        EXPECT_NEAR(actual.blue, blue, tolerance) << where;
    }

#if !VORASK_DRAWING_IN_BROWSER
    static inline player::XServer* s_server = nullptr;
#endif
    D3DFORMAT depthFormat_ = D3DFMT_D16; // the device's, set before SetUp
    HWND window_ = nullptr;
    IDirect3D9* direct3D_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
    ID3DXConstantTable* table_ = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
};

} // namespace vorask
