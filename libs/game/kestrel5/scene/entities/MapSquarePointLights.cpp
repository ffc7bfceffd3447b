#include "libs/game/kestrel5/scene/entities/MapSquarePointLights.h"

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <utility>

namespace zun::game {

vmk::shared_ptr<StaticPointLight> StaticPointLight::Create()
{
    return MakeSharedPool<StaticPointLight, POOL_CAPACITY>::Create();
}

MapSquarePointLights::~MapSquarePointLights()
{
    ReleaseIndexRegistration();
}

void MapSquarePointLights::RegisterWithIndex(int32_t squareX, int32_t squareZ, IndexUnregister unregister)
{
    ReleaseIndexRegistration();
    m_indexUnregister = std::move(unregister);
    m_registrationX = squareX;
    m_registrationZ = squareZ;
    m_registered = true;
}

void MapSquarePointLights::ReleaseIndexRegistration()
{
    if (m_indexUnregister) {
        IndexUnregister unregister = std::move(m_indexUnregister);
        m_indexUnregister = nullptr;
        unregister(m_registrationX, m_registrationZ);
    }
    m_registered = false;
}

void MapSquarePointLights::Clear(int32_t squareX, int32_t squareZ, graphics::GraphNode* pMapSquareNode)
{
    ZUN_ASSERT(pMapSquareNode != nullptr);
    for (auto& light : m_lights) {
        if (light && light->GetNode() != nullptr) {
            pMapSquareNode->RemoveChild(light->GetNode());
        }
    }
    m_lights.clear();
    m_lightRecords.clear();
    for (auto& list : m_lightLists) {
        list.clear();
    }
    const uint32_t key = SquareKey(squareX, squareZ);
    for (auto& entity : m_registeredEntities) {
        if (!entity) {
            continue;
        }
        auto& keys = entity->m_squareKeys;
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found != keys.end()) {
            keys.erase(found);
        }
    }
    m_registeredEntities.clear();
}

} // namespace zun::game
