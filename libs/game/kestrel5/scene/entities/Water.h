#pragma once
// Water in the scene. A Water entity shows one patch of water surface (the
// engine's WaterPatch) placed by its world transform; a WaterContainer
// holds a map square's water entities and says when they are ready. The
// near-water test reads the containers' two ready flags and whether each
// water entity holds its patch: the patch comes from the water build job's
// record and is absent until that record arrives. Main thread only.

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>

namespace zun::graphics {
class WaterPatch;
}

namespace zun::game {

class Water final : public SceneEntity {
public:
    static constexpr int POOL_CAPACITY = 128;
    static vmk::shared_ptr<Water> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                         int32_t level);

    Water(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level);
    // Releases the patch.
    ~Water() override;

    bool HasGeometry() const override { return true; }
    using SceneEntity::Update;
    // Records the world transform and, with a patch, gives its material the
    // time and the flow fade of that time. Water plays no sounds.
    void Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform) override;
    // Queues the patch for the context's views; nothing without a patch or
    // without the context's queues, renderers, view and effects.
    void Render(const SceneRenderContext& context) override;
    // Drawable exactly while it holds its patch.
    bool IsRenderable() const override { return m_patch != nullptr; }

    // The patch placed by this entity's transform (null: none). A patch is
    // placed by one entity at a time: the entity the patch leaves stops
    // placing it.
    void SetPatch(vmk::shared_ptr<graphics::WaterPatch> patch);
    graphics::WaterPatch* GetPatch() const { return m_patch.get(); }
    const Matrix4x4& GetTransform() const { return m_transform; }

private:
    void ReleasePatch();

    Matrix4x4 m_transform = Matrix4x4::Identity();
    vmk::shared_ptr<graphics::WaterPatch> m_patch;
};

class WaterContainer final : public SceneEntity {
public:
    static constexpr int POOL_CAPACITY = 32;
    static vmk::unique_ptr<WaterContainer> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene);

    WaterContainer(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene);

    bool IsReady() const { return m_ready[0] != 0 && m_ready[1] != 0; }

    uint8_t m_ready[2] = {0, 0};
    vmk::vector<vmk::shared_ptr<Water>> m_waters;
};

} // namespace zun::game
