#pragma once
// Water in the scene. A Water entity shows one patch of water surface placed
// by its world transform; a WaterContainer holds a map square's water
// entities and says when they are ready. What the near-water test reads of
// them is here: the containers' two ready flags and, per water entity, the
// flag byte of its patch, which comes with the water build's record and is
// absent until that record arrives. Main thread only.

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>

namespace zun::game {

// What a water entity keeps of its patch's build record.
struct WaterPatchInfo {
    uint8_t m_flag = 0;
};

class Water final : public SceneEntity {
public:
    static constexpr int POOL_CAPACITY = 128;
    static vmk::shared_ptr<Water> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                         int32_t level);

    Water(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level);

    bool HasGeometry() const override { return true; }
    using SceneEntity::Update;
    // Records the world transform; water plays no sounds.
    void Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform) override;
    // Drawable exactly while it holds its patch.
    bool IsRenderable() const override { return m_patchInfo != nullptr; }

    void SetPatchInfo(vmk::shared_ptr<const WaterPatchInfo> info) { m_patchInfo = std::move(info); }
    const WaterPatchInfo* GetPatchInfo() const { return m_patchInfo.get(); }
    const Matrix4x4& GetTransform() const { return m_transform; }

private:
    Matrix4x4 m_transform = Matrix4x4::Identity();
    vmk::shared_ptr<const WaterPatchInfo> m_patchInfo;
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
