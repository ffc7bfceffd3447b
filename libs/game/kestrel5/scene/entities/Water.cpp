#include "libs/game/kestrel5/scene/entities/Water.h"

namespace zun::game {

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
