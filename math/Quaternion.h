// Quaternion: an orientation, four 32-bit floats w, x, y, z in this order (the scalar part first).
// Nothing normalises it; the builders of math/Transforms.h use the four numbers as they are.
#pragma once

namespace vorask {

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}

    static constexpr Quaternion Identity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }

    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

} // namespace vorask
