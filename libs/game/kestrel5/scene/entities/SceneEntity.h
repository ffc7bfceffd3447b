#pragma once
// The base of everything the engine places in the scene of the loaded map
// squares: map squares, terrain, water and locations. An entity owns one
// scene-graph node (position and bounds), belongs to one MapScene through a
// shared pointer, has a kind and a level, plays sounds as a SoundEmitter, and
// offers the fixed table of virtual operations that the scene's update,
// render and picking loops call. The kinds override the slots they need; the
// defaults here are cheap constant answers, called for every entity every
// frame. Main thread only.
//
// The node's user data is the owner back-pointer: the entity sets it to
// itself, so a child node's entity can mark the entity that contains it.

#include "libs/game/kestrel5/audio/SoundEmitter.h"
#include "libs/game/kestrel5/audio/SoundResourceManager.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/ScreenCircle.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun::graphics {
class GraphNode;
class RendererSet;
class SceneEffects;
class SceneRenderQueues;
class SceneViewData;
} // namespace zun::graphics

namespace zun::game {

class MapScene;

enum class SceneEntityType : int32_t {
    LOCATION = 0,
    NPC = 1,
    PLAYER = 2,
    OBJECT = 3,
    SPOTANIM = 4,
    PROJANIM = 5,
    TERRAIN = 6,
    WATER = 7,
    COMBINEDLOCATION = 8,
    LOCATIONCONTAINER = 9,
    MAPSQUARE = 10,
    LIGHTSOURCE = 11,
    COMBINEDLOCATIONSECTION = 12,
    HINTARROW = 13,
    HINTTRAIL = 14,
    WATERCONTAINER = 15,
    TERRAINIMPOSTOR = 16,
    HINTTRAILPOINT = 17,
    HINTARROWPOINTER = 18,
};

// The kind's name, "UNKNOWN" outside the table.
const char* GetSceneEntityTypeName(SceneEntityType kind);

// What the scene's loops hand to the update, render and pick slots; the kinds
// read the members they need.
struct SceneUpdateContext {
    uint32_t m_frame = 0;
};
struct SceneRenderContext {
    const MapScene* m_pView = nullptr;
    uint32_t m_passFlags = 0;
    int32_t m_value = 0;
    void* m_pPassData = nullptr;
    int32_t m_passArgument = 0;
    // The engine's queues of the frame, with the renderers, the view and the
    // effects they are queued for; kinds that queue drawables need all four
    // (without them they queue nothing).
    graphics::SceneRenderQueues* m_pQueues = nullptr;
    graphics::RendererSet* m_pRenderers = nullptr;
    const graphics::SceneViewData* m_pViewData = nullptr;
    graphics::SceneEffects* m_pEffects = nullptr;
};
// A pick ray: from m_origin along m_direction, as far as m_distance lengths
// of the direction (0: without an end).
struct ScenePickQuery {
    Vector3 m_origin;
    Vector3 m_direction;
    float m_distance = 0.0f;
};

// The first eleven operations of every scene object.
class SceneObject {
public:
    virtual ~SceneObject() = default;
    virtual bool IsBuilt() const { return false; }
    virtual bool HasGeometry() const { return false; }
    virtual bool QueryHookA() const { return false; }
    virtual bool QueryHookB() const { return false; }
    virtual void MarkDirty() {}
    virtual void EventHookA() {}
    virtual void EventHookB() {}
    virtual void GetKindWeights(float& a, float& b) const
    {
        a = 0.0f;
        b = 0.0f;
    }
    virtual float GetUnitFactor() const { return 1.0f; }
};

class SceneEntity : public SceneObject, public SoundEmitter, public SoundEntity {
public:
    // Sound id, second sound value (loops), volume, volume percentage (-1:
    // none), range in tiles, pitch.
    using SoundCallback = std::function<void(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&)>;

    static constexpr uint8_t UPDATE_COUNTER_MAX = 6;
    static constexpr int32_t TILE_UNITS = 512;

    // Takes ownership of `pNode`.
    SceneEntity(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, SceneEntityType kind,
                int32_t level);
    ~SceneEntity() override;
    SceneEntity(const SceneEntity&) = delete;
    SceneEntity& operator=(const SceneEntity&) = delete;

    // SceneObject's slots.
    bool IsBuilt() const override { return m_built != 0; }
    bool HasGeometry() const override { return true; }
    bool QueryHookA() const override { return false; }
    bool QueryHookB() const override { return false; }
    // Marks the entity out of date once, and passes the mark to the entity
    // that owns the parent node.
    void MarkDirty() override;
    void EventHookA() override {}
    void EventHookB() override {}
    void GetKindWeights(float& a, float& b) const override;
    float GetUnitFactor() const override { return 1.0f; }

