// Vector3: a position or displacement in world units, three 32-bit floats x, y, z in this order.
#pragma once

namespace vorask {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    // Component-wise, in place: how controllers move positions.
    constexpr Vector3& operator+=(const Vector3& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }

    friend constexpr Vector3 operator*(const Vector3& vector, float scalar) {
        return {vector.x * scalar, vector.y * scalar, vector.z * scalar};
    }

    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

} // namespace vorask
