// ID3DXConstantTable over our CTAB reader: constants found by name, and matrices written into their
// registers with the layout D3DX gives each packing (also when fewer registers than the type needs were
// allocated).
#include "platform/gl/GlConstantTable.h"
#include "platform/gl/RefCounted.h"

#include <algorithm>
#include <cstring>

namespace vorask::gl {

namespace {

class ConstantTable final : public RefCounted<ID3DXConstantTable> {
public:
    explicit ConstantTable(shader::ConstantTable table) : table_(std::move(table)) {}

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        if (parent != nullptr || name == nullptr) {
            return nullptr; // only top-level constants
        }
        for (const shader::ConstantInfo& constant : table_.constants) {
            if (constant.name == name) {
                return constant.name.c_str(); // a handle is the constant's own name string
            }
        }
        return nullptr;
    }

    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE handle, const D3DXMATRIX* matrix) override {
        return Write(device, handle, matrix, false);
    }

    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE handle,
                               const D3DXMATRIX* matrix) override {
        return Write(device, handle, matrix, true);
    }

private:
    const shader::ConstantInfo* Find(D3DXHANDLE handle) const {
        for (const shader::ConstantInfo& constant : table_.constants) {
            if (constant.name.c_str() == handle || constant.name == handle) {
                return &constant;
            }
        }
        return nullptr;
    }

    // Column-major packing puts column i in register i (SetMatrix) or row i (SetMatrixTranspose); row-major
    // the other way round. Lanes beyond the type's size are written as 0.
    HRESULT Write(IDirect3DDevice9* device, D3DXHANDLE handle, const D3DXMATRIX* matrix, bool transpose) {
        const shader::ConstantInfo* constant = handle ? Find(handle) : nullptr;
        if (device == nullptr || matrix == nullptr || constant == nullptr ||
            constant->registerSet != shader::kSetFloat4) {
            return D3DERR_INVALIDCALL;
        }
        const bool columns = constant->parameterClass != shader::kClassMatrixRows;
        const unsigned typeRegisters = columns ? constant->columns : constant->rows;
        const unsigned lanes = columns ? constant->rows : constant->columns;
        const unsigned count = std::min({constant->registerCount, typeRegisters, 4u});
        float registers[16] = {};
        for (unsigned i = 0; i < count; ++i) {
            for (unsigned l = 0; l < lanes && l < 4; ++l) {
                const bool rowOfMatrix = columns == transpose; // register i is row i of m
                registers[4 * i + l] = rowOfMatrix ? matrix->m[i][l] : matrix->m[l][i];
            }
        }
        const bool pixel = (table_.version & 0xFFFF0000) == shader::kPixelVersionPrefix;
        return pixel ? device->SetPixelShaderConstantF(constant->registerIndex, registers, count)
                     : device->SetVertexShaderConstantF(constant->registerIndex, registers, count);
    }

    shader::ConstantTable table_;
};

} // namespace

ID3DXConstantTable* CreateConstantTable(shader::ConstantTable table) {
    return new ConstantTable(std::move(table));
}

} // namespace vorask::gl
