// The light baked into mesh colours. The mesh format holds a position and a colour per vertex and the
// program's shaders pass the colour through, so shading is decided when the tool writes the mesh: a
// colour times (ambient + (1 - ambient) x max(0, normal . towards the light)).
//
// The default is the light every built-in sphere has: from the viewer's upper left and in front, with a
// fifth of full brightness left on the shadowed side.
#pragma once

namespace vorask::asset {

struct Rgb {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
};

struct Direction {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Lighting {
    Direction towardsLight{-0.35f, 0.55f, 0.76f}; // need not be unit length; never zero
    float ambient = 0.22f;                        // 0..1
};

// base lit on a surface whose normal is given; a zero normal gets the ambient term alone.
Rgb Lit(const Rgb& base, const Direction& normal, const Lighting& lighting = {});

} // namespace vorask::asset
