// ShaderCollection: one loaded effect: its vertex and pixel shaders, the vertex shader's constant table
// with the handles of the three transform constants, and the render-state flags it binds.
//
// Contract: s_device is the effect module's non-owning copy of the device, set by Graphics::Initialize and
// cleared by Graphics::ShutDown; every Direct3D call of an effect goes through it, and an effect destroyed
// after ShutDown releases its objects without calling the device. The name (vertex-shader path then
// fragment-shader path) identifies the effect to the draw pass; the flags are not part of it. A shader file
// that cannot be read whole, or whose token stream does not end inside the file, is never handed to
// Direct3D: that shader stays empty.
#pragma once

#include "formats/effect/EffectFile.h"
#include "platform/Direct3D9.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorask {
class GameObject;
}

namespace vorask::Graphics {

// The flags an effect binds (Transparency 1, DepthTesting 2, DepthWriting 4, FaceCulling 8), as the effect
// file stores them.
using effect::RenderStateFlags;
using enum effect::RenderStateFlags;

class ShaderCollection {
public:
    static inline IDirect3DDevice9* s_device = nullptr;

    ShaderCollection(std::shared_ptr<GameObject> owner, const std::string& vertexShaderPath,
                     const std::string& fragmentShaderPath, std::uint32_t renderStates);
    ~ShaderCollection();
    ShaderCollection(const ShaderCollection&) = delete;
    ShaderCollection& operator=(const ShaderCollection&) = delete;

    bool LoadVertexShader(const std::string& path);
    bool LoadFragmentShader(const std::string& path);

    // The effect's render states, then its two shaders (three to seven states, two shaders).
    void Bind();
    // Uploads the owner's local-to-world, the current camera's world-to-view and view-to-screen matrices.
    void SetTransforms();

    const std::string& Name() const { return name_; }
    const std::shared_ptr<GameObject>& Owner() const { return owner_; }
    ID3DXConstantTable* ConstantTable() const { return constantTable_; }
    std::uint32_t RenderStates() const { return renderStates_; }

private:
    std::string name_;
    std::shared_ptr<GameObject> owner_;
    ID3DXConstantTable* constantTable_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* fragmentShader_ = nullptr;
    D3DXHANDLE localToWorldHandle_ = nullptr;
    D3DXHANDLE worldToViewHandle_ = nullptr;
    D3DXHANDLE viewToScreenHandle_ = nullptr;
    std::uint32_t renderStates_;
};

// The effect of an effect file: shader names resolved against the file's folder (up to its last '/').
// Empty when the file cannot be opened or is shorter than two zero-terminated names and four flag bytes.
std::shared_ptr<ShaderCollection> LoadEffect(std::shared_ptr<GameObject> owner, const char* effectPath);

} // namespace vorask::Graphics
