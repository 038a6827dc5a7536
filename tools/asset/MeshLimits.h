// How large a mesh the tool writes and a model file it reads may be. A mesh file is never larger than the
// largest asset the program loads (formats/AssetLimits.h), so a description or model that would make one
// is refused before its vertices are allocated, not after the program has failed to load it.
#pragma once

#include "formats/AssetLimits.h"
#include "formats/Result.h"
#include "formats/mesh/MeshFile.h"

#include <cstdint>
#include <string>

namespace vorask::asset {

inline constexpr std::uint64_t kMaxMeshBytes = kMaxAssetFileBytes;
inline constexpr std::uint64_t kMaxModelFileBytes = std::uint64_t{512} << 20;

inline Status CheckMeshSize(std::uint64_t vertices, std::uint64_t indices) {
    const std::uint64_t bytes = mesh::kCountsSize + vertices * mesh::kVertexSize + indices * mesh::kIndexSize;
    if (bytes > kMaxMeshBytes) {
        return Failure("the mesh would take " + std::to_string(bytes >> 20) + " MiB (" +
                       std::to_string(vertices) + " vertices, " + std::to_string(indices / 3) +
                       " triangles); the program loads at most " + std::to_string(kMaxMeshBytes >> 20) +
                       " MiB");
    }
    return {};
}

} // namespace vorask::asset
