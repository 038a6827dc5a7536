// A model file imported as a description names it: a mesh the file format holds, or a reason. The first
// byte picks the format by the file's extension, so each of assimp's text and binary readers the tool is
// most often given (OBJ, PLY, STL, OFF, glTF) is reached; the rest is the file. The import runs as the tool
// runs it, in a child process with its limits (ContainedImport.h), so a fault of assimp's (the glTF of
// fuzz/upstream/) is a refusal here, not a crash of the target.
#include "FuzzSupport.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/MeshBuilder.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    // The order stays as the kept inputs were found with.
    static constexpr std::array<const char*, 5> kNames = {"model.obj", "model.ply", "model.stl", "model.off",
                                                          "model.gltf"};
    if (size == 0) {
        return 0;
    }
    const char* name = kNames[data[0] % kNames.size()];
    fuzz::WriteScratch(name, fuzz::Bytes(data + 1, size - 1));
    const auto built =
        asset::BuildMesh(std::string("model ") + name + " fit 2", fuzz::ScratchFolder().string());
    if (!built) {
        return 0;
    }
    VORASK_FUZZ_CHECK(!built->indices.empty(), "an imported mesh has triangles");
    const auto bytes = mesh::WriteMeshFile(*built);
    VORASK_FUZZ_CHECK(bytes.Ok(), bytes ? "" : bytes.Error().Text());
    return 0;
}
