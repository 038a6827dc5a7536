// The three transforms a vertex shader needs, built in single precision with a fixed evaluation order
// so every build computes the same bits. Pure functions: no state, no allocation, no argument checks
// (degenerate arguments give IEEE infinities or NaNs).
#pragma once

#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

namespace vorask {

// Object space to world space: the rotation of orientation, then the translation to position.
// The upper-left block is the transpose of the usual Hamilton rotation matrix of (w, x, y, z): element 1
// is 2xy + 2wz and element 4 is 2xy - 2wz, so a quarter turn about z carries the local x axis to world -y.
Matrix4 MakeLocalToWorld(const Quaternion& orientation, const Vector3& position);

// World space to view space: the inverse of MakeLocalToWorld for a unit quaternion, obtained by
// transposing the block and negating the rotated translation rather than by a general inversion.
Matrix4 MakeWorldToView(const Quaternion& orientation, const Vector3& position);

// The right-handed perspective projection onto Direct3D clip space: the eye looks along -z, clip w is the
// negated view-space z, and depth runs from 0 at nearPlane to 1 at farPlane. fieldOfView is the full
// vertical angle in radians and aspectRatio is width / height. Element 15 is 0.
Matrix4 MakeViewToScreen(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);

} // namespace vorask
