#pragma once
// The render item a particle system queues for one pass: the system's box in
// world space, its draw flags, the depth of its key (midway between its
// nearest and farthest particles) and the system. Items come from a pool of
// 256 made on first use, the heap beyond it; Release gives each back to
// where it came from. They draw through the particle renderer registered in
// the renderer set. Drawing thread only.

#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/math/primitives/OrientedBox.h"

#include <cstdint>

namespace zun::graphics {

class ParticleSystem;

class ParticleRenderItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 256;

    ParticleRenderItem(const OrientedBox& box, uint32_t drawFlags, float drawDepth, ParticleSystem* pSystem);

    // From the pool while it has room, else from the heap.
    static ParticleRenderItem* Create(const OrientedBox& box, uint32_t drawFlags, float drawDepth,
                                      ParticleSystem* pSystem);
    // Items of the pool now in use.
    static int32_t GetPooledCount();

    void Release() override;
    // Draws through the set's particle renderer, which must be registered.
    void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
              uint32_t renderPassType, SceneEffects& effects) override;
    KindRenderer* GetRenderer(RendererSet& renderers) override;

    const OrientedBox& GetBox() const { return m_box; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    float GetDrawDepth() const { return m_drawDepth; }
    ParticleSystem* GetSystem() const { return m_pSystem; }

private:
    OrientedBox m_box;
    uint32_t m_drawFlags;
    float m_drawDepth;
    ParticleSystem* m_pSystem;
};

} // namespace zun::graphics
