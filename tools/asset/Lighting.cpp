/*
 * Computes baked diffuse shading for one colour, dividing both lengths out of the dot product so
 * that neither vector has to be normalised first.
 */
#include "tools/asset/Lighting.h"

#include <algorithm>
#include <cmath>

namespace vorask::asset {

namespace {

float Length(const Direction& d) {
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

} // namespace

Rgb Lit(const Rgb& base, const Direction& normal, const Lighting& lighting) {
    const Direction& light = lighting.towardsLight;
    const float lengths = Length(light) * Length(normal);
    const float cosine =
        lengths > 0.0f ? (normal.x * light.x + normal.y * light.y + normal.z * light.z) / lengths : 0.0f;
    // Ambient 0.22 and cosine 0.5 give 0.22 + 0.78 x 0.5 = 0.61.
    const float intensity = lighting.ambient + (1.0f - lighting.ambient) * std::max(0.0f, cosine);
    return {base.red * intensity, base.green * intensity, base.blue * intensity};
}

} // namespace vorask::asset
