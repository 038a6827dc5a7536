// The mesh binary file: V and I (uint32), then V vertices of 16 bytes (three floats and a D3DCOLOR,
// 0xAARRGGBB, so the bytes run blue, green, red, alpha), then I uint32 indices, three per triangle. All
// little-endian; no header. The tools write it and check it; the program's loader reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorask::asset {

struct MeshVertex {
    float x, y, z;
    std::uint32_t color; // D3DCOLOR
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// What is wrong with a mesh the file format or the loader cannot take, or empty when nothing is.
std::optional<std::string> CheckMesh(const Mesh& mesh);

// The file's bytes. The mesh must pass CheckMesh.
std::vector<std::uint8_t> WriteMeshFile(const Mesh& mesh);

struct MeshFileReport {
    std::optional<Mesh> mesh;          // when the file holds a whole mesh
    std::vector<std::string> problems; // everything wrong with it, plainly
    std::size_t trailingBytes = 0;
};

MeshFileReport ReadMeshFile(std::span<const std::uint8_t> bytes);

// A D3DCOLOR from channels in 0..1 (clamped), alpha 1 unless given.
std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha = 1.0f);

} // namespace vorask::asset
