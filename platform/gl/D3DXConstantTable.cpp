// D3DXGetShaderConstantTable: finds a compiled shader's constant table as D3DX does.
#include "platform/gl/GlConstantTable.h"

#include <vector>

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
            *constantTable = vorask::gl::CreateConstantTable(std::move(*table));
            return S_OK;
        }
        at += 1 + length;
    }
    return D3DXERR_INVALIDDATA;
}
