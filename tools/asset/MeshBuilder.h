// Builds meshes from readable descriptions: procedural spheres with a fixed light baked into their vertex
// colours, floors (one colour or a checkerboard) and Wavefront OBJ files. Every triangle is listed
// counter-clockwise as seen from outside (from above for a floor), which is what the program's winding
// rule and face culling expect.
//
// A description is one line of words (after "#" comments), for example
//   sphere radius 1 detail 24 color 0.2 0.35 1.0
//   floor size 160 tiles 40 color 0.32 0.32 0.36 0.24 0.24 0.27
//   obj model.obj color 1 1 1
#pragma once

#include "formats/Result.h"
#include "formats/mesh/MeshFile.h"

#include <string>
#include <string_view>

namespace vorask::asset {

using mesh::Mesh;

struct Rgb {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
};

// The light every sphere is lit by: from the viewer's upper left, towards -z.
Rgb LitColor(const Rgb& base, float normalX, float normalY, float normalZ);

Mesh BuildSphere(float radius, int detail, const Rgb& color);
Mesh BuildFloor(float size, int tiles, const Rgb& color, const Rgb& secondColor);

// Builds from a description; relative OBJ paths are resolved against baseDirectory.
Result<Mesh> BuildMesh(std::string_view description, const std::string& baseDirectory);

} // namespace vorask::asset
