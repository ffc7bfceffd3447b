#include "libs/game/kestrel5/scene/entities/Water.h"

#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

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

void Water::Update(const SceneUpdateContext&, float, const Matrix4x4& worldTransform)
{
    m_transform = worldTransform;
}

WaterContainer::WaterContainer(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene)
    : SceneEntity(pNode, scene, SceneEntityType::WATERCONTAINER, 0)
{
}

} // namespace zun::game
