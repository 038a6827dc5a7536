#include "graphics/TriangleMesh.h"

#include "formats/LittleEndian.h"
#include "formats/mesh/MeshFile.h"
#include "graphics/AssetFile.h"
#include "graphics/ComObjects.h"

#include <cstring>

namespace vorask::Graphics {

namespace {

constexpr UINT kVertexSize = mesh::kVertexSize;

} // namespace

TriangleMesh::TriangleMesh(std::uint32_t primitiveCount, std::uint32_t vertexCount)
    : primitiveCount_(primitiveCount), vertexCount_(vertexCount) {}

TriangleMesh::~TriangleMesh() {
    ReleaseAndClear(vertexBuffer_);
    ReleaseAndClear(indexBuffer_);
    if (vertexDeclaration_ != nullptr) {
        // The declaration in force may be this one; clear it while a device is there to clear it on.
        if (s_device != nullptr) {
            s_device->SetVertexDeclaration(nullptr);
        }
        ReleaseAndClear(vertexDeclaration_);
    }
}

DWORD TriangleMesh::BufferUsage() {
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    if (FAILED(s_device->GetCreationParameters(&parameters))) {
        return 0;
    }
    constexpr DWORD kVertexProcessingMask = 0xE0;
    const bool software =
        (parameters.BehaviorFlags & kVertexProcessingMask) == D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    return D3DUSAGE_WRITEONLY | (software ? D3DUSAGE_SOFTWAREPROCESSING : 0);
}

bool TriangleMesh::InitializeVertexBuffer(const std::uint8_t* vertices, std::uint32_t vertexCount) {
    const DWORD usage = BufferUsage();
    if (usage == 0) {
        return false;
    }
    static const D3DVERTEXELEMENT9 kElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    if (FAILED(s_device->CreateVertexDeclaration(kElements, &vertexDeclaration_))) {
        vertexDeclaration_ = nullptr;
        return false;
    }
    if (FAILED(s_device->SetVertexDeclaration(vertexDeclaration_))) {
        return false;
    }
    const UINT length = kVertexSize * vertexCount;
    if (FAILED(s_device->CreateVertexBuffer(length, usage, 0, D3DPOOL_DEFAULT, &vertexBuffer_, nullptr))) {
        vertexBuffer_ = nullptr;
        return false;
    }
    void* data = nullptr;
    if (FAILED(vertexBuffer_->Lock(0, 0, &data, 0))) {
        return false;
    }
    std::memcpy(data, vertices, length);
    return SUCCEEDED(vertexBuffer_->Unlock());
}

bool TriangleMesh::InitializeIndexBuffer(const std::uint8_t* indices, std::uint32_t indexCount) {
    const DWORD usage = BufferUsage();
    if (usage == 0) {
        return false;
    }
    if (FAILED(s_device->CreateIndexBuffer(mesh::kIndexSize * indexCount, usage, D3DFMT_INDEX32,
                                           D3DPOOL_DEFAULT, &indexBuffer_, nullptr))) {
        indexBuffer_ = nullptr;
        return false;
    }
    void* data = nullptr;
    if (FAILED(indexBuffer_->Lock(0, 0, &data, 0))) {
        return false;
    }
    auto* out = static_cast<std::uint32_t*>(data);
    // Each whole triangle (a, b, c) is stored as (a, c, b); indices after the last whole triangle, which
    // are never drawn, are copied as they are, so nothing past the file's indices is read.
    const std::uint32_t whole = indexCount - indexCount % 3;
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        std::uint32_t from = i;
        if (i < whole) {
            from = i % 3 == 1 ? i + 1 : i % 3 == 2 ? i - 1 : i;
        }
        out[i] = Load32(indices + mesh::kIndexSize * from);
    }
    return SUCCEEDED(indexBuffer_->Unlock());
}

void TriangleMesh::Draw() {
    s_device->SetStreamSource(0, vertexBuffer_, 0, kVertexSize);
    s_device->SetIndices(indexBuffer_);
    s_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount_, 0, primitiveCount_);
}

std::shared_ptr<TriangleMesh> LoadMesh(const char* path) {
    const AssetBytes file = ReadAssetFile(path);
    if (!file.Complete()) {
        return nullptr;
    }
    // A file the format refuses (cut short, counts beyond Direct3D's 32-bit lengths, an index beyond the
    // vertices) is refused whole, before any device call.
    const auto parsed = mesh::ParseMeshFile({file.Data(), file.size});
    if (!parsed) {
        return nullptr;
    }
    auto loaded = std::make_shared<TriangleMesh>(parsed->indexCount / 3, parsed->vertexCount);
    if (TriangleMesh::s_device != nullptr) {
        loaded->InitializeVertexBuffer(parsed->vertices.data(), parsed->vertexCount);
        loaded->InitializeIndexBuffer(parsed->indices.data(), parsed->indexCount);
    }
    return loaded;
}

} // namespace vorask::Graphics
