#pragma once
// The common base of the scene's static locations: a single Location, a
// CombinedLocation (many locations merged into one model) and a
// CombinedLocationSection (one location inside a combined one). It adds the
// location interface after the entity slots, keeps a weak pointer to itself
// (set when its owning shared pointer is made) and answers the near-water
// test for the water-reflection pass. Main thread only.

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/math/Quaternion.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class LocType;

struct LocationTransform {
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_translation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_scale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
};

enum class LocationClass : int32_t {
    LOCATION = 1,
    COMBINED_LOCATION = 2,
    COMBINED_LOCATION_SECTION = 3,
};

class LocationBase : public SceneEntity, public vmk::enable_shared_from_this<LocationBase> {
public:
    // Twenty tiles, squared, in fine units.
    static constexpr float NEAR_WATER_DISTANCE_SQUARED = 104857600.0f;
    static constexpr float SQUARE_UNITS = 32768.0f;

    LocationBase(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level,
                 LocationClass locationClass);

    virtual int32_t GetLocationTypeId() const = 0;
    virtual bool IsStandalone() const = 0;
    virtual void SetVarState(int32_t, int32_t, int32_t, int32_t) {}
    virtual const vmk::shared_ptr<LocType>& GetLocationType() const;
    virtual const vmk::shared_ptr<LocType>& GetBaseLocationType() const;
    virtual int32_t GetShape() const { return 0; }
    virtual int32_t GetRotation() const { return 0; }
    virtual LocationTransform GetTransform() const = 0;
    virtual int32_t GetRotatedLength() const { return 0; }
    virtual int32_t GetRotatedWidth() const { return 0; }
    virtual int32_t GetDecorOffset() const { return -1; }

    // Whether the answer is known; when it is, it is stored in the entity's
    // near-water flag. Unknown while a water container nearby is not ready
    // and no water already answered yes.
    static bool IsNearWater(const MapScene& scene, SceneEntity& entity);

    LocationClass GetLocationClass() const { return m_locationClass; }
    uint32_t GetLastUpdateTime() const { return m_lastUpdateTime; }
    void SetLastUpdateTime(uint32_t time) { m_lastUpdateTime = time; }

private:
    uint32_t m_lastUpdateTime = 0;
    LocationClass m_locationClass;
};

} // namespace zun::game
