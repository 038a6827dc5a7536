// Orders a mesh for drawing and measures it, with meshoptimizer: triangles reordered for the
// post-transform vertex cache, then vertices renumbered in the order the triangles first use them (vertex
// fetch locality), unused ones dropped. Every triangle keeps its corners and their winding, so the picture
// of an opaque, depth-tested or culled mesh is unchanged; only the order triangles are drawn in changes.
#pragma once

#include "formats/mesh/MeshFile.h"

#include <array>

namespace vorask::asset {

// The post-transform cache the figures are measured for: 16 entries, FIFO, as gltfpack -v reports them.
inline constexpr unsigned kMeasuredCacheSize = 16;

struct MeshMeasure {
    float acmr = 0; // vertices transformed per triangle (average cache miss ratio); 0.5 is ideal, 3 is worst
    float atvr = 0; // vertices transformed per vertex; 1 is ideal
    std::array<float, 3> low{}, high{}; // the bounds
};

void OptimizeForDrawing(mesh::Mesh& mesh);

// Of a mesh whose indices are all below its vertex count.
MeshMeasure Measure(const mesh::Mesh& mesh);

} // namespace vorask::asset
