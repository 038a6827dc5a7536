// TriangleMesh: the geometry of one renderable, held on the device in a vertex buffer (16-byte vertices:
// a float3 position and a D3DCOLOR) and a 32-bit index buffer, with every triangle (a, b, c) of the file
// stored as (a, c, b).
//
// Contract: s_device is the mesh module's non-owning copy of the device, set by Graphics::Initialize and
// cleared by Graphics::ShutDown; every Direct3D call of a mesh goes through it, and a mesh destroyed after
// ShutDown releases its objects without calling the device. LoadMesh yields an empty reference when the
// file cannot be opened or does not hold a whole, valid mesh: counts within the format's limits, every
// index below the vertex count. A Direct3D failure while the buffers are built leaves a mesh with what was
// created so far.
#pragma once

#include "platform/Direct3D9.h"

#include <cstdint>
#include <memory>

namespace vorask::Graphics {

class TriangleMesh {
public:
    static inline IDirect3DDevice9* s_device = nullptr;

    TriangleMesh(std::uint32_t primitiveCount, std::uint32_t vertexCount);
    ~TriangleMesh();
    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;

    // vertices: vertexCount records of 16 bytes; indices: indexCount little-endian words (any alignment).
    bool InitializeVertexBuffer(const std::uint8_t* vertices, std::uint32_t vertexCount);
    bool InitializeIndexBuffer(const std::uint8_t* indices, std::uint32_t indexCount);

    // Three device calls: stream 0, the indices, one indexed triangle-list draw.
    void Draw();

    std::uint32_t PrimitiveCount() const { return primitiveCount_; }
    std::uint32_t VertexCount() const { return vertexCount_; }

private:
    DWORD BufferUsage();

    std::uint32_t primitiveCount_;
    std::uint32_t vertexCount_;
    IDirect3DVertexDeclaration9* vertexDeclaration_ = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
};

std::shared_ptr<TriangleMesh> LoadMesh(const char* path);

} // namespace vorask::Graphics
