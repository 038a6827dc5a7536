/*
 * Reorders a mesh's triangles and vertices for faster drawing and works out the figures that
 * describe it. The triangle pass has to run first, because the vertex pass numbers vertices by
 * their first use in the final index order. Both functions rely on indices that lie below the
 * vertex count.
 */
#include "tools/asset/MeshOptimizer.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vorask::asset {

void OptimizeForDrawing(mesh::Mesh& mesh) {
    // Without indices no vertex counts as used, and the vertex pass would drop them all.
    if (mesh.indices.empty()) {
        return;
    }
    std::vector<std::uint32_t> ordered(mesh.indices.size());
    meshopt_optimizeVertexCache(ordered.data(), mesh.indices.data(), mesh.indices.size(),
                                mesh.vertices.size());
    std::vector<mesh::Vertex> fetched(mesh.vertices.size());
    // Rewrites ordered in place to the new numbering and returns how many vertices are in use; the
    // rest of fetched is cut off below.
    const std::size_t used =
        meshopt_optimizeVertexFetch(fetched.data(), ordered.data(), ordered.size(), mesh.vertices.data(),
                                    mesh.vertices.size(), sizeof(mesh::Vertex));
    fetched.resize(used);
    mesh.indices = std::move(ordered);
    mesh.vertices = std::move(fetched);
}

MeshMeasure Measure(const mesh::Mesh& mesh) {
    MeshMeasure measure;
    if (!mesh.indices.empty()) {
        const auto statistics = meshopt_analyzeVertexCache(mesh.indices.data(), mesh.indices.size(),
                                                           mesh.vertices.size(), kMeasuredCacheSize, 0, 0);
        measure.acmr = statistics.acmr;
        measure.atvr = statistics.atvr;
    }
    // The bounds start inside out, so the first vertex sets both.
    constexpr float kHuge = std::numeric_limits<float>::max();
    measure.low = {kHuge, kHuge, kHuge};
    measure.high = {-kHuge, -kHuge, -kHuge};
    for (const mesh::Vertex& v : mesh.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis) {
            measure.low[axis] = std::min(measure.low[axis], p[axis]);
            measure.high[axis] = std::max(measure.high[axis], p[axis]);
        }
    }
    if (mesh.vertices.empty()) {
        measure.low = measure.high = {0, 0, 0};
    }
    return measure;
}

} // namespace vorask::asset
