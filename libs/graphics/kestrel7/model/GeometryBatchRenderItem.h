#pragma once
// The render item a geometry batch instance queues for one pass: the
// instance's bounds in world space, its draw flags, the view depth of its
// key, the caller's part visibility list, the level of detail chosen for the
// pass, and, in the query depth pass, its query slots. Items come from a
// pool of 4096 made on first use, the heap beyond it; Release gives each
// back to where it came from. Drawing thread only.

#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/math/primitives/OrientedBox.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class GeometryBatchInstance;
class ModelVisibilityList;

class GeometryBatchRenderItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 4096;

    GeometryBatchRenderItem(const OrientedBox& box, uint32_t drawFlags, float viewDepth,
                            const ModelVisibilityList* pVisibility, int32_t lodLevel,
                            GeometryBatchInstance* pInstance, std::span<GeometryQuerySlot* const> querySlots,
                            bool tintStage);

    // From the pool while it has room, else from the heap.
    static GeometryBatchRenderItem* Create(const OrientedBox& box, uint32_t drawFlags, float viewDepth,
                                           const ModelVisibilityList* pVisibility, int32_t lodLevel,
                                           GeometryBatchInstance* pInstance,
                                           std::span<GeometryQuerySlot* const> querySlots = {},
                                           bool tintStage = false);
    // Items of the pool now in use.
    static int32_t GetPooledCount();

    void Release() override;
    void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
              uint32_t renderPassType, SceneEffects& effects) override;
    KindRenderer* GetRenderer(RendererSet& renderers) override;

    const OrientedBox& GetBox() const { return m_box; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    float GetViewDepth() const { return m_viewDepth; }
    const ModelVisibilityList* GetVisibility() const { return m_pVisibility; }
    int32_t GetLodLevel() const { return m_lodLevel; }
    GeometryBatchInstance* GetInstance() const { return m_pInstance; }
    std::span<GeometryQuerySlot* const> GetQuerySlots() const { return m_querySlots; }
    bool IsTintStage() const { return m_tintStage; }

private:
    OrientedBox m_box;
    uint32_t m_drawFlags;
    float m_viewDepth;
    const ModelVisibilityList* m_pVisibility;
    int32_t m_lodLevel;
    GeometryBatchInstance* m_pInstance;
    std::span<GeometryQuerySlot* const> m_querySlots;
    bool m_tintStage;
};

} // namespace zun::graphics
