// Exit-time teardown of everything the scene holds, in the one order that is safe: the program calls it once
// the main window and its class are gone, and every test that builds a scene calls it in its teardown.
//
// Contract: drops the render registry, the last-drawn reference, the controller registry, the cameras and
// the current camera, then the game objects with their reference cycles broken, so every object, component,
// mesh and effect is destroyed; then shuts graphics down (which releases the device when the window was
// closed by the user and DestroyMainWindow released nothing). Meshes and effects let go of their Direct3D
// objects first, while the device is still there. Safe to call at any time, any number of times.
#pragma once

namespace vorask::Graphics {

void ReleaseScene();

} // namespace vorask::Graphics
