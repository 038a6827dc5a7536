// The mesh binary file: whatever the reader takes, the writer writes back byte for byte (up to the
// trailing bytes the reader ignores), and nothing is read past the input.
#include "FuzzSupport.h"
#include "formats/mesh/MeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto bytes = fuzz::Bytes(data, size);
    const auto view = mesh::ParseMeshFile(bytes);
    const auto mesh = mesh::ReadMeshFile(bytes);
    VORASK_FUZZ_CHECK(view.Ok() == mesh.Ok(), "the view and the whole read disagree");
    if (!mesh || !mesh::CheckMesh(*mesh)) {
        return 0;
    }
    const auto written = mesh::WriteMeshFile(*mesh);
    VORASK_FUZZ_CHECK(written.Ok(), written ? "" : written.Error().Text());
    VORASK_FUZZ_CHECK(written->size() == size - view->trailingBytes &&
                          std::equal(written->begin(), written->end(), bytes.begin()),
                      "the written file differs from the one read");
    return 0;
}
