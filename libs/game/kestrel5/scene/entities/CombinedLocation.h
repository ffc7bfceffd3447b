#pragma once
// The scene entity that draws many static locations of one map square as a
// single merged model. It keeps one CombinedLocationEntry per merged
// location and a CombinedLocationSection for each that needs an entity of
// its own; each update it plays the members' loop and random sounds,
// blends its square's ambient lighting into the model, tints the model
// from its sections' highlights and moves its particle systems; each render
// pass it picks which members are hidden (initially hidden, roof removal,
// the visible level, flat ground decorations), withdrawing and restoring
// the hidden sections' height offsets, and queues its model. Unload removes
// the height offsets it still applies and lets go of everything.
//
// The creator (the combined-location build job) constructs it with a
// merged model and at least one entry, gives it its config provider, its
// sounds and delays, attaches its node, adds every entry's height offsets
// to the scene's grid, then calls HideInitiallyHiddenParts once.
// docs/scene-combined-location.md. Main thread only.

#include "libs/game/kestrel5/scene/entities/CombinedLocationEntry.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/game/kestrel5/scene/entities/PassVisibility.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class ConfigProvider;

// What a combined location asks of the particle systems of its model. The
// particle systems need the particle manager and material table of the
// engine, which this library does not reach, so the creator hands the
// location an implementation.
class CombinedLocationParticles {
public:
    virtual ~CombinedLocationParticles() = default;
    // Moves the model's particle sources by `world` into its systems; parts
    // hidden in `hidden` update as hidden.
    virtual void Update(graphics::Model& model, const Matrix4x4& world,
                        const graphics::ModelVisibilityList& hidden) = 0;
    virtual void Render(const SceneRenderContext& context) = 0;
    virtual void SetInstancesFlag(bool flag) = 0;
    virtual bool HasFlaggedInstances() const = 0;
    // No particle system exists.
    virtual bool IsEmpty() const = 0;
    // Returns every particle system to its pool.
    virtual void Release() = 0;
};

class CombinedLocation : public LocationBase {
public:
    static constexpr int POOL_CAPACITY = 400;
    static constexpr uint8_t SHAPE_CENTREPIECE_STRAIGHT = 10;
    static constexpr uint8_t SHAPE_CENTREPIECE_DIAGONAL = 11;
    static constexpr uint8_t SHAPE_GROUND_DECOR = 22;
    // Render pass flags.
    static constexpr uint32_t PASS_SHADOW = 1u << 0;
    static constexpr uint32_t PASS_WATER = (1u << 2) | (1u << 7);
    static constexpr uint32_t PASS_WATER_REFLECTION = 1u << 2;
    static constexpr uint32_t PASS_FORWARD = (1u << 4) | (1u << 8);
    static constexpr uint32_t PASS_MINIMAP = 1u << 5;
    // Tiles whose flags carry this keep a location above the visible level.
    static constexpr int32_t TILE_FLAG_VISIBLE_ABOVE = 8;
    static constexpr int32_t NO_LEVEL_LIMIT = 4;
    static constexpr uint32_t FADE_IN_MS = 300;
    // The geometry draw flag of a model drawn with its fade.
    static constexpr uint32_t DRAW_FADES = 1u << 11;
    // The largest range the shared generator draws below.
    static constexpr int64_t MAX_DRAW = 65535;

    // `model` must be set, and hold geometry, billboards or particle
    // sources unless one of the face flags is set; `entries` must not be
    // empty (the build job's invariants). An entry with a section whose
    // ground-decoration offset disagrees with its type gets no section, with
    // a warning.
    CombinedLocation(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, bool hasOpaqueFaces,
                     bool hasAlphaFaces, uint8_t castsShadows, uint8_t noTerrainFlag,
                     const vmk::shared_ptr<graphics::Model>& model, const vmk::vector<CombinedLocationEntry>& entries);
    ~CombinedLocation() override;

