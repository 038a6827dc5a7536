// A mesh description: it builds a mesh the file format holds, within the tool's size cap, or says why not.
#include "FuzzSupport.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/MeshBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto built = asset::BuildMesh(fuzz::Text(data, size), fuzz::ScratchFolder().string());
    if (!built) {
        return 0;
    }
    const auto bytes = mesh::WriteMeshFile(*built);
    VORASK_FUZZ_CHECK(bytes.Ok(), bytes ? "" : bytes.Error().Text());
    return 0;
}
