/*
 * Loads mesh and effect pairs, registers them and draws them in one pass. The registry and
 * s_lastDrawn each hold a share of a renderable, so both must let go before it can be destroyed.
 * Remembering the last one drawn lets neighbours with the same effect share one Bind.
 */
#include "graphics/Renderable.h"

#include "graphics/ShaderCollection.h"
#include "graphics/TriangleMesh.h"

namespace vorask::Graphics {

Registry<Renderable> s_renderables;
std::shared_ptr<Renderable> s_lastDrawn;

Renderable::Renderable(std::shared_ptr<GameObject> owner, const char* effectPath, const char* meshPath,
                       const char* name)
    : Component(std::move(owner)) {
    SetName(name);
    mesh_ = LoadMesh(meshPath);
    // The owner parameter was moved into the base class and is now empty, hence Owner().
    effect_ = LoadEffect(Owner(), effectPath);
}

Renderable::~Renderable() = default;

std::shared_ptr<Renderable> CreateMeshRenderer(std::shared_ptr<GameObject> owner, const char* effectPath,
                                               const char* meshPath) {
    auto renderable = std::make_shared<Renderable>(std::move(owner), effectPath, meshPath, "MeshRenderer");
    s_renderables.emplace("MeshRenderer", renderable);
    return renderable;
}

void DrawRenderables() {
    for (const auto& [name, renderable] : s_renderables) {
        ShaderCollection* effect = renderable->Effect().get();
        if (effect == nullptr || renderable->Mesh() == nullptr) {
            continue; // it failed to load: nothing to bind or draw
        }
        // Starting from empty, effects A, A, B bind at the first and third; the next pass binds A
        // again because B came last. The stored renderable's effect is non-null, since the check
        // above comes first.
        if (!s_lastDrawn || s_lastDrawn->Effect()->Name() != effect->Name()) {
            effect->Bind();
        }
        effect->SetTransforms();
        renderable->Mesh()->Draw();
        s_lastDrawn = renderable;
    }
}

void ClearRenderables() {
    s_renderables.clear();
}

void ResetLastDrawn() {
    // Empty the reference before the share it held is dropped, so a destructor never sees it half-cleared.
    const std::shared_ptr<Renderable> previous = std::move(s_lastDrawn);
}

} // namespace vorask::Graphics
