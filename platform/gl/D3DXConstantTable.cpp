// D3DXGetShaderConstantTable: the first constant-table comment of a shader stream our decoder reads.
#include "platform/gl/GlConstantTable.h"

#include "formats/shader/Decoder.h"

#include <string>

HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constantTable) {
    // A null argument leaves the output untouched; any failure after this check leaves it null.
    if (constantTable == nullptr || function == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *constantTable = nullptr;
    const auto stream = vorask::shader::TokenStreamAt(function);
    // A failed step passes its error into the next result, so the one test of table below covers
    // all three steps.
    const auto decoded =
        stream ? vorask::shader::Decode(*stream) : vorask::Result<vorask::shader::Shader>(stream.Error());
    auto table = decoded ? vorask::shader::FindConstantTable(*decoded)
                         : vorask::Result<vorask::shader::ConstantTable>(decoded.Error());
    if (!table) {
        // The error's detail is dropped: callers get the same code whichever step failed.
        return D3DXERR_INVALIDDATA;
    }
    *constantTable = vorask::gl::CreateConstantTable(std::move(*table));
    return S_OK;
}
