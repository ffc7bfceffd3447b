#pragma once
// The point lights of one map square: the light entities hanging under the
// square's node, the square's light records, the entities registered with
// its lights, and its registration with the point-light index. Main thread
// only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun::graphics {
class GraphNode;
}

namespace zun::game {

class SceneEntity;

// One static point light of a map square.
struct StaticPointLight {
    static constexpr int POOL_CAPACITY = 1024;
    static vmk::shared_ptr<StaticPointLight> Create();
    vmk::vector<float> m_values;
};

// An entity lit by the point lights of map squares: it keeps the key
// (squareX << 16) | squareZ of every square that registered it.
class PointLitEntity {
public:
    virtual ~PointLitEntity() = default;
    vmk::vector<uint32_t> m_squareKeys;
};

class MapSquarePointLights {
public:
    // Drops the square's registration with the point-light index.
    using IndexUnregister = std::function<void(int32_t squareX, int32_t squareZ)>;

    static uint32_t SquareKey(int32_t squareX, int32_t squareZ)
    {
        return (uint32_t(squareX) << 16) | uint32_t(squareZ & 0xFFFF);
    }

    MapSquarePointLights() = default;
    ~MapSquarePointLights();
    MapSquarePointLights(const MapSquarePointLights&) = delete;
    MapSquarePointLights& operator=(const MapSquarePointLights&) = delete;

    // Detaches and releases the lights, releases the records and the light
    // lists' pointers, and takes one occurrence of the square's key from
    // every registered entity before releasing them.
    void Clear(int32_t squareX, int32_t squareZ, graphics::GraphNode* pMapSquareNode);
    // Registers the square with the index under (squareX, squareZ).
    void RegisterWithIndex(int32_t squareX, int32_t squareZ, IndexUnregister unregister);
    // Drops the index registration (Unload's step before Clear).
    void ReleaseIndexRegistration();

    vmk::vector<vmk::shared_ptr<SceneEntity>> m_lights;
    vmk::vector<vmk::shared_ptr<StaticPointLight>> m_lightRecords;
    vmk::vector<vmk::shared_ptr<PointLitEntity>> m_registeredEntities;
    vmk::vector<vmk::vector<vmk::shared_ptr<SceneEntity>>> m_lightLists;
    bool IsRegistered() const { return m_registered; }

private:
    IndexUnregister m_indexUnregister;
    int32_t m_registrationX = 0;
    int32_t m_registrationZ = 0;
    bool m_registered = false;
};

} // namespace zun::game
