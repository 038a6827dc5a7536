// One shader kind's float constant registers as the device holds them, and which of them changed since a
// given write: the device's program cache uploads from here, and the D3DX constant table writes a matrix
// straight in here for the device that lends it its registers (LendRegisters).
//
// Contract: Store copies the values as they come and counts the write; it refuses (false, nothing
// written) a range outside the file. PutFour does the same for a whole matrix whose registers its caller
// checked lie in the file. Nothing here allocates or calls GL.
#pragma once

#include "formats/shader/ShaderModel.h"
#include "platform/subset/Direct3D9Subset.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorask::gl {

// The registers changed since the write count `since`, when a program was last brought up to date: a
// program up to date at that count need upload only these.
struct ChangedRegisters {
    std::uint64_t since = 0;
    std::size_t first = SIZE_MAX;
    std::size_t end = 0;
};

template <unsigned kRegisters>
struct GlRegisterFile {
    std::array<float, 4 * kRegisters> values{};
    std::uint64_t writes = 0; // how many calls changed a register so far
    ChangedRegisters changed;

    bool Store(unsigned start, const float* data, unsigned count) {
        if (data == nullptr || start > kRegisters || count > kRegisters - start) {
            return false;
        }
        // Copied as they come, without comparing them first: the GL compares what a uniform call brings
        // with what it holds, so an unchanged register costs a draw little, and the comparison here would
        // cost every call.
        std::copy_n(data, 4 * std::size_t{count}, &values[4 * start]);
        Note(start, count);
        return true;
    }
    // A whole matrix, four registers from start (at most kRegisters - 4): a fixed-size copy the compiler
    // keeps inline.
    void PutFour(unsigned start, const float* data) {
        std::memcpy(&values[4 * std::size_t{start}], data, 16 * sizeof(float));
        Note(start, 4);
    }

private:
    void Note(unsigned start, unsigned count) {
        ++writes;
        changed.first = std::min<std::size_t>(changed.first, start);
        changed.end = std::max<std::size_t>(changed.end, std::size_t{start} + count);
    }
};

// The registers a device lends the constant tables: the table's writes to that device go straight into
// them instead of through its SetVertexShaderConstantF, which would store the same values. One device at a
// time (the one that lent last); a device takes its loan back before it goes.
using GlVertexRegisters = GlRegisterFile<shader::kMaxVertexFloatConstants>;
using GlPixelRegisters = GlRegisterFile<shader::kMaxPixelFloatConstants>;
// No device's loan: an address no device has, so that asking whether a device is the lender needs no
// test for null.
inline const char kNoLender = 0;
struct LentRegisters {
    const void* device = &kNoLender;
    GlVertexRegisters* vertex = nullptr;
    GlPixelRegisters* pixel = nullptr;
};
inline LentRegisters g_lentRegisters;

inline void LendRegisters(const IDirect3DDevice9* device, GlVertexRegisters* vertex,
                          GlPixelRegisters* pixel) {
    g_lentRegisters = {device, vertex, pixel};
}
inline void TakeBackRegisters(const IDirect3DDevice9* device) {
    if (g_lentRegisters.device == device) {
        g_lentRegisters = {};
    }
}

} // namespace vorask::gl
