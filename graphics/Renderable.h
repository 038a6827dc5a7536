// Renderable: the component that makes a game object visible, pairing its own mesh with its own effect;
// the render registry and the draw pass.
//
// Contract: every renderable is entered in s_renderables under "MeshRenderer" (so in creation order). The
// draw pass, inside the frame's scene, binds a renderable's effect only when its name differs from the
// effect of the renderable drawn last (s_lastDrawn, kept across frames until ResetLastDrawn), then uploads
// its transforms and draws its mesh. A renderable whose mesh or effect failed to load is left out: never
// bound, drawn or remembered as the last drawn. The pass allocates nothing.
#pragma once

#include "scene/Component.h"
#include "scene/Registry.h"

#include <memory>

namespace vorask::Graphics {

class ShaderCollection;
class TriangleMesh;

class Renderable : public Component {
public:
    // Loads the mesh first, then the effect with the renderable's own owner.
    Renderable(std::shared_ptr<GameObject> owner, const char* effectPath, const char* meshPath,
               const char* name);
    ~Renderable() override;

    const std::shared_ptr<TriangleMesh>& Mesh() const { return mesh_; }
    const std::shared_ptr<ShaderCollection>& Effect() const { return effect_; }

private:
    // Members go in reverse order: the effect is released before the mesh.
    std::shared_ptr<TriangleMesh> mesh_;
    std::shared_ptr<ShaderCollection> effect_;
};

extern Registry<Renderable> s_renderables;
extern std::shared_ptr<Renderable> s_lastDrawn;

std::shared_ptr<Renderable> CreateMeshRenderer(std::shared_ptr<GameObject> owner, const char* effectPath,
                                               const char* meshPath);

void DrawRenderables();
void ClearRenderables();
void ResetLastDrawn();

} // namespace vorask::Graphics
