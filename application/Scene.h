// The fixed scene the program shows: built once after graphics is initialised and before the first frame,
// released once the window and its class are gone (Graphics::ReleaseScene, graphics/Teardown.h).
//
// The scene, in creation order (every object named "default", orientation (1, 0, 0, 0)):
//   camera at (0, 0, 10): a camera (near 0.1, far 100, 60 degrees), then the IKJL controller;
//   steerable blue sphere at (0, 0, 0): a renderable, then the WSAD controller;
//   second blue sphere at (3, 0, 0), floor at (0, -1, 0), green sphere at (4, 0, 0): renderables, the
//   green one drawn last with the transparent effect.
// Asset paths are relative to the working directory; a file that cannot be loaded leaves its renderable
// without a mesh or effect, and it is then not drawn.
#pragma once

namespace vorask {

void BuildScene();

} // namespace vorask
