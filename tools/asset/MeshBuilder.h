// Builds the meshes descriptions ask for: procedural spheres with the default light baked into their
// vertex colours, floors (one colour or a checkerboard) and imported models, each ordered for drawing
// (tools/asset/MeshOptimizer.h). Every triangle is listed counter-clockwise as seen from outside (from
// above for a floor), which is what the program's winding rule and face culling expect.
#pragma once

#include "formats/Result.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/Lighting.h"
#include "tools/asset/MeshDescription.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorask::asset {

using mesh::Mesh;

Mesh BuildSphere(float radius, int detail, const Rgb& color);
Mesh BuildFloor(float size, int tiles, const Rgb& color, const Rgb& secondColor);

// Builds from a description; relative model paths are resolved against baseDirectory. An import failure
// is reported at the model's name in the description. read, when given, gets the files an import opened;
// notes what it has to tell (ModelImporter.h).
Result<Mesh> BuildMesh(const MeshDescription& description, const std::string& baseDirectory,
                       std::vector<std::string>* read = nullptr, std::vector<std::string>* notes = nullptr);
Result<Mesh> BuildMesh(std::string_view description, const std::string& baseDirectory,
                       std::vector<std::string>* read = nullptr, std::vector<std::string>* notes = nullptr);

} // namespace vorask::asset
