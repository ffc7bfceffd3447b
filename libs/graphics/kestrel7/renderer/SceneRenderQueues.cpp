#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"

#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

SceneRenderQueues::SceneRenderQueues()
{
    for (auto& passQueues : m_queues) {
        for (uint32_t index = 0; index < QUEUES_PER_PASS; ++index) {
            passQueues[index].SetKeyType(DefaultKeyType(index));
        }
    }
}

int32_t SceneRenderQueues::DefaultKeyType(uint32_t queueIndex)
{
    switch (queueIndex) {
        case 0: // opaque
        case 1: // alpha-tested
            return SORT_KEY_TAG_SHADER_NEAR_FIRST;
        case 2: // blended, across all kinds
            return SORT_KEY_DEPTH_FAR_FIRST;
        case 3: // sky box, water, fading terrain
        case 4: // water under refraction
        case 5: // refracting geometry
            return SORT_KEY_TAG_DEPTH_FAR_FIRST;
        default: // 6: queried geometry; 7 to 9: highlights
            return SORT_KEY_TAG_DEPTH_NEAR_FIRST;
    }
}

RenderQueue& SceneRenderQueues::GetQueue(uint32_t renderPassType, uint32_t queueIndex)
{
    ZUN_ASSERT(renderPassType < SCENE_RENDER_PASS_NTYPES);
    ZUN_ASSERT(queueIndex < QUEUES_PER_PASS);
    return m_queues[renderPassType][queueIndex];
}

const RenderQueue& SceneRenderQueues::GetQueue(uint32_t renderPassType, uint32_t queueIndex) const
{
    ZUN_ASSERT(renderPassType < SCENE_RENDER_PASS_NTYPES);
    ZUN_ASSERT(queueIndex < QUEUES_PER_PASS);
    return m_queues[renderPassType][queueIndex];
}

void SceneRenderQueues::DrawPass(uint32_t queuePassType, uint32_t drawPassType, RendererSet& renderers,
                                 DrawCallState& drawCallState, const SceneViewData& view,
                                 SceneEffects& effects)
{
    ZUN_ASSERT(queuePassType < SCENE_RENDER_PASS_NTYPES);
    ZUN_ASSERT(drawPassType < SCENE_RENDER_PASS_NTYPES);
    for (uint32_t index : QUEUE_DRAW_ORDER) {
        RenderQueue& queue = m_queues[queuePassType][index];
        queue.Sort();
        for (const RenderQueueEntry& entry : queue.GetEntries()) {
            entry.pItem->Draw(renderers, drawCallState, view, drawPassType, effects);
        }
        queue.Clear();
    }
}

void SceneRenderQueues::SortAll()
{
    for (auto& passQueues : m_queues) {
        for (RenderQueue& queue : passQueues) {
            queue.Sort();
        }
    }
}

void SceneRenderQueues::ClearAll()
{
    for (auto& passQueues : m_queues) {
        for (RenderQueue& queue : passQueues) {
            queue.Clear();
        }
    }
}

size_t SceneRenderQueues::GetTotalSize() const
{
    size_t total = 0;
    for (const auto& passQueues : m_queues) {
        for (const RenderQueue& queue : passQueues) {
            total += queue.GetSize();
        }
    }
    return total;
}

} // namespace zun::graphics
