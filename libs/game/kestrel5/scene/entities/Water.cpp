#include "libs/game/kestrel5/scene/entities/Water.h"

#include "libs/graphics/kestrel7/water/WaterPatch.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <utility>

namespace zun::game {

vmk::shared_ptr<Water> Water::Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                     int32_t level)
{
    return MakeSharedPool<Water, POOL_CAPACITY>::Create(pNode, scene, level);
}

vmk::unique_ptr<WaterContainer> WaterContainer::Create(graphics::GraphNode* pNode,
                                                       const vmk::shared_ptr<MapScene>& scene)
{
    return MakeUniquePool<WaterContainer, POOL_CAPACITY>::Create(pNode, scene);
}

Water::Water(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level)
    : SceneEntity(pNode, scene, SceneEntityType::WATER, level)
{
}

Water::~Water()
{
    ReleasePatch();
}

void Water::ReleasePatch()
{
    // The patch may outlive the entity: it must not keep pointing at this
    // entity's transform.
    if (m_patch != nullptr && m_patch->GetModelMatrixPointer() == &m_transform) {
        m_patch->SetModelMatrix(nullptr);
    }
    m_patch = nullptr;
}

void Water::SetPatch(vmk::shared_ptr<graphics::WaterPatch> patch)
{
    if (patch == m_patch) {
        return;
    }
    ReleasePatch();
    m_patch = std::move(patch);
    if (m_patch != nullptr) {
        m_patch->SetModelMatrix(&m_transform);
    }
}

void Water::Update(const SceneUpdateContext&, float time, const Matrix4x4& worldTransform)
{
    m_transform = worldTransform;
    if (m_patch == nullptr) {
        return;
    }
    graphics::WaterMaterial& material = m_patch->GetMaterial();
    graphics::WaterParameters& parameters = material.GetParameters();
    parameters.tick = time;
    parameters.flowFade = material.GetTickFade(time);
}

void Water::Render(const SceneRenderContext& context)
{
    if (!IsRenderable()) {
        return;
    }
    if (context.m_pQueues == nullptr || context.m_pRenderers == nullptr || context.m_pViewData == nullptr ||
        context.m_pEffects == nullptr) {
        return;
    }
    m_patch->AddToRenderPass(*context.m_pQueues, *context.m_pRenderers, *context.m_pViewData, *context.m_pEffects);
}

WaterContainer::WaterContainer(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene)
    : SceneEntity(pNode, scene, SceneEntityType::WATERCONTAINER, 0)
{
}

} // namespace zun::game
