// ID3DXConstantTable over our CTAB reader: constants found by name, and matrices written into their
// registers with the layout D3DX gives each packing (also when fewer registers than the type needs were
// allocated).
#include "platform/gl/GlConstantTable.h"
#include "platform/gl/GlRegisterFile.h"
#include "platform/gl/RefCounted.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorask::gl {

namespace {

class ConstantTable final : public RefCounted<ID3DXConstantTable> {
public:
    explicit ConstantTable(shader::ConstantTable table) : table_(std::move(table)) {
        pixel_ = (table_.version & 0xFFFF0000) == shader::kPixelVersionPrefix;
        const unsigned registers =
            pixel_ ? shader::kMaxPixelFloatConstants : shader::kMaxVertexFloatConstants;
        // Each float constant's register layout, worked out once rather than on every write.
        slots_.reserve(table_.constants.size());
        for (const shader::ConstantInfo& constant : table_.constants) {
            const bool columns = constant.parameterClass != shader::kClassMatrixRows;
            const unsigned typeRegisters = columns ? constant.columns : constant.rows;
            Slot slot{constant.name.c_str(),
                      constant.registerSet == shader::kSetFloat4,
                      columns,
                      std::min({constant.registerCount, typeRegisters, 4u}),
                      std::min(columns ? constant.rows : constant.columns, 4u),
                      constant.registerIndex};
            const bool fits = slot.count == 4 && slot.registerIndex <= registers - 4;
            slot.whole[0] = fits && slot.AsItIs(false);
            slot.whole[1] = fits && slot.AsItIs(true);
            slots_.push_back(slot);
        }
        slotsBegin_ = reinterpret_cast<std::uintptr_t>(slots_.data());
        slotCount_ = slots_.size();
    }

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        if (parent != nullptr || name == nullptr) {
            return nullptr; // only top-level constants
        }
        // A handle is the address of the constant's slot: found again without a search.
        const Slot* slot = FindByName(name);
        return slot != nullptr ? reinterpret_cast<D3DXHANDLE>(slot) : nullptr;
    }

    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE handle, const D3DXMATRIX* matrix) override {
        return Set(device, handle, matrix, false);
    }

    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE handle,
                               const D3DXMATRIX* matrix) override {
        return Set(device, handle, matrix, true);
    }

private:
    // 32 bytes on every target (a power of two): a slot's number is its offset shifted right.
    struct alignas(32) Slot {
        const char* name;
        bool float4;
        bool columns;   // column-major packing: one matrix column per register
        unsigned count; // registers written
        unsigned lanes; // lanes of each
        unsigned registerIndex;
        // Whether SetMatrix [0] or SetMatrixTranspose [1] copies the matrix as it is into four registers
        // that lie in the register file.
        bool whole[2] = {};
        bool AsItIs(bool transpose) const { return float4 && columns == transpose && lanes == 4; }
    };

    // A handle from GetConstantByName is its slot's address (the slots never move); D3DX also takes a
    // constant's name as a handle.
    static constexpr int kSlotBits = std::countr_zero(sizeof(Slot));
    static_assert(std::has_single_bit(sizeof(Slot)), "a slot's number is its offset shifted right");

    // A slot's number from its address. Turned right by the slot size's bits, an offset inside a slot
    // becomes larger than any slot count: one comparison finds both an address outside the slots and one
    // between two of them.
    std::uintptr_t SlotNumber(D3DXHANDLE handle) const {
        return std::rotr(reinterpret_cast<std::uintptr_t>(handle) - slotsBegin_, kSlotBits);
    }
    const Slot* FindByAddress(D3DXHANDLE handle) const {
        return SlotNumber(handle) < slotCount_ ? reinterpret_cast<const Slot*>(handle) : nullptr;
    }
    const Slot* FindByName(D3DXHANDLE name) const {
        if (name == nullptr) {
            return nullptr;
        }
        for (const Slot& slot : slots_) {
            if (std::strcmp(slot.name, name) == 0) {
                return &slot;
            }
        }
        return nullptr;
    }

    // Every draw's case, a whole matrix by its handle for the device that lent its registers, goes straight
    // into them. It makes no call, so it needs no registers saved; everything else takes SetOtherwise.
    HRESULT Set(IDirect3DDevice9* device, D3DXHANDLE handle, const D3DXMATRIX* matrix, bool transpose) {
        if (SlotNumber(handle) < slotCount_ && device == g_lentRegisters.device && matrix != nullptr) {
            const Slot& slot = *reinterpret_cast<const Slot*>(handle);
            if (slot.whole[transpose]) {
                if (pixel_) {
                    g_lentRegisters.pixel->PutFour(slot.registerIndex, &matrix->m[0][0]);
                } else {
                    g_lentRegisters.vertex->PutFour(slot.registerIndex, &matrix->m[0][0]);
                }
                return S_OK;
            }
        }
        return SetOtherwise(device, handle, matrix, transpose);
    }

    // Column-major packing puts column i in register i (SetMatrix) or row i (SetMatrixTranspose); row-major
    // the other way round, and the registers then are the matrix as it is.
    [[gnu::noinline]] HRESULT SetOtherwise(IDirect3DDevice9* device, D3DXHANDLE handle,
                                           const D3DXMATRIX* matrix, bool transpose) const {
        const Slot* slot = FindByAddress(handle);
        slot = slot != nullptr ? slot : FindByName(handle);
        if (slot != nullptr && slot->AsItIs(transpose) && device != nullptr && matrix != nullptr) {
            return Upload(device, *slot, &matrix->m[0][0]);
        }
        return Write(device, slot, matrix, transpose);
    }

    // A matrix rearranged into its registers, out of the way so that SetOtherwise needs no room for a
    // copy. Lanes beyond the type's size are written as 0.
    [[gnu::noinline]] HRESULT Write(IDirect3DDevice9* device, const Slot* slot, const D3DXMATRIX* matrix,
                                    bool transpose) const {
        if (device == nullptr || matrix == nullptr || slot == nullptr || !slot->float4) {
            return D3DERR_INVALIDCALL;
        }
        // Whole rows or columns are copied, then the lanes beyond the type cleared: fixed-size copies the
        // compiler keeps inline.
        float registers[16];
        if (slot->columns == transpose) { // register i is row i of m
            for (unsigned i = 0; i < slot->count; ++i) {
                std::memcpy(registers + 4 * i, matrix->m[i], sizeof matrix->m[i]);
            }
        } else { // register i is column i of m
            for (unsigned i = 0; i < slot->count; ++i) {
                for (unsigned l = 0; l < 4; ++l) {
                    registers[4 * i + l] = matrix->m[l][i];
                }
            }
        }
        for (unsigned i = 0; i < slot->count; ++i) {
            for (unsigned l = slot->lanes; l < 4; ++l) {
                registers[4 * i + l] = 0.0f;
            }
        }
        return Upload(device, *slot, registers);
    }

    HRESULT Upload(IDirect3DDevice9* device, const Slot& slot, const float* values) const {
        return pixel_ ? device->SetPixelShaderConstantF(slot.registerIndex, values, slot.count)
                      : device->SetVertexShaderConstantF(slot.registerIndex, values, slot.count);
    }

    shader::ConstantTable table_;
    std::vector<Slot> slots_;
    std::uintptr_t slotsBegin_ = 0; // where the slots lie, for SlotNumber
    std::size_t slotCount_ = 0;
    bool pixel_ = false;
};

} // namespace

ID3DXConstantTable* CreateConstantTable(shader::ConstantTable table) {
    return new ConstantTable(std::move(table));
}

} // namespace vorask::gl
