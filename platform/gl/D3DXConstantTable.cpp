// D3DXGetShaderConstantTable: the first constant-table comment of a shader stream our decoder reads.
#include "platform/gl/GlConstantTable.h"

#include "formats/shader/Decoder.h"

#include <string>

HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constantTable) {
    if (constantTable == nullptr || function == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *constantTable = nullptr;
    const vorask::shader::DecodeResult decoded =
        vorask::shader::Decode(vorask::shader::TokenStreamAt(function));
    std::string error;
    auto table = decoded.shader ? vorask::shader::FindConstantTable(*decoded.shader, error) : std::nullopt;
    if (!table) {
        return D3DXERR_INVALIDDATA;
    }
    *constantTable = vorask::gl::CreateConstantTable(std::move(*table));
    return S_OK;
}
