// The program's own loaders of meshes, effects and shader files, through the recording fake device: any
// file is loaded or refused quietly, nothing is read past it, no Direct3D object outlives its owner and no
// call goes through a released one.
//   byte 0 even: the rest is a mesh file;
//   byte 0 odd:  the rest is [effect length, 2 bytes][effect file][vertex-shader length, 2 bytes]
//                [vertex shader "v.bin"][fragment shader "p.bin"], all beside each other in one folder.
#include "FuzzSupport.h"
#include "formats/LittleEndian.h"
#include "graphics/Device.h"
#include "graphics/ShaderCollection.h"
#include "graphics/TriangleMesh.h"
#include "platform/fake/FakePlatform.h"
#include "scene/GameObject.h"

namespace {

using namespace vorask;

// The next part of the input: a 16-bit length, then that many bytes (as many as there are).
std::span<const std::uint8_t> Part(std::span<const std::uint8_t>& rest) {
    if (rest.size() < 2) {
        const auto all = rest;
        rest = {};
        return all;
    }
    const std::size_t length = std::min<std::size_t>(Load16(rest.data()), rest.size() - 2);
    const auto part = rest.subspan(2, length);
    rest = rest.subspan(2 + length);
    return part;
}

HWND Window() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "fuzz";
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, "fuzz", "fuzz", 0, 0, 0, 816, 639, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    fake::Reset();
    VORASK_FUZZ_CHECK(Graphics::Initialize(Window()), "the fake device was not created");
    auto rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const std::string path = fuzz::WriteScratch("m.mesh.binary", rest);
        auto mesh = Graphics::LoadMesh(path.c_str());
        if (mesh) {
            mesh->Draw();
        }
    } else {
        const auto effectFile = Part(rest);
        const auto vertexShader = Part(rest);
        fuzz::WriteScratch("v.bin", vertexShader);
        fuzz::WriteScratch("p.bin", rest);
        const std::string path = fuzz::WriteScratch("e.effect.binary", effectFile);
        auto owner = std::make_shared<GameObject>(Vector3{0, 0, 0}, "fuzz");
        auto effect = Graphics::LoadEffect(owner, path.c_str());
        if (effect) {
            effect->Bind();
        }
    }
    Graphics::ShutDown();
    VORASK_FUZZ_CHECK(fake::LiveObjects().empty(), fake::LiveObjects().front().label + " outlived its owner");
    VORASK_FUZZ_CHECK(fake::Violations().empty(), fake::Violations().front());
    return 0;
}
