// D3DX's shader constant table over our CTAB reader: constants found by name, and matrices written into
// their registers with the layout D3DX gives each packing (also when fewer registers than the type needs
// were allocated).
#include "platform/shader/ConstantTable.h"
#include "platform/subset/Direct3D9Subset.h"

#include <algorithm>
#include <cstring>

namespace vorask::gl {

namespace {

class ConstantTable final : public ID3DXConstantTable {
public:
    explicit ConstantTable(shader::ConstantTable table) : table_(std::move(table)) {}

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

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
    ~ConstantTable() = default;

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

    ULONG references_ = 1;
    shader::ConstantTable table_;
};

} // namespace

} // namespace vorask::gl

HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constantTable) {
    if (constantTable == nullptr || function == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *constantTable = nullptr;
    if ((function[0] & 0xFFFE0000) != 0xFFFE0000) {
        return D3DXERR_INVALIDDATA;
    }
    // Walk the stream by its own lengths to its first constant-table comment, as D3DX does.
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    for (std::size_t at = 1; at < kLimit;) {
        const DWORD head = function[at];
        if (head == vorask::shader::kEndToken) {
            break;
        }
        const bool comment = (head & 0xFFFF) == vorask::shader::kCommentOpcode;
        const std::size_t length = comment ? (head >> 16) & 0x7FFF : (head >> 24) & 0xF;
        if (comment && length > 0 && function[at + 1] == vorask::shader::kCtabFourcc) {
            std::vector<vorask::shader::Token> payload(function + at + 1, function + at + 1 + length);
            std::string error;
            auto table = vorask::shader::ReadConstantTable(payload, error);
            if (!table) {
                return D3DXERR_INVALIDDATA;
            }
            *constantTable = new vorask::gl::ConstantTable(std::move(*table));
            return S_OK;
        }
        at += 1 + length;
    }
    return D3DXERR_INVALIDDATA;
}
