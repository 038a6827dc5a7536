// D3DX's shader constant table. Compiled shaders are not read yet, so no table can be found in them.
#include "platform/subset/Direct3D9Subset.h"

HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* /*function*/, ID3DXConstantTable** constantTable) {
    if (constantTable != nullptr) {
        *constantTable = nullptr;
    }
    return D3DXERR_INVALIDDATA;
}
