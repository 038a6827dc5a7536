/*
 * Turns an effect file into two Direct3D shaders plus render states, and feeds the vertex shader
 * its matrices. LoadEffect reads the names and flags, and the constructor then loads both shaders
 * and looks up the constant handles once. For drawing, Bind puts states and shaders on the device,
 * and SetTransforms follows for each object, because owners differ even where the effect is the
 * same. Device calls go through the shared static pointer, while the shaders and constant table
 * belong to each instance.
 */
#include "graphics/ShaderCollection.h"
#include "graphics/TransformConstants.h"

#include "formats/effect/EffectFile.h"
#include "formats/shader/Decoder.h"
#include "graphics/AssetFile.h"
#include "graphics/Camera.h"
#include "graphics/ComObjects.h"
#include "math/Transforms.h"
#include "scene/GameObject.h"

#include <cstring>
#include <span>

namespace vorask::Graphics {

namespace {

// The file's tokens, or null when it does not hold a token stream that ends inside it: Direct3D takes no
// length, so a stream without its end token would be read past the buffer.
const DWORD* ShaderTokens(const AssetBytes& file) {
    // A token is four bytes, so a 10-byte file is refused here and the division below is exact.
    if (!file.Complete() || file.size % 4 != 0) {
        return nullptr;
    }
    const std::span<const shader::Token> words(reinterpret_cast<const shader::Token*>(file.Data()),
                                               file.size / 4);
    return shader::MeasureTokenStream(words) != 0 ? reinterpret_cast<const DWORD*>(file.Data()) : nullptr;
}

D3DXMATRIX ToD3DX(const Matrix4& matrix) {
    // Row r, column c of the matrix is m[r][c]: SetMatrixTranspose then puts row r in register r.
    D3DXMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.m[row][column] = matrix.At(row, column);
        }
    }
    return result;
}

} // namespace

// The load results are not examined: after a failed load the object still exists, with the
// pointers concerned left null.
ShaderCollection::ShaderCollection(std::shared_ptr<GameObject> owner, const std::string& vertexShaderPath,
                                   const std::string& fragmentShaderPath, std::uint32_t renderStates)
    : name_(vertexShaderPath + fragmentShaderPath), owner_(std::move(owner)), renderStates_(renderStates) {
    LoadVertexShader(vertexShaderPath);
    LoadFragmentShader(fragmentShaderPath);
}

ShaderCollection::~ShaderCollection() {
    ReleaseAndClear(constantTable_);
    ReleaseAndClear(vertexShader_);
    ReleaseAndClear(fragmentShader_);
}

bool ShaderCollection::LoadVertexShader(const std::string& path) {
    const AssetBytes file = ReadAssetFile(path.c_str());
    // The tokens point into file's buffer, so file has to stay in scope until both the shader and
    // the constant table have been made from them.
    const DWORD* tokens = ShaderTokens(file);
    if (tokens == nullptr || s_device == nullptr) {
        return false;
    }
    const bool created = SUCCEEDED(s_device->CreateVertexShader(tokens, &vertexShader_));
    if (!created) {
        vertexShader_ = nullptr;
    }
    // The table is read from the tokens, not from the created shader, so it can exist even when
    // shader creation failed. The return value reports the creation alone.
    if (FAILED(D3DXGetShaderConstantTable(tokens, &constantTable_))) {
        constantTable_ = nullptr;
    }
    if (constantTable_ != nullptr) {
        localToWorldHandle_ = constantTable_->GetConstantByName(nullptr, kLocalToWorldConstant);
        worldToViewHandle_ = constantTable_->GetConstantByName(nullptr, kWorldToViewConstant);
        viewToScreenHandle_ = constantTable_->GetConstantByName(nullptr, kViewToScreenConstant);
    }
    return created;
}

bool ShaderCollection::LoadFragmentShader(const std::string& path) {
    const AssetBytes file = ReadAssetFile(path.c_str());
    const DWORD* tokens = ShaderTokens(file);
    if (tokens == nullptr || s_device == nullptr) {
        return false;
    }
    if (FAILED(s_device->CreatePixelShader(tokens, &fragmentShader_))) {
        fragmentShader_ = nullptr;
        return false;
    }
    return true;
}

