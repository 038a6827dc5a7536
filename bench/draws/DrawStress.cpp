// The per-draw benchmark: every frame draws N small quads, each with a local-to-world matrix of its own,
// through Direct3D 9 as the program's graphics module does (the data/ shaders, one draw call per quad), and
// says how long a frame took. The same source is built for Linux on our layer and for Windows, where Wine
// runs it. Two ways of setting the constants:
//   table      D3DXGetShaderConstantTable and SetMatrixTranspose on the three matrices, as graphics does
//   registers  SetVertexShaderConstantF with the three matrices' twelve registers
// Usage (the command line; the shaders are read from DATA):
//   vorask_draw_stress N PATH FRAMES DATA OUTPUT
// After a tenth of FRAMES as warm-up it times FRAMES frames and writes to OUTPUT
//   draws <N> path <PATH> frames <FRAMES> seconds <S>
// Exit status 0, or 1 after saying what failed on standard error.
#include "graphics/TransformConstants.h"
#include "platform/Direct3D9.h"
#include "platform/Win32.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};

struct Arguments {
    unsigned draws = 0;
    bool table = true;
    unsigned frames = 0;
    std::string data;
    std::string output;
};

bool Parse(const char* commandLine, Arguments& arguments) {
    char path[16] = {}, data[1024] = {}, output[1024] = {};
    if (std::sscanf(commandLine, "%u %15s %u %1023s %1023s", &arguments.draws, path, &arguments.frames, data,
                    output) != 5) {
        return false;
    }
    arguments.table = std::strcmp(path, "table") == 0;
    arguments.data = data;
    arguments.output = output;
    return arguments.table || std::strcmp(path, "registers") == 0;
}

std::vector<DWORD> ReadShader(const std::string& path) {
    std::vector<DWORD> words;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        DWORD word = 0;
        while (std::fread(&word, sizeof word, 1, file) == 1) {
            words.push_back(word);
        }
        std::fclose(file);
    }
    return words;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

