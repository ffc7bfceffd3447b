#pragma once
// All render queues of one view: ten queues for each of the ten pass types.
// The scene owns the set, gives it to every drawable it asks to queue, then
// sorts and draws the queues in the order that docs/render-queues.md fixes.

#include "libs/graphics/kestrel7/renderer/RenderQueue.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"

#include <array>
#include <cstdint>

namespace zun {
class DrawCallState;
}

namespace zun::graphics {

class RendererSet;
class SceneEffects;
class SceneViewData;

class SceneRenderQueues {
public:
    static constexpr uint32_t QUEUES_PER_PASS = 10;

    // Every queue with the key type the project gives its index
    // (docs/render-queues.md).
    SceneRenderQueues();
    SceneRenderQueues(const SceneRenderQueues&) = delete;
    SceneRenderQueues& operator=(const SceneRenderQueues&) = delete;

    // A pass type of 10 or more, or a queue index of 10 or more, is a fault
    // of the caller and stops the program.
    RenderQueue& GetQueue(uint32_t renderPassType, uint32_t queueIndex);
    const RenderQueue& GetQueue(uint32_t renderPassType, uint32_t queueIndex) const;

    // The key type each queue index starts with.
    static int32_t DefaultKeyType(uint32_t queueIndex);

    // The order in which the scene draws the queues of one pass: opaque
    // work front to back first, then what blends over it (docs/render-queues.md).
    static constexpr std::array<uint32_t, QUEUES_PER_PASS> QUEUE_DRAW_ORDER = {0, 1, 6, 3, 4, 5, 2, 8, 9, 7};

    // Sorts the queues of one pass type, draws every item with the given
    // pass type in QUEUE_DRAW_ORDER, and releases the items.
    void DrawPass(uint32_t queuePassType, uint32_t drawPassType, RendererSet& renderers,
                  DrawCallState& drawCallState, const SceneViewData& view, SceneEffects& effects);

    // Sorts every queue by key.
    void SortAll();
    // Releases every item of every queue.
    void ClearAll();
    size_t GetTotalSize() const;

private:
    std::array<std::array<RenderQueue, QUEUES_PER_PASS>, SCENE_RENDER_PASS_NTYPES> m_queues;
};

} // namespace zun::graphics
