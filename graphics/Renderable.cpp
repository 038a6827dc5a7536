#include "graphics/Renderable.h"

namespace vorask::Graphics {

Registry<Renderable> s_renderables;
std::shared_ptr<Renderable> s_lastDrawn;

Renderable::Renderable(std::shared_ptr<GameObject> owner) : Component(std::move(owner)) {
    SetName("MeshRenderer");
}

Renderable::~Renderable() = default;

// Renderables carry no mesh or effect yet, so a pass has nothing to bind or draw.
void DrawRenderables() {}

void ClearRenderables() {
    s_renderables.clear();
}

void ResetLastDrawn() {
    // Empty the reference before the share it held is dropped, so a destructor never sees it half-cleared.
    const std::shared_ptr<Renderable> previous = std::move(s_lastDrawn);
}

} // namespace vorask::Graphics
