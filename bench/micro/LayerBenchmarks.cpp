// In-process micro-benchmarks of our layer (Google Benchmark): what start-up spends per shader (decoding,
// the constant table, translation to GLSL) and what a draw costs through the Direct3D 9 layer on each
// constant path. The draws need a display (DISPLAY) and are skipped without one.
//   vorask_layer_benchmarks DATA [Google Benchmark options]
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "graphics/TransformConstants.h"
#include "platform/Direct3D9.h"
#include "platform/Win32.h"
#include "platform/gl/glsl/GlslTranslator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vorask;

// Set once by main before the benchmarks run. The BENCHMARK_CAPTURE lines register earlier, during
// static initialisation, but they store only file names, and the path is put together when a
// benchmark calls Words.
std::string s_data;

// Reads a whole file as 32-bit words in the host's byte order. The division drops trailing bytes
// that don't fill a word (10 bytes give 2 words), and a file that can't be opened gives an empty
// vector.
std::vector<shader::Token> Words(const std::string& name) {
    std::ifstream file(s_data + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<shader::Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// The file is read before the loop, so disk time stays out of the measurement. DoNotOptimize keeps
// the compiler from dropping a result that nothing else uses.
void Decode(benchmark::State& state, const char* name) {
    const auto words = Words(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(shader::Decode(words));
    }
}

// Decodes once outside the loop, so only the search for the table is timed. The dereference
// requires a file that decodes.
void ReadTable(benchmark::State& state, const char* name) {
    const auto words = Words(name);
    const auto decoded = shader::Decode(words);
    for (auto _ : state) {
        benchmark::DoNotOptimize(shader::FindConstantTable(*decoded));
    }
}

// Starts from the raw words on each iteration, not from the result of shader::Decode.
void Translate(benchmark::State& state, const char* name) {
    const auto words = Words(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gl::glsl::TranslateToGlsl(words));
    }
}

BENCHMARK_CAPTURE(Decode, vertex, "default.vs.binary");
BENCHMARK_CAPTURE(ReadTable, vertex, "default.vs.binary");
BENCHMARK_CAPTURE(Translate, vertex, "default.vs.binary");
BENCHMARK_CAPTURE(Translate, pixel, "default.ps.binary");

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// One quad drawn state.range(0) times a frame, each with a local-to-world matrix of its own, through the
// constant table (table) or SetVertexShaderConstantF (registers); one frame per iteration.
void Draws(benchmark::State& state, bool table) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    static HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x400000);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "vorask_layer_benchmarks";
    // Google Benchmark may enter Draws several times in one process. By Win32's rules a second
    // registration of the same name fails and the first stays, which still serves CreateWindowExA.
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "benchmark", WS_CAPTION, 0, 0, 320, 240,
                                  nullptr, nullptr, instance, nullptr);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    // The back buffer size stays zero, which in windowed Direct3D 9 means the size of the window's
    // client area.
    D3DPRESENT_PARAMETERS presentation{};
    presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.hDeviceWindow = window;
    presentation.Windowed = TRUE;
    presentation.EnableAutoDepthStencil = TRUE;
    presentation.AutoDepthStencilFormat = D3DFMT_D16;
    // Present then doesn't wait for the display's refresh, which would otherwise put a floor under
    // the frame time.
    presentation.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    if (direct3D == nullptr ||
        FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device))) {
        state.SkipWithError("no device");
        return;
    }
    const auto vertexCode = Words("default.vs.binary");
    const auto pixelCode = Words("default.ps.binary");
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ID3DXConstantTable* constants = nullptr;
    device->CreateVertexShader(vertexCode.data(), &vertexShader);
    device->CreatePixelShader(pixelCode.data(), &pixelShader);
    D3DXGetShaderConstantTable(vertexCode.data(), &constants);
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    device->CreateVertexDeclaration(elements, &declaration);
    // Four vertices of 16 bytes make 64, and six 16-bit indices make the 12 below.
    device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices, nullptr);
    device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr);
    void* locked = nullptr;
    // The fourth float of each vertex fills the D3DCOLOR slot at offset 12: 0.0f has all bits
    // clear, so it reads as colour 0.
    const float quad[16] = {-0.01f, -0.01f, 0.5f, 0, -0.01f, 0.01f,  0.5f, 0,
                            0.01f,  0.01f,  0.5f, 0, 0.01f,  -0.01f, 0.5f, 0};
    vertices->Lock(0, 0, &locked, 0);
    std::memcpy(locked, quad, sizeof quad);
    vertices->Unlock();
    const WORD order[6] = {0, 1, 2, 0, 2, 3};
    indices->Lock(0, 0, &locked, 0);
    std::memcpy(locked, order, sizeof order);
    indices->Unlock();
    // All of this state is bound once, before timing, so a draw in the loop pays only for its
    // constants and the draw call.
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, 16);
    device->SetIndices(indices);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    // Looked up by name once here, so the table path is timed without the name search.
    const D3DXHANDLE handles[3] = {
        constants->GetConstantByName(nullptr, vorask::Graphics::kLocalToWorldConstant),
        constants->GetConstantByName(nullptr, vorask::Graphics::kWorldToViewConstant),
        constants->GetConstantByName(nullptr, vorask::Graphics::kViewToScreenConstant)};
    // identity is copied while matrix is still the identity; the loop later changes matrix.m[0][3]
    // alone.
    D3DXMATRIX matrix{};
    matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[3][3] = 1.0f;
    D3DXMATRIX identity = matrix;
    // The same three matrices in registers, one row per register as SetMatrixTranspose writes them: the
    // identity, with the local-to-world translation in register 0's last lane.
    float registers[48] = {};
    for (int m = 0; m < 3; ++m) {
        for (int r = 0; r < 4; ++r) {
            // A step of 5 floats moves one register down and one lane right, along the diagonal: m
            // = 1, r = 2 gives index 26, which is register 6, lane 2.
            registers[16 * m + 5 * r] = 1.0f;
        }
    }
    const auto draws = static_cast<int>(state.range(0));
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        // The offset differs from one draw to the next and repeats every 100 draws: i = 0 gives
        // -0.9, i = 50 gives 0 and i = 99 gives 0.882.
        for (int i = 0; i < draws; ++i) {
            // A translation, in column 3 as the program's matrices hold it (register 0, lane 3).
            matrix.m[0][3] = -0.9f + 1.8f * static_cast<float>(i % 100) / 100.0f;
            // Both paths set the same three matrices per draw, the table with three calls and the
            // registers with one call for all twelve. The register path uses no names, so it
            // relies on the shader holding its matrices in registers 0 to 11 in this order.
            if (table) {
                constants->SetMatrixTranspose(device, handles[0], &matrix);
                constants->SetMatrixTranspose(device, handles[1], &identity);
                constants->SetMatrixTranspose(device, handles[2], &identity);
            } else {
                registers[3] = matrix.m[0][3];
                device->SetVertexShaderConstantF(0, registers, 12);
            }
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Counts draws, not frames, so the reported rate is draws per second: 50 iterations of 1000
    // draws are 50,000 items.
    state.SetItemsProcessed(state.iterations() * draws);
    // The device's resources go first, then the device, then the interface that created it. The
    // window goes last, since the device presents into it.
    for (IUnknown* object : std::initializer_list<IUnknown*>{indices, vertices, declaration, constants,
                                                             pixelShader, vertexShader, device, direct3D}) {
        object->Release();
    }
    DestroyWindow(window);
}

BENCHMARK_CAPTURE(Draws, table, true)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draws, registers, false)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int count, char** arguments) {
    if (count < 2) {
        std::fprintf(stderr, "usage: vorask_layer_benchmarks DATA [Google Benchmark options]\n");
        return 1;
    }
    // The order matters: DATA is copied before its slot is overwritten with the program name.
    // Stepping past the old first slot then leaves the usual layout for Google Benchmark, so
    // "program DATA --benchmark_filter=Decode" becomes "program --benchmark_filter=Decode" with a
    // count of 2.
    s_data = arguments[1];
    arguments[1] = arguments[0];
    --count;
    ++arguments;
    benchmark::Initialize(&count, arguments);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
