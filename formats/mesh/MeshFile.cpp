/*
 * Converts meshes between their binary file and memory. Parsing checks the counts, the length and
 * then each index before it hands out a view that borrows the caller's bytes; reading copies that
 * view into a mesh that owns its data. Writing goes through the mesh check first, which is
 * stricter than parsing, so a mesh that was read successfully may still be refused when written
 * back.
 */
#include "formats/mesh/MeshFile.h"

#include "formats/BitCast.h"
#include "formats/LittleEndian.h"

#include <algorithm>
#include <cmath>

namespace vorask::mesh {

std::uint32_t MeshFileView::Index(std::size_t i) const {
    // There is no range check here: i must be below indexCount, as it must be below vertexCount in
    // VertexAt.
    return Load32(indices.data() + kIndexSize * i);
}

Vertex MeshFileView::VertexAt(std::size_t i) const {
    const std::uint8_t* at = vertices.data() + kVertexSize * i;
    return {BitCast<float>(Load32(at)), BitCast<float>(Load32(at + 4)), BitCast<float>(Load32(at + 8)),
            Load32(at + 12)};
}

Result<MeshFileView> ParseMeshFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kCountsSize) {
        return Failure("the file has " + std::to_string(bytes.size()) +
                           " bytes, fewer than the 8 of its two counts",
                       Location::AtByte(0));
    }
    // The counts are widened to 64 bits because the needed length can pass 2^32: counts just under
    // both limits add up to almost 2^33 bytes.
    const std::uint64_t vertexCount = Load32(bytes.data());
    const std::uint64_t indexCount = Load32(bytes.data() + 4);
    if (vertexCount >= kMaxVertices) {
        return Failure(std::to_string(vertexCount) + " vertices: the format holds fewer than 2^28",
                       Location::AtByte(0));
    }
    if (indexCount >= kMaxIndices) {
        return Failure(std::to_string(indexCount) + " indices: the format holds fewer than 2^30",
                       Location::AtByte(4));
    }
    // For 3 vertices and 3 indices this is 8 + 48 + 12 = 68 bytes.
    const std::uint64_t needed = kCountsSize + kVertexSize * vertexCount + kIndexSize * indexCount;
    if (bytes.size() < needed) {
        return Failure("the counts say " + std::to_string(vertexCount) + " vertices and " +
                           std::to_string(indexCount) + " indices, " + std::to_string(needed) +
                           " bytes, but the file has " + std::to_string(bytes.size()),
                       Location::AtByte(bytes.size()));
    }
    MeshFileView view;
    view.vertexCount = static_cast<std::uint32_t>(vertexCount);
    view.indexCount = static_cast<std::uint32_t>(indexCount);
    // Both spans fit because the length was checked above; taking them earlier could reach past
    // the bytes.
    view.vertices = bytes.subspan(kCountsSize, kVertexSize * vertexCount);
    view.indices = bytes.subspan(kCountsSize + kVertexSize * vertexCount, kIndexSize * indexCount);
    view.trailingBytes = bytes.size() - needed;
    // Runs once the view is filled, since Index reads through it. With 3 vertices the valid
    // indices are 0 to 2, and with no vertices any index is refused. A bad index 1 in a file of 3
    // vertices is reported at byte 8 + 48 + 4 = 60.
    for (std::size_t i = 0; i < indexCount; ++i) {
        if (view.Index(i) >= vertexCount) {
            return Failure("index " + std::to_string(i) + " is " + std::to_string(view.Index(i)) +
                               ", beyond the " + std::to_string(vertexCount) + " vertices",
                           Location::AtByte(kCountsSize + kVertexSize * vertexCount + kIndexSize * i));
        }
    }
    return view;
}

// The copies need no checks of their own, because ParseMeshFile has already bounded both counts
// and every index. A partial triangle or a coordinate that is not finite is copied as it stands.
Result<Mesh> ReadMeshFile(std::span<const std::uint8_t> bytes) {
    auto view = ParseMeshFile(bytes);
    if (!view) {
        return view.Error();
    }
    Mesh mesh;
    mesh.vertices.reserve(view->vertexCount);
    for (std::size_t i = 0; i < view->vertexCount; ++i) {
        mesh.vertices.push_back(view->VertexAt(i));
    }
    mesh.indices.reserve(view->indexCount);
    for (std::size_t i = 0; i < view->indexCount; ++i) {
        mesh.indices.push_back(view->Index(i));
    }
    return mesh;
}

// An empty mesh passes: 0 is a multiple of 3 and both loops have nothing to visit. WriteMeshFile
// then produces just the two zero counts.
Status CheckMesh(const Mesh& mesh) {
    if (mesh.vertices.size() >= kMaxVertices) {
        return Failure(std::to_string(mesh.vertices.size()) + " vertices: the format holds fewer than 2^28");
    }
    if (mesh.indices.size() >= kMaxIndices) {
        return Failure(std::to_string(mesh.indices.size()) + " indices: the format holds fewer than 2^30");
    }
    if (mesh.indices.size() % 3 != 0) {
        return Failure(std::to_string(mesh.indices.size()) + " indices: not a whole number of triangles");
    }
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        if (mesh.indices[i] >= mesh.vertices.size()) {
            return Failure("index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) +
                           ", beyond the " + std::to_string(mesh.vertices.size()) + " vertices");
        }
    }
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return Failure("vertex " + std::to_string(i) + " has a coordinate that is not a finite number");
        }
    }
    return {};
}

Result<std::vector<std::uint8_t>> WriteMeshFile(const Mesh& mesh) {
    // Must come before the counts are narrowed to 32 bits below; the limits it enforces make those
    // casts lossless.
    if (Status checked = CheckMesh(mesh); !checked) {
        return checked.Error();
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kCountsSize + kVertexSize * mesh.vertices.size() + kIndexSize * mesh.indices.size());
    Append32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    Append32(bytes, static_cast<std::uint32_t>(mesh.indices.size()));
    for (const Vertex& vertex : mesh.vertices) {
        // The bit pattern is written rather than a converted number, so VertexAt gets back exactly
        // the same float. The field order here must match the offsets 0, 4, 8 and 12 read there.
        Append32(bytes, BitCast<std::uint32_t>(vertex.x));
        Append32(bytes, BitCast<std::uint32_t>(vertex.y));
        Append32(bytes, BitCast<std::uint32_t>(vertex.z));
        Append32(bytes, vertex.color);
    }
    for (std::uint32_t index : mesh.indices) {
        Append32(bytes, index);
    }
    return bytes;
}

std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha) {
    const auto channel = [](float value) {
        // A NaN counts as 0; clamping alone would pass it on to the conversion.
        return static_cast<std::uint32_t>(
            std::lround((value > 0.0f ? std::min(value, 1.0f) : 0.0f) * 255.0f));
    };
    // Each channel is at most 255 after clamping, so the shifted parts cannot overlap. Red 1,
    // green 0.5, blue 0 and alpha 1 give 0xFFFF8000, as lround takes 127.5 up to 128.
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

} // namespace vorask::mesh