    virtual void SetPosition(float x, float y, float z);
    virtual const Vector3& GetPosition() const;
    virtual Vector3& GetPositionMutable();
    virtual void SetHeight(float y);
    virtual bool UsesTrianglePicking() const { return false; }
    virtual bool PickTriangles(const ScenePickQuery&) { return false; }
    virtual void GetPositionXYZ(float& x, float& y, float& z) const;
    virtual const Vector3& GetWorldPosition() const;
    // The emitter's own step stays callable beside the scene's update.
    using SoundEmitter::Update;
    virtual void Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform);
    virtual void SetInstancesFlag(bool) {}
    virtual bool HasFlaggedInstances() const { return false; }
    virtual void Render(const SceneRenderContext&) {}
    virtual void CollectForPicking(MapScene&) {}
    virtual int32_t GetBoundsHeight() const;
    virtual int32_t QueryHookC() const { return 0; }
    virtual void Unload() {}
    virtual void EventHookC() {}
    virtual int32_t QueryHookD() const { return 0; }
    virtual int32_t QueryHookE() const { return -1; }
    virtual int32_t QueryHookF() const { return 0; }
    virtual uint32_t GetAudioFilterKey() const { return s_audioFilterKey; }
    // "{ KIND }" in one shared buffer, overwritten by the next call.
    virtual const char* GetDebugText() const;
    virtual void StartHighlightFlash(int32_t) {}
    virtual void SetHighlightCycle(int32_t) {}
    virtual void SetHighlight(int32_t, bool, int32_t) {}
    virtual bool IsRenderable() const { return true; }
    virtual int32_t GetSoundChannelId() const;
    virtual int32_t GetSoundTypeId() const;

    // The emitter sits at the node's world position.
    const float* GetSoundPosition() const override;
    // SoundEntity: the manager's view of the entity.
    SoundEmitter& GetSoundEmitter() override { return *this; }
    int32_t GetOwnerId() const override { return -1; }
    int32_t GetSoundKey() const override { return int32_t(GetAudioFilterKey()); }

    // The level, one higher on a bridge tile of the scene's grid.
    int32_t GetEffectiveLevel() const;
    // Whether the scene's cursor lies inside the entity's screen circle (the
    // stored one, or one projected now without storing it).
    bool IsCursorOver() const;
    // Projects the node's world bounds into the screen segment and circle;
    // returns whether the circle is valid.
    bool UpdateScreenBounds(const MapScene& scene);

    graphics::GraphNode* GetNode() const { return m_pNode; }
    SceneEntityType GetKind() const { return m_kind; }
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    int32_t GetRoofLevel() const { return m_roofLevel; }
    void SetRoofLevel(int32_t level) { m_roofLevel = level; }
    uint8_t GetRequestedUpdate() const { return m_requestedUpdate; }
    uint8_t GetProcessedUpdate() const { return m_processedUpdate; }
    void SetUpdateCounters(uint8_t requested, uint8_t processed)
    {
        m_requestedUpdate = requested;
        m_processedUpdate = processed;
    }
    // Equal counters: the content is current.
    bool IsUpToDate() const { return m_requestedUpdate == m_processedUpdate; }
    void SetBuilt(bool built) { m_built = built ? 1 : 0; }
    const ScreenBoxAxis& GetScreenSegment() const { return m_screenSegment; }
    const ScreenCircle& GetScreenCircle() const { return m_screenCircle; }
    uint8_t GetNearWaterFlag() const { return m_nearWater; }
    void SetNearWaterFlag(uint8_t value) { m_nearWater = value; }
    const SoundCallback& GetSoundCallback() const { return m_soundCallback; }
    const vmk::shared_ptr<MapScene>& GetScene() const { return m_scene; }

    static void SetAudioFilterKey(uint32_t key) { s_audioFilterKey = key; }

protected:
    graphics::GraphNode* m_pNode = nullptr;
    SceneEntityType m_kind;
    int32_t m_level = 0;
    int32_t m_roofLevel = -1;
    uint8_t m_requestedUpdate = UPDATE_COUNTER_MAX;
    uint8_t m_processedUpdate = UPDATE_COUNTER_MAX;
    uint8_t m_built = 0;
    ScreenBoxAxis m_screenSegment;
    ScreenCircle m_screenCircle;
    uint8_t m_nearWater = 1;
    SoundCallback m_soundCallback;
    vmk::shared_ptr<MapScene> m_scene;

private:
    void PlayCallbackSound(int32_t soundId, int32_t loops, int32_t volume, int32_t volumePercent, int32_t range,
                           int32_t pitch);

    static uint32_t s_audioFilterKey;
};

} // namespace zun::game
