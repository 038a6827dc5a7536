/*
 * Fills matrices element by element, from an orientation and position or from the shape of a view
 * volume. MakeWorldToView builds on MakeLocalToWorld, so a change of rotation convention there
 * carries over to the view; MakeViewToScreen stands alone.
 */
#include "math/Transforms.h"

#include <cmath>

namespace vorask {

Matrix4 MakeLocalToWorld(const Quaternion& orientation, const Vector3& position) {
    const float w = orientation.w;
    const float x = orientation.x;
    const float y = orientation.y;
    const float z = orientation.z;

    // Each doubled component is formed once, and every product term multiplies a component by one.
    const float x2 = x + x;
    const float y2 = y + y;
    const float z2 = z + z;
    const float xx = x * x2;
    const float yy = y * y2;
    const float zz = z * z2;
    const float xy = y * x2;
    const float xz = z * x2;
    const float yz = z * y2;
    const float wx = w * x2;
    const float wy = w * y2;
    const float wz = w * z2;

    Matrix4 m;
    m[0] = 1.0f - yy - zz;
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = position.x;
    m[4] = xy - wz;
    m[5] = 1.0f - xx - zz;
    m[6] = yz + wx;
    m[7] = position.y;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - xx - yy;
    m[11] = position.z;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
    return m;
}

Matrix4 MakeWorldToView(const Quaternion& orientation, const Vector3& position) {
    const Matrix4 l = MakeLocalToWorld(orientation, position);

    Matrix4 m;
    m[0] = l[0];
    m[1] = l[4];
    m[2] = l[8];
    // The translation is minus the dot product of each column of l's block with the position: at
    // identity orientation, (1, 2, 3) gives (-1, -2, -3).
    m[3] = -(l[0] * l[3]) - l[4] * l[7] - l[8] * l[11];
    m[4] = l[1];
    m[5] = l[5];
    m[6] = l[9];
    m[7] = -(l[1] * l[3]) - l[5] * l[7] - l[9] * l[11];
    m[8] = l[2];
    m[9] = l[6];
    m[10] = l[10];
    m[11] = -(l[2] * l[3]) - l[6] * l[7] - l[10] * l[11];
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
    return m;
}

Matrix4 MakeViewToScreen(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspectRatio;
    // With near 1 and far 3, zScale is 3 / -2 = -1.5 and element 11 is -1.5. A point at z = -1
    // gets depth (1.5 - 1.5) / 1 = 0, one at z = -3 gets (4.5 - 1.5) / 3 = 1.
    const float zScale = farPlane / (nearPlane - farPlane);

    Matrix4 m; // all zero, element 15 included
    m[0] = xScale;
    m[5] = yScale;
    m[10] = zScale;
    m[11] = zScale * nearPlane;
    m[14] = -1.0f;
    return m;
}

} // namespace vorask
