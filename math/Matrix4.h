// Matrix4: a 4 x 4 matrix of 32-bit floats, element 4 * row + column, acting on column vectors:
// a point (x, y, z) is the column (x, y, z, 1) and its image is M * (x, y, z, 1). The translation of an
// affine matrix is in elements 3, 7 and 11.
#pragma once

#include <array>

namespace vorask {

struct Matrix4 {
    std::array<float, 16> elements{};

    static constexpr Matrix4 Identity() {
        Matrix4 identity;
        identity.elements = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        return identity;
    }

    constexpr float& operator[](int index) { return elements[static_cast<std::size_t>(index)]; }
    constexpr float operator[](int index) const { return elements[static_cast<std::size_t>(index)]; }

    constexpr float At(int row, int column) const { return (*this)[4 * row + column]; }

    friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
};

// The product a * b: applying it applies b first, then a.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);

} // namespace vorask
