// A model file imported as a description names it: a mesh the file format holds, or a reason.
#include "FuzzSupport.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/MeshBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    fuzz::WriteScratch("model.obj", fuzz::Bytes(data, size));
    const auto built = asset::BuildMesh("obj model.obj", fuzz::ScratchFolder().string());
    if (!built) {
        return 0;
    }
    const auto bytes = mesh::WriteMeshFile(*built);
    VORASK_FUZZ_CHECK(bytes.Ok(), bytes ? "" : bytes.Error().Text());
    return 0;
}