int Fail(const char* what) {
    std::fprintf(stderr, "vorask_draw_stress: %s\n", what);
    return 1;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    Arguments arguments;
    if (!Parse(commandLine, arguments)) {
        return Fail("usage: vorask_draw_stress N table|registers FRAMES DATA OUTPUT");
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "vorask_draw_stress";
    RegisterClassExA(&windowClass);
    // 800 by 600 inside, as the program's window.
    RECT outside{0, 0, 800, 600};
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "vorask draw stress",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 800, 600, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        return Fail("CreateWindowExA failed");
    }
    RECT client{};
    GetClientRect(window, &client);
    GetWindowRect(window, &outside);
    MoveWindow(window, 0, 0, 800 + (outside.right - outside.left) - client.right,
               600 + (outside.bottom - outside.top) - client.bottom, FALSE);
    ShowWindow(window, SW_SHOWDEFAULT);

    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3D == nullptr) {
        return Fail("Direct3DCreate9 failed");
    }
    D3DPRESENT_PARAMETERS presentation{};
    presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentation.BackBufferCount = 1;
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.hDeviceWindow = window;
    presentation.Windowed = TRUE;
    presentation.EnableAutoDepthStencil = TRUE;
    presentation.AutoDepthStencilFormat = D3DFMT_D16;
    presentation.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; // a benchmark waits for no retrace
    IDirect3DDevice9* device = nullptr;
    if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device))) {
        return Fail("CreateDevice failed");
    }

    const std::vector<DWORD> vertexCode = ReadShader(arguments.data + "/default.vs.binary");
    const std::vector<DWORD> pixelCode = ReadShader(arguments.data + "/default.ps.binary");
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ID3DXConstantTable* constants = nullptr;
    if (vertexCode.empty() || pixelCode.empty() ||
        FAILED(device->CreateVertexShader(vertexCode.data(), &vertexShader)) ||
        FAILED(device->CreatePixelShader(pixelCode.data(), &pixelShader)) ||
        FAILED(D3DXGetShaderConstantTable(vertexCode.data(), &constants))) {
        return Fail("the shaders of DATA could not be created");
    }
    const D3DXHANDLE localToWorld =
        constants->GetConstantByName(nullptr, vorask::Graphics::kLocalToWorldConstant);
    const D3DXHANDLE worldToView =
        constants->GetConstantByName(nullptr, vorask::Graphics::kWorldToViewConstant);
    const D3DXHANDLE viewToScreen =
        constants->GetConstantByName(nullptr, vorask::Graphics::kViewToScreenConstant);

    // One quad, a hundredth of the screen, in the vertex layout of the program's meshes.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    const Vertex quad[] = {{-0.01f, -0.01f, 0.5f, 0xFF3366FFu},
                           {-0.01f, 0.01f, 0.5f, 0xFF3366FFu},
                           {0.01f, 0.01f, 0.5f, 0xFF3366FFu},
                           {0.01f, -0.01f, 0.5f, 0xFF3366FFu}};
    const WORD indices[] = {0, 1, 2, 0, 2, 3};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    void* locked = nullptr;
    if (FAILED(device->CreateVertexDeclaration(elements, &declaration)) ||
        FAILED(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices,
                                          nullptr)) ||
        FAILED(vertices->Lock(0, 0, &locked, 0))) {
        return Fail("the quad's vertex buffer could not be made");
    }
    std::memcpy(locked, quad, sizeof quad);
    vertices->Unlock();
    if (FAILED(device->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                         &indexBuffer, nullptr)) ||
        FAILED(indexBuffer->Lock(0, 0, &locked, 0))) {
        return Fail("the quad's index buffer could not be made");
    }
    std::memcpy(locked, indices, sizeof indices);
    indexBuffer->Unlock();

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    device->SetIndices(indexBuffer);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);

    // The quads on a grid over the screen; the camera matrices are the identity, set again every draw as
    // the program sets them for every object. The matrices are the program's: they act on column vectors,
    // so a translation is in column 3 and SetMatrixTranspose puts row r in register r.
    const D3DXMATRIX identity = Identity();
    std::vector<D3DXMATRIX> worlds(arguments.draws, identity);
    const unsigned side =
        arguments.draws > 1 ? static_cast<unsigned>(std::sqrt(double(arguments.draws))) + 1 : 1;
    for (unsigned i = 0; i < arguments.draws; ++i) {
        worlds[i].m[0][3] = -0.98f + 1.96f * static_cast<float>(i % side) / static_cast<float>(side);
        worlds[i].m[1][3] = -0.98f + 1.96f * static_cast<float>(i / side % side) / static_cast<float>(side);
    }
    // The registers path's twelve registers a draw, one matrix row each as SetMatrixTranspose writes them,
    // made once as the floor makes its uniforms.
    std::vector<float> registers(48 * static_cast<std::size_t>(arguments.draws));
    for (unsigned i = 0; i < arguments.draws; ++i) {
        float* draw = &registers[48 * static_cast<std::size_t>(i)];
        std::memcpy(draw, &worlds[i].m[0][0], sizeof(D3DXMATRIX));
        std::memcpy(draw + 16, &identity.m[0][0], sizeof(D3DXMATRIX));
        std::memcpy(draw + 32, &identity.m[0][0], sizeof(D3DXMATRIX));
    }
    // The loops read what they pass from locals, as the floor's loop does, not through the references a
    // lambda captures: a load per argument instead of two.
    const auto frame = [&] {
        IDirect3DDevice9* const target = device;
        ID3DXConstantTable* const table = constants;
        const D3DXHANDLE handles[3] = {localToWorld, worldToView, viewToScreen};
        const D3DXMATRIX* const world = worlds.data();
        const D3DXMATRIX* const camera = &identity;
        const float* const values = registers.data();
        const unsigned draws = arguments.draws;
        target->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        target->BeginScene();
        // A loop for each path, as the floor's, without a test in it.
        if (arguments.table) {
            for (unsigned i = 0; i < draws; ++i) {
                table->SetMatrixTranspose(target, handles[0], &world[i]);
                table->SetMatrixTranspose(target, handles[1], camera);
                table->SetMatrixTranspose(target, handles[2], camera);
                target->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
            }
        } else {
            for (unsigned i = 0; i < draws; ++i) {
                target->SetVertexShaderConstantF(0, &values[48 * static_cast<std::size_t>(i)], 12);
                target->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
            }
        }
        target->EndScene();
        target->Present(nullptr, nullptr, nullptr, nullptr);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    };

    for (unsigned i = 0; i < arguments.frames / 10 + 1; ++i) {
        frame();
    }
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (unsigned i = 0; i < arguments.frames; ++i) {
        frame();
    }
    QueryPerformanceCounter(&end);
    const double seconds =
        static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);

    std::FILE* output = std::fopen(arguments.output.c_str(), "w");
    if (output == nullptr) {
        return Fail("OUTPUT could not be written");
    }
    std::fprintf(output, "draws %u path %s frames %u seconds %.6f\n", arguments.draws,
                 arguments.table ? "table" : "registers", arguments.frames, seconds);
    std::fclose(output);

    indexBuffer->Release();
    vertices->Release();
    declaration->Release();
    constants->Release();
    pixelShader->Release();
    vertexShader->Release();
    device->Release();
    direct3D->Release();
    DestroyWindow(window);
    return 0;
}
