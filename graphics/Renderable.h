// Renderable: the component that makes a game object visible, the render registry and the draw pass.
//
// Contract: every renderable is entered in s_renderables (all under "MeshRenderer", so in creation order);
// DrawRenderables runs inside the frame's scene, and s_lastDrawn keeps the renderable drawn last across
// frames until ResetLastDrawn. ClearRenderables and ResetLastDrawn only drop references; the renderables
// live on through their game objects.
#pragma once

#include "scene/Component.h"
#include "scene/Registry.h"

#include <memory>

namespace vorask::Graphics {

class Renderable : public Component {
public:
    explicit Renderable(std::shared_ptr<GameObject> owner);
    ~Renderable() override;
};

extern Registry<Renderable> s_renderables;
extern std::shared_ptr<Renderable> s_lastDrawn;

void DrawRenderables();
void ClearRenderables();
void ResetLastDrawn();

} // namespace vorask::Graphics
