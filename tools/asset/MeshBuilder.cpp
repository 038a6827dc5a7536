/*
 * Builds a coloured triangle mesh from a mesh description, given as text or already parsed.
 * Spheres and floors are generated as grids of vertices whose triangles all pass through
 * AddTriangle, which settles their winding, so the builders need not care in which order they name
 * corners. Models come from ImportModel instead. Whatever the kind, BuildMesh finishes by ordering
 * the mesh for drawing.
 */
#include "tools/asset/MeshBuilder.h"

#include "tools/asset/ContainedImport.h"
#include "tools/asset/MeshOptimizer.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorask::asset {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Vec {
    float x, y, z;
};

Vec Sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Position(const mesh::Vertex& vertex) {
    return {vertex.x, vertex.y, vertex.z};
}

// Appends triangle (a, b, c) turned so that its corners run counter-clockwise seen from the side that
// outward points to; degenerate triangles are left out.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec& outward) {
    // The three vertices must already be in the mesh, since only indices are added here.
    const Vec pa = Position(mesh.vertices[a]);
    const Vec normal = Cross(Sub(Position(mesh.vertices[b]), pa), Sub(Position(mesh.vertices[c]), pa));
    const float facing = Dot(normal, outward);
    // The cross product is twice the triangle's area long, so its square falls below 1e-12 when
    // the area is under about 5e-7. A facing of exactly 0 means the triangle is edge-on to outward
    // and neither winding would be right.
    if (Dot(normal, normal) < 1e-12f || facing == 0.0f) {
        return;
    }
    if (facing < 0) {
        // Exchanging two corners reverses the winding without moving the triangle.
        std::swap(b, c);
    }
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

} // namespace

Mesh BuildSphere(float radius, int detail, const Rgb& color) {
    Mesh mesh;
    // With detail 3 there are 3 rings and 6 segments, hence 4 x 7 = 28 vertices. At radius 1, the
    // 36 candidate triangles lose 12 that collapse at the poles, which leaves 24.
    const int rings = std::max(detail, 3);
    const int segments = 2 * rings;
    for (int ring = 0; ring <= rings; ++ring) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        // Runs one past the last segment, repeating the first column at a full turn, so a quad can
        // use segment + 1 without wrapping round.
        for (int segment = 0; segment <= segments; ++segment) {
            const float phi = 2.0f * kPi * static_cast<float>(segment) / static_cast<float>(segments);
            const Vec normal{std::sin(theta) * std::cos(phi), std::cos(theta),
                             std::sin(theta) * std::sin(phi)};
            const Rgb lit = Lit(color, {normal.x, normal.y, normal.z});
            mesh.vertices.push_back({radius * normal.x, radius * normal.y, radius * normal.z,
                                     mesh::ColorFromFloats(lit.red, lit.green, lit.blue)});
        }
    }
    const auto at = [&](int ring, int segment) {
        // Rows are segments + 1 long: with 6 segments, at(1, 2) is 1 x 7 + 2 = 9.
        return static_cast<std::uint32_t>(ring * (segments + 1) + segment);
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const std::uint32_t a = at(ring, segment), b = at(ring + 1, segment);
            const std::uint32_t c = at(ring + 1, segment + 1), d = at(ring, segment + 1);
            // The sphere is centred on the origin, so a face's centre points outwards.
            const auto centre = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
                const Vec pp = Position(mesh.vertices[p]), pq = Position(mesh.vertices[q]),
                          pr = Position(mesh.vertices[r]);
                // The sum is three times the centre, which is enough because AddTriangle uses only
                // the direction's sign.
                return Vec{pp.x + pq.x + pr.x, pp.y + pq.y + pr.y, pp.z + pq.z + pr.z};
            };
            AddTriangle(mesh, a, b, c, centre(a, b, c));
            AddTriangle(mesh, a, c, d, centre(a, c, d));
        }
    }
    return mesh;
}

// The floor is centred on the origin at height 0, and its colours are stored as given, without
// passing through Lit.
Mesh BuildFloor(float size, int tiles, const Rgb& color, const Rgb& secondColor) {
    Mesh mesh;
    tiles = std::max(tiles, 1);
    // Size 10 with 4 tiles gives a step of 2.5 and a start of -5, so the last column runs from 2.5
    // to 5.
    const float step = size / static_cast<float>(tiles);
    const float start = -size * 0.5f;
    const Vec up{0, 1, 0};
    for (int row = 0; row < tiles; ++row) {
        for (int column = 0; column < tiles; ++column) {
            // Each tile has corners of its own, so neighbouring tiles keep their own colours.
            const Rgb& tint = (row + column) % 2 == 0 ? color : secondColor;
            const std::uint32_t packed = mesh::ColorFromFloats(tint.red, tint.green, tint.blue);
            const float x0 = start + step * static_cast<float>(column), x1 = x0 + step;
            const float z0 = start + step * static_cast<float>(row), z1 = z0 + step;
            // Taken before the four corners are added, so it is the index of the tile's first one:
            // 0, 4, 8 and so on.
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back({x0, 0, z0, packed});
            mesh.vertices.push_back({x1, 0, z0, packed});
            mesh.vertices.push_back({x1, 0, z1, packed});
            mesh.vertices.push_back({x0, 0, z1, packed});
            // Named in this order the corners run clockwise from above, so AddTriangle swaps the
            // last two and stores base, base + 2, base + 1.
            AddTriangle(mesh, base, base + 1, base + 2, up);
            AddTriangle(mesh, base, base + 2, base + 3, up);
        }
    }
    return mesh;
}

Result<Mesh> BuildMesh(const MeshDescription& description, const std::string& baseDirectory,
                       std::vector<std::string>* read, std::vector<std::string>* notes) {
    Mesh built;
    switch (description.kind) {
    case MeshDescription::Kind::kSphere:
        built = BuildSphere(description.radius, description.detail, description.color);
        break;
    case MeshDescription::Kind::kFloor:
        // Without a second colour both tints are the same, and the checkerboard becomes a plain
        // floor.
        built = BuildFloor(description.size, description.tiles, description.color,
                           description.secondColor.value_or(description.color));
        break;
    case MeshDescription::Kind::kModel: {
        const std::string& name = description.model;
        // An absolute model name replaces the base directory when the two are joined.
        const std::string path = (std::filesystem::path(baseDirectory) / name).string();
        auto imported = ImportModel(path, description.import, read, notes);
        if (!imported) {
            // Carries the place of the model's name in the description, so the message can point
            // there.
            return Failure("cannot import " + path + ": " + imported.Error().message, description.modelWhere);
        }
        built = std::move(*imported);
        break;
    }
    }
    OptimizeForDrawing(built);
    return built;
}

// A parse error is passed on with its own position, and nothing is built.
Result<Mesh> BuildMesh(std::string_view description, const std::string& baseDirectory,
                       std::vector<std::string>* read, std::vector<std::string>* notes) {
    const auto parsed = ParseMeshDescription(description);
    if (!parsed) {
        return parsed.Error();
    }
    return BuildMesh(*parsed, baseDirectory, read, notes);
}

} // namespace vorask::asset
