#include "libs/game/kestrel5/scene/entities/MapSquare.h"

#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <utility>

namespace zun::game {

graphics::IrradianceSHCoefs EnvironmentTransition::At(int64_t nowMs) const
{
    if (nowMs >= m_endMs) {
        return m_next;
    }
    if (nowMs < m_startMs) {
        return m_current;
    }
    const auto t = static_cast<float>(double(nowMs - m_startMs) / double(m_endMs - m_startMs));
    return m_current + (m_next - m_current) * t;
}

vmk::unique_ptr<EnvironmentLoader> EnvironmentLoader::Create()
{
    return MakeUniquePool<EnvironmentLoader, POOL_CAPACITY>::Create();
}

vmk::shared_ptr<MapSquare> MapSquare::Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                             int32_t squareX, int32_t squareZ)
{
    return MakeSharedPool<MapSquare, POOL_CAPACITY>::Create(pNode, scene, squareX, squareZ);
}

MapSquare::MapSquare(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t squareX,
                     int32_t squareZ)
    : SceneEntity(pNode, scene, SceneEntityType::MAPSQUARE, 0), m_squareX(squareX), m_squareZ(squareZ)
{
}

MapSquare::~MapSquare()
{
    // Children first, while the square's node still exists to leave.
    m_retainedContent.clear();
    m_nextWaterContainer.reset();
    m_nextTerrain.reset();
    m_nextEnvironmentLoader.reset();
    m_entityLists.clear();
    m_sharedContent.clear();
    m_environmentLoader.reset();
    m_waterContainer.reset();
    m_pointLights.ReleaseIndexRegistration();
    m_terrain.reset();
}

template <class Pointer>
void MapSquare::Adopt(Pointer& slot, Pointer child)
{
    UnloadSlot(slot);
    if (child && child->GetNode() != nullptr && m_pNode != nullptr) {
        m_pNode->AddChild(child->GetNode());
    }
    slot = std::move(child);
}

template <class Pointer>
void MapSquare::UnloadSlot(Pointer& slot)
{
    if (!slot) {
        return;
    }
    slot->Unload();
    if (slot->GetNode() != nullptr && m_pNode != nullptr) {
        m_pNode->RemoveChild(slot->GetNode());
    }
    slot.reset();
}

void MapSquare::SetTerrain(vmk::unique_ptr<Terrain> terrain)
{
    Adopt(m_terrain, std::move(terrain));
}

void MapSquare::SetNextTerrain(vmk::unique_ptr<Terrain> terrain)
{
    Adopt(m_nextTerrain, std::move(terrain));
}

void MapSquare::SetWaterContainer(vmk::unique_ptr<WaterContainer> water)
{
    Adopt(m_waterContainer, std::move(water));
}

void MapSquare::SetNextWaterContainer(vmk::unique_ptr<WaterContainer> water)
{
    Adopt(m_nextWaterContainer, std::move(water));
}

void MapSquare::AddEntity(size_t list, std::unique_ptr<SceneEntity> entity)
{
    if (m_entityLists.size() <= list) {
        m_entityLists.resize(list + 1);
    }
    if (entity && entity->GetNode() != nullptr && m_pNode != nullptr) {
        m_pNode->AddChild(entity->GetNode());
    }
    m_entityLists[list].push_back(std::move(entity));
}

void MapSquare::AddHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                                 int32_t offsetGroundDecor, int32_t offsetModel)
{
    if (m_terrain) {
        m_terrain->AddHeightOffsets(level, tileX, tileZ, sizeX, sizeZ, offsetGroundDecor, offsetModel);
    }
}

void MapSquare::RemoveHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                                    int32_t offsetGroundDecor, int32_t offsetModel)
{
    if (m_terrain) {
        m_terrain->RemoveHeightOffsets(level, tileX, tileZ, sizeX, sizeZ, offsetGroundDecor, offsetModel);
    }
}

void MapSquare::Unload()
{
    ++m_unloadCount;
    m_environmentLoader.reset();
    m_nextEnvironmentLoader.reset();
    UnloadSlot(m_terrain);
    m_terrainFlag = false;
    UnloadSlot(m_nextTerrain);
    UnloadSlot(m_waterContainer);
    UnloadSlot(m_nextWaterContainer);
    // Each entity's Unload comes before anything of it is released: the
    // kinds that build on workers drop their jobs there.
    for (auto& list : m_entityLists) {
        for (auto& entity : list) {
            UnloadSlot(entity);
        }
    }
    m_entityLists.clear();
    m_sharedContent.clear();
    m_pointLights.ReleaseIndexRegistration();
    if (m_pNode != nullptr) {
        m_pointLights.Clear(m_squareX, m_squareZ, m_pNode);
    }
    m_requestedUpdate = UPDATE_COUNTER_MAX;
}

} // namespace zun::game
