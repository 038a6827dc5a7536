// The mesh binary file (.mesh.binary): V and I as little-endian uint32, then V vertices of 16 bytes (three
// floats x, y, z and a D3DCOLOR 0xAARRGGBB, so its bytes run blue, green, red, alpha), then I uint32
// indices, three per triangle. No header, no padding; bytes after the indices are ignored.
//
// Contract: ParseMeshFile is what the program's loader and the tools' inspect both read through. It never
// reads past the bytes it is given and refuses, with the byte offset of the fault, a file shorter than its
// counts, counts whose byte lengths do not fit Direct3D's 32-bit buffer lengths (V below 2^28, I below
// 2^30), and any index at or beyond V, which would make the device read outside the vertex buffer. A count
// of indices that is not a multiple of three is the format's own business: the file is read, and only the
// whole triangles are drawn. WriteMeshFile refuses what a loader would refuse, and more: it writes only
// whole triangles of finite vertices.
#pragma once

#include "formats/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorask::mesh {

inline constexpr std::size_t kCountsSize = 8;
inline constexpr std::size_t kVertexSize = 16;
inline constexpr std::size_t kIndexSize = 4;
inline constexpr std::uint64_t kMaxVertices = std::uint64_t{1} << 28; // exclusive
inline constexpr std::uint64_t kMaxIndices = std::uint64_t{1} << 30;  // exclusive

struct Vertex {
    float x, y, z;
    std::uint32_t color; // D3DCOLOR
    friend bool operator==(const Vertex&, const Vertex&) = default;
};
static_assert(sizeof(Vertex) == kVertexSize);

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

// A file's parts, pointing into its bytes.
struct MeshFileView {
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::span<const std::uint8_t> vertices; // vertexCount records of kVertexSize bytes
    std::span<const std::uint8_t> indices;  // indexCount little-endian words, at any alignment
    std::size_t trailingBytes = 0;

    std::uint32_t Index(std::size_t i) const;
    Vertex VertexAt(std::size_t i) const;
};

Result<MeshFileView> ParseMeshFile(std::span<const std::uint8_t> bytes);

// The whole mesh a file holds.
Result<Mesh> ReadMeshFile(std::span<const std::uint8_t> bytes);

// What the file format or a loader cannot take: counts beyond the limits, a partial triangle, an index at
// or beyond the vertices, a coordinate that is not finite.
Status CheckMesh(const Mesh& mesh);

Result<std::vector<std::uint8_t>> WriteMeshFile(const Mesh& mesh);

// A D3DCOLOR from channels in 0..1 (clamped), alpha 1 unless given.
std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha = 1.0f);

} // namespace vorask::mesh