void ShaderCollection::Bind() {
    // Device states persist from one effect to the next, so the off case must be set as well;
    // otherwise an opaque effect drawn after a transparent one would still blend.
    if (renderStates_ & Transparency) {
        s_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Each channel blends by its own source colour, not by alpha: result = s*s + d*(1-s). A
        // source of 0.5 over 1.0 gives 0.25 + 0.5 = 0.75, and a black source leaves the target
        // unchanged.
        s_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
        s_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    } else {
        s_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    if (renderStates_ & DepthTesting) {
        s_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // DepthWriting counts only together with DepthTesting: flags 6 test and write, 2 tests
        // without writing, and 4 alone takes the branch below, where the depth buffer is off.
        s_device->SetRenderState(D3DRS_ZWRITEENABLE, (renderStates_ & DepthWriting) ? TRUE : FALSE);
        s_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    } else {
        s_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    s_device->SetRenderState(D3DRS_CULLMODE, (renderStates_ & FaceCulling) ? D3DCULL_CCW : D3DCULL_NONE);
    s_device->SetVertexShader(vertexShader_);
    s_device->SetPixelShader(fragmentShader_);
}

void ShaderCollection::SetTransforms() {
    const Camera* camera = s_currentCamera.get();
    // None of these is missing in the program; an effect without them has nothing to upload through.
    if (s_device == nullptr || constantTable_ == nullptr || camera == nullptr || !camera->Owner() ||
        !owner_) {
        return;
    }
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    s_device->GetCreationParameters(&parameters);
    // The client size is read again on every call, so the projection follows a resized window
    // although the back buffer keeps its size from creation.
    RECT client{};
    GetClientRect(parameters.hFocusWindow, &client);

    const D3DXMATRIX localToWorld = ToD3DX(MakeLocalToWorld(owner_->Orientation(), owner_->Position()));
    constantTable_->SetMatrixTranspose(s_device, localToWorldHandle_, &localToWorld);

    // The identity rotation means that only the position of the camera's owner matters; turning
    // that object does not turn the view.
    const D3DXMATRIX worldToView =
        ToD3DX(MakeWorldToView(Quaternion::Identity(), camera->Owner()->Position()));
    constantTable_->SetMatrixTranspose(s_device, worldToViewHandle_, &worldToView);

    // The casts prevent integer division: 1280 by 720 gives about 1.778 instead of 1.
    const float aspectRatio =
        static_cast<float>(client.right - client.left) / static_cast<float>(client.bottom - client.top);
    const D3DXMATRIX viewToScreen =
        ToD3DX(MakeViewToScreen(camera->FieldOfView(), aspectRatio, camera->NearPlane(), camera->FarPlane()));
    constantTable_->SetMatrixTranspose(s_device, viewToScreenHandle_, &viewToScreen);
}

std::shared_ptr<ShaderCollection> LoadEffect(std::shared_ptr<GameObject> owner, const char* effectPath) {
    std::string vertexName, fragmentName;
    std::uint32_t renderStates = 0;
    {
        const AssetBytes file = ReadAssetFile(effectPath);
        if (!file.Complete()) {
            return nullptr;
        }
        const auto parsed = effect::ParseEffectFile({file.Data(), file.size});
        if (!parsed) {
            return nullptr; // shorter than two names and a flags word
        }
        // Copied into strings declared outside the block, because the file's buffer is freed at
        // its end.
        vertexName = parsed->vertexShader;
        fragmentName = parsed->fragmentShader;
        renderStates = parsed->flags;
    } // the effect file is closed and its buffer freed before any shader file is opened

    // A null effectPath never gets here: ReadAssetFile returns an empty result for it and the
    // function has already returned.
    const std::string path(effectPath);
    const std::size_t slash = path.rfind('/'); // only '/' separates: a backslash is an ordinary character
    // The slash is kept: "data/fx/a.bin" has its last one at index 7, so the prefix is the first 8
    // characters, "data/fx/". Without a slash the prefix is empty and the shader names are used as
    // they stand.
    const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return std::make_shared<ShaderCollection>(std::move(owner), prefix + vertexName, prefix + fragmentName,
                                              renderStates);
}

} // namespace vorask::Graphics