    // From the pool (the heap when it is full), with its weak self pointer.
    static vmk::shared_ptr<CombinedLocation> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                                    bool hasOpaqueFaces, bool hasAlphaFaces, uint8_t castsShadows,
                                                    uint8_t noTerrainFlag,
                                                    const vmk::shared_ptr<graphics::Model>& model,
                                                    const vmk::vector<CombinedLocationEntry>& entries);

    // SceneEntity. `time` is the scene's update time in milliseconds.
    void Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform) override;
    void SetInstancesFlag(bool flag) override;
    bool HasFlaggedInstances() const override;
    void Render(const SceneRenderContext& context) override;
    void Unload() override;

    // LocationBase.
    int32_t GetLocationTypeId() const override { return -1; }
    bool IsStandalone() const override { return false; }
    LocationTransform GetTransform() const override { return LocationTransform(); }

    // The emitter's step, then the members' loop sounds; false when no sound
    // may play.
    bool UpdateSounds();
    // Counts every random-sound member down by `elapsedMs` and plays one of
    // its ids when it runs out.
    void UpdateRandomSounds(int32_t elapsedMs);
    // Tints the model from the sections' highlight states.
    void UpdateHighlight(uint32_t time, float deltaSeconds);

    // Pass visibility.
    void HideInitiallyHiddenParts();
    // Null for a pass without hidden or highlighted parts. The four flags
    // must name one kind of pass (one flag, or three).
    const PartStateMap* SelectPassState(const SceneRenderContext& context, bool shadow, bool water, bool forward,
                                        bool minimap);
    void SetHideFlags(PassVisibility& pass, CombinedLocationEntry& entry, uint8_t flags);
    void HideInAllPasses(CombinedLocationEntry& entry, uint8_t flags);
    void ApplyRoofRemoval(PassVisibility& pass);
    void ApplyLevelHiding(int32_t level, bool notify, PassVisibility& pass);
    void ApplyGroundDecorationHiding(PassVisibility& pass, bool hide);
    void DrawDebugText(bool forward);
    // The label of one entry (at most `size` - 1 characters and a
    // terminating zero); returns its length.
    size_t FormatLabel(CombinedLocationEntry& entry, char* pBuffer, size_t size);
    static constexpr size_t LABEL_SIZE = 512;
    // Developer switches, off at start.
    static bool s_debugLabelsAll;
    static bool s_debugLabelUnderCursor;
    // The fade-in of new combined locations, on at start.
    static bool s_fadeInEnabled;
    // The clock (milliseconds) the fade-in and the ambient-light blend
    // read: the engine's frame clock, as a single location's lighting reads
    // it; tests set their own.
    static uint64_t (*s_clockMs)();

    void SetConfigProvider(const ConfigProvider* pProvider) { m_pConfigProvider = pProvider; }
    // The build job's list; sizes and zeroes the delays.
    void SetSounds(vmk::vector<AmbientSoundEntry> sounds);
    void SetParticles(std::unique_ptr<CombinedLocationParticles> particles) { m_particles = std::move(particles); }

    const vmk::vector<CombinedLocationEntry>& GetEntries() const { return m_entries; }
    vmk::vector<CombinedLocationEntry>& GetEntries() { return m_entries; }
    const vmk::vector<AmbientSoundEntry>& GetSounds() const { return m_sounds; }
    const vmk::vector<int32_t>& GetSoundDelays() const { return m_soundDelays; }
    const vmk::shared_ptr<graphics::Model>& GetModel() const { return m_model; }
    const PassVisibility& GetForward() const { return m_forward; }
    const PassVisibility& GetReflection() const { return m_reflection; }
    const PassVisibility& GetMinimap() const { return m_minimap; }
    const PartStateMap& GetParticleParts() const { return m_particleParts; }
    uint8_t IsNearWaterKnown() const { return m_nearWaterKnown; }
    // The list handed to the model by the last Render (empty when none).
    const graphics::ModelVisibilityList& GetLastVisibility() const { return m_visibility; }

private:
    void CreateSection(CombinedLocationEntry& entry);
    void UpdateAmbientLight();
    void UpdateParticles(const Matrix4x4& worldTransform);
    // A member's forward hide flags went from `before` to the present ones:
    // its section follows them, and its height offsets are withdrawn when it
    // becomes hidden and restored when it is shown again.
    void SyncSection(CombinedLocationEntry& entry, uint8_t before);
    // Hides (or shows) a member in one pass for the roof and level steps;
    // true when its flags changed.
    bool SetRoofHidden(PassVisibility& pass, CombinedLocationEntry& entry, bool hidden, bool notify);
    int32_t GetCombinedTileFlags(const CombinedLocationEntry& entry) const;

    const ConfigProvider* m_pConfigProvider = nullptr;
    uint8_t m_castsShadows;
    uint8_t m_noTerrainFlag;
    vmk::vector<CombinedLocationEntry> m_entries;
    uint8_t m_nearWaterKnown = 0;
    vmk::vector<AmbientSoundEntry> m_sounds;
    vmk::vector<int32_t> m_soundDelays;
    vmk::shared_ptr<graphics::Model> m_model;
    std::unique_ptr<CombinedLocationParticles> m_particles;
    PartStateMap m_particleParts;
    graphics::ModelVisibilityList m_particleVisibility;
    PassVisibility m_forward;
    PassVisibility m_reflection;
    PassVisibility m_minimap;
    graphics::ModelVisibilityList m_visibility;
    uint32_t m_lastFrame = 0;
};

} // namespace zun::game
