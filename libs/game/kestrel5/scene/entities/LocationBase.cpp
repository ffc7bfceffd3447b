#include "libs/game/kestrel5/scene/entities/LocationBase.h"

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/entities/Water.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::game {

namespace {

const vmk::shared_ptr<LocType> g_noLocType;

// The squared distance between two boxes on the ground plane (0 when they
// overlap in x and z).
float EdgeDistanceSquaredXZ(const AABB& a, const AABB& b)
{
    const float dx = std::max({0.0f, a.GetMin().x - b.GetMax().x, b.GetMin().x - a.GetMax().x});
    const float dz = std::max({0.0f, a.GetMin().z - b.GetMax().z, b.GetMin().z - a.GetMax().z});
    return dx * dx + dz * dz;
}

int32_t SquareIndex(float fine)
{
    return int32_t(fine / LocationBase::SQUARE_UNITS);
}

} // namespace

LocationBase::LocationBase(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level,
                           LocationClass locationClass)
    : SceneEntity(pNode, scene, SceneEntityType::LOCATION, level), m_locationClass(locationClass)
{
}

const vmk::shared_ptr<LocType>& LocationBase::GetLocationType() const
{
    return g_noLocType;
}

const vmk::shared_ptr<LocType>& LocationBase::GetBaseLocationType() const
{
    return g_noLocType;
}

bool LocationBase::IsNearWater(const MapScene& scene, SceneEntity& entity)
{
    const AABB box = entity.GetNode()->GetWorldAABB();
    const int32_t minX = SquareIndex(box.GetMin().x) - 1;
    const int32_t maxX = SquareIndex(box.GetMax().x) + 1;
    const int32_t minZ = SquareIndex(box.GetMin().z) - 1;
    const int32_t maxZ = SquareIndex(box.GetMax().z) + 1;
    bool undecided = false;
    for (int32_t squareX = minX; squareX <= maxX; ++squareX) {
        for (int32_t squareZ = minZ; squareZ <= maxZ; ++squareZ) {
            const MapSquare* pSquare = scene.m_grid.GetSquare(squareX, squareZ);
            const WaterContainer* pContainer = pSquare != nullptr ? pSquare->GetWaterContainer() : nullptr;
            if (pContainer == nullptr) {
                continue;
            }
            if (!pContainer->IsReady()) {
                undecided = true;
                continue;
            }
            for (const auto& water : pContainer->m_waters) {
                ZUN_ASSERT(water != nullptr);
                // Water whose build record has not arrived has no patch to
                // reflect in yet.
                if (water->GetPatch() == nullptr) {
                    continue;
                }
                if (EdgeDistanceSquaredXZ(box, water->GetNode()->GetWorldAABB()) <= NEAR_WATER_DISTANCE_SQUARED) {
                    entity.SetNearWaterFlag(1);
                    return true;
                }
            }
        }
    }
    if (undecided) {
        return false;
    }
    entity.SetNearWaterFlag(0);
    return true;
}

} // namespace zun::game
