// Imports third-party models (OBJ, glTF 2.0, PLY, STL, FBX, Collada, 3DS and the other formats assimp
// reads) as one mesh in the program's format: triangulated, identical vertices joined, every node's
// transform applied, points and lines left out.
//
// Colours: the file's vertex colours, else its material's diffuse colour, else options.color (white when
// none is given). Where the material has a base-colour (diffuse) texture, embedded in the file or a file
// beside it, the texture is sampled at each vertex (bilinear, the material's wrap modes and UV channel)
// and multiplied by the material's colour and any vertex colour; options.textureDetail splits triangles
// until no edge spans more texels than it says, so that the texture's pattern survives in vertex colours.
// A texture that is missing or cannot be decoded is one warning in notes, and the material colour is used.
// With lighting on (the default), the colour is lit from the vertex normals, which are the file's or, when it
// has none, smooth ones made from the faces. Fitting scales the model uniformly so its largest extent is
// options.fit and centres its bounds on the origin; a model whose up axis is another (x, -x, -y, z, -z) is
// turned so that it points along +y.
//
// Contract: a model that is not a regular file, that assimp cannot read, that holds no triangle or whose
// mesh would exceed the program's largest asset (256 MiB) is refused with the reason (the caller names the
// file), before the mesh is allocated. Triangles keep the file's winding (counter-clockwise seen from
// outside, as the program's culling expects).
#pragma once

#include "formats/Result.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/Lighting.h"

#include <optional>
#include <string>
#include <vector>

namespace vorask::asset {

// The model's axis that points up, which the import turns to +y.
enum class UpAxis { kY, kMinusY, kZ, kMinusZ, kX, kMinusX };

struct ImportOptions {
    std::optional<Rgb> color;
    std::optional<float> fit; // the largest extent, above 0
    UpAxis up = UpAxis::kY;
    bool lit = true;
    bool textures = true;       // bake base-colour textures into the colours
    unsigned textureDetail = 0; // texels an edge may span at most; 0 leaves the triangles as they are
    Lighting lighting;
    // What reading one model may take (ContainedImport.h): memory in MiB, processor time in seconds (below
    // the 10 s in which the fuzzer takes an input for a hang).
    unsigned memoryMiB = 2048;
    unsigned seconds = 5;
};

// read, when given, gets every file the import opened (the model and what it refers to: materials, buffers,
// textures), so a build can rebuild the mesh when any of them changes; notes gets what the user should
// hear: lines beginning "warning: ", and the counts before and after the texture detail. This reads the model
// in the calling process: ImportModel (ContainedImport.h) runs it where no file can harm the tool.
Result<mesh::Mesh> ImportModelInProcess(const std::string& path, const ImportOptions& options,
                                        std::vector<std::string>* read = nullptr,
                                        std::vector<std::string>* notes = nullptr);

} // namespace vorask::asset
