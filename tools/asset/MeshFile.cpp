/*
 * Checks a mesh, turns it into the bytes of the binary mesh file and back, and packs colours for
 * its vertices. Writing and reading go through matching helpers that fix the byte order and keep
 * the exact bits of each float. CheckMesh holds the rules: a mesh has to pass it before
 * WriteMeshFile is called, and ReadMeshFile runs it on what it has read, once the counts are known
 * to fit the file.
 */
#include "tools/asset/MeshFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorask::asset {

namespace {

constexpr std::uint64_t kMaxVertices = std::uint64_t{1} << 28; // 16 x V must fit in 32 bits
constexpr std::uint64_t kMaxIndices = std::uint64_t{1} << 30;  // 4 x I must fit in 32 bits

// Lowest byte first, whatever the machine's own order: 0x11223344 is appended as 44 33 22 11.
void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The caller makes sure that at + 3 lies within bytes. Each byte is widened before its shift,
// since 128 or more shifted by 24 would not fit a signed int.
std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Copies the bit pattern, so 1.0 gives 0x3F800000; a cast would convert the value and give 1.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(std::uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

// Returns at the first problem, so the text names only one. A mesh without vertices and indices
// passes.
std::optional<std::string> CheckMesh(const Mesh& mesh) {
    if (mesh.vertices.size() >= kMaxVertices) {
        return std::to_string(mesh.vertices.size()) + " vertices: the format holds fewer than 2^28";
    }
    if (mesh.indices.size() >= kMaxIndices) {
        return std::to_string(mesh.indices.size()) + " indices: the format holds fewer than 2^30";
    }
    if (mesh.indices.size() % 3 != 0) {
        return std::to_string(mesh.indices.size()) + " indices: not a whole number of triangles";
    }
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        if (mesh.indices[i] >= mesh.vertices.size()) {
            return "index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) + ", beyond the " +
                   std::to_string(mesh.vertices.size()) + " vertices";
        }
    }
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return "vertex " + std::to_string(i) + " has a coordinate that is not a finite number";
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> WriteMeshFile(const Mesh& mesh) {
    std::vector<std::uint8_t> bytes;
    // One triangle with three vertices takes 8 + 48 + 12 = 68 bytes.
    bytes.reserve(8 + 16 * mesh.vertices.size() + 4 * mesh.indices.size());
    Put32(bytes, static_cast<std::uint32_t>(mesh.vertices.size()));
    Put32(bytes, static_cast<std::uint32_t>(mesh.indices.size()));
    for (const MeshVertex& vertex : mesh.vertices) {
        Put32(bytes, FloatBits(vertex.x));
        Put32(bytes, FloatBits(vertex.y));
        Put32(bytes, FloatBits(vertex.z));
        Put32(bytes, vertex.color);
    }
    for (std::uint32_t index : mesh.indices) {
        Put32(bytes, index);
    }
    return bytes;
}

MeshFileReport ReadMeshFile(std::span<const std::uint8_t> bytes) {
    MeshFileReport report;
    if (bytes.size() < 8) {
        report.problems.push_back("the file has " + std::to_string(bytes.size()) +
                                  " bytes, fewer than the 8 of its two counts");
        return report;
    }
    const std::uint64_t vertexCount = Get32(bytes, 0);
    const std::uint64_t indexCount = Get32(bytes, 4);
    // In 64 bits this cannot overflow even with both counts at 2^32 - 1, so the size test below is
    // sound for any counts and keeps the later reads within bytes.
    const std::uint64_t needed = 8 + 16 * vertexCount + 4 * indexCount;
    if (bytes.size() < needed) {
        report.problems.push_back("the counts say " + std::to_string(vertexCount) + " vertices and " +
                                  std::to_string(indexCount) + " indices, " + std::to_string(needed) +
                                  " bytes, but the file has " + std::to_string(bytes.size()));
        return report;
    }
    Mesh mesh;
    for (std::uint64_t i = 0; i < vertexCount; ++i) {
        const std::size_t at = 8 + 16 * i;
        mesh.vertices.push_back({BitsFloat(Get32(bytes, at)), BitsFloat(Get32(bytes, at + 4)),
                                 BitsFloat(Get32(bytes, at + 8)), Get32(bytes, at + 12)});
    }
    for (std::uint64_t i = 0; i < indexCount; ++i) {
        mesh.indices.push_back(Get32(bytes, 8 + 16 * vertexCount + 4 * i));
    }
    report.trailingBytes = bytes.size() - needed;
    if (auto problem = CheckMesh(mesh)) {
        report.problems.push_back(*problem);
    }
    // The mesh is handed over even when CheckMesh found a problem, so a caller has to look at
    // problems as well.
    report.mesh = std::move(mesh);
    return report;
}

std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha) {
    // Rounds to nearest: 0.5 gives 127.5 and so 128. Red 1, green 0.5 and blue 0 with alpha 1 pack
    // to 0xFFFF8000.
    const auto channel = [](float value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

} // namespace vorask::asset
