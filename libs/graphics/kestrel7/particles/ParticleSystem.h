#pragma once
// Particle systems: the emitters and effectors of one model whose materials
// can share one texture atlas. Each emitter follows one of the model's
// particle sources and keeps its particles, which the depth pass measures
// and the sort orders back to front before the renderer draws them.
//
// Nothing here creates, moves or retires particles: the simulation writes
// the particle records; this code keeps, orders and prepares them.
//
// Content decides which definitions sources name and which materials those
// use, so neither stops the program: a source whose id is past the
// definition table is skipped with a warning, and a system refuses an
// emitter whose material cannot share its atlas (the caller then places it
// in another system). Main thread only.

#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/particles/ParticleDefinitions.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/WarningChannel.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/pool/PoolStatics.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zun::graphics {

class ModelParticleSource;
class ParticleManager;
class ParticleSystem;
class TextureAtlasManager;
class TextureAtlasReference;

// Content faults met by particle systems: unknown definitions and materials
// that cannot share a system.
extern WarningChannel g_particleWarnings;

// The particle systems' debug switches, all off by default.
struct ParticleDebugSettings {
    // Each system's bounding box, in white.
    bool bounds = false;
    // A text at each emitter: definition, particles, ranges, links and
    // effectors, with its direction and triangle drawn as lines.
    bool info = false;
    // The triangles given to the emitters of definition `emitterId`: each
    // one's centre and unit normal, kept while the switch is on (at most
    // MAX_NORMALS) and drawn as a point, a line along the normal and the
    // entry's number; emptied when the switch is off.
    bool normals = false;
    int32_t emitterId = -1;
    static constexpr size_t MAX_NORMALS = 4096;
    std::vector<Vector3> normalCentres;
    std::vector<Vector3> normalDirections;

    static ParticleDebugSettings& Get();
};

class ParticleEmitter {
public:
    static constexpr int32_t INLINE_PARTICLES = 128;
    using ParticleList = vmk::small_vector<Particle, INLINE_PARTICLES>;

    // The source's id must name a definition of the manager's table.
    ParticleEmitter(vmk::shared_ptr<ModelParticleSource> emitterSource, ParticleManager* particleManager,
                    ParticleSystem* parentSystem);

    // Stores the world-space triangle.
    void SetPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    // Whether the source's material (resolved through the table, the
    // default record included) has this emitter's KS7 flag and viewport map.
    bool IsMaterialCompatible(const MaterialSettingsTable& materials, const ModelParticleSource& source) const;
    // The emitter's material record in the table.
    const MaterialSettings& GetMaterial(const MaterialSettingsTable& materials) const;

    const ModelParticleSource* GetSource() const { return m_emitterSource.get(); }
    const ParticleEmitterDefinition& GetDefinition() const { return *m_definition; }
    const std::array<Vector3, 3>& GetPoints() const { return m_points; }
    bool IsUpdated() const { return m_updated; }
    bool HavePointsChanged() const { return m_pointsChanged; }
    bool IsSingle() const { return m_singlePoint; }
    bool IsSticky() const { return m_sticky; }
    void SetSticky() { m_sticky = true; }
    bool IsDisabled() const { return m_disabled != 0; }
    void SetDisabled(bool disabled) { m_disabled = disabled ? 1 : 0; }
    uint64_t GetManagerValue() const { return m_managerValue; }
    float GetRandomValue() const { return m_randomValue; }
    const std::vector<int32_t>& GetAffectorList() const { return m_affectorList; }
    // Effectors as index + 1, then local effectors as ~index.
    const std::vector<int32_t>& GetEffectorList() const { return m_effectorList; }
    // The atlas settings slot of the material (column + 256 * row); 0: none.
    uint16_t GetMaterialSettingsSlot() const { return m_materialSettingsSlot; }
    void SetMaterialSettingsSlot(uint16_t slot) { m_materialSettingsSlot = slot; }
    // Set when the material no longer shares the system's atlas (the table
    // changed after the emitter joined): not drawn.
    bool HasMaterialConflict() const { return m_materialConflict; }
    void SetMaterialConflict(bool conflict) { m_materialConflict = conflict; }
    // Drawn and measured: neither disabled nor in conflict.
    bool IsDrawn() const { return m_disabled == 0 && !m_materialConflict; }

    // Where the debug text is drawn, and the emitter's direction; zero until
    // the simulation sets them.
    const Vector3& GetCentre() const { return m_centre; }
    const Vector3& GetDirection() const { return m_direction; }
    // "Emitter <id> (<particles>)", then the non-zero azimuth and zenith
    // ranges, the above and below links, the affectors with their vectors
    // and kinds, the local effectors, and the height values when linked.
    std::string BuildDebugText() const;
    // The text's colour: white, 0xFF00FFFF when linked above, and the low
    // byte cleared when linked below.
    uint32_t GetDebugTextColour() const;

    ParticleList& GetParticles() { return m_particles; }
    const ParticleList& GetParticles() const { return m_particles; }

private:
    vmk::shared_ptr<ModelParticleSource> m_emitterSource;
    const ParticleEmitterDefinition* m_definition = nullptr;
    ParticleManager* m_particleManager = nullptr;
    ParticleSystem* m_parentSystem = nullptr;
    uint64_t m_managerValue = 0;
    std::array<int32_t, 5> m_heightValues{};
    uint8_t m_debugOff = 0;
    int32_t m_reserved = -1;
    std::array<Vector3, 3> m_points{};
    Vector3 m_centre;
    Vector3 m_direction;
    bool m_updated = false;
    bool m_pointsChanged = true;
    std::array<int32_t, 2> m_counters{};
    bool m_sticky = false;
    bool m_singlePoint = false;
    bool m_materialConflict = false;
    ParticleList m_particles;
    int32_t m_disabled = 0;
    std::vector<int32_t> m_affectorList;
    std::vector<int32_t> m_effectorList;
    float m_randomValue = 0.0f;
    uint16_t m_materialSettingsSlot = 0;
};

class ParticleEffector {
public:
    ParticleEffector(vmk::shared_ptr<ModelParticleSource> effectorSource, ParticleManager* particleManager,
                     ParticleSystem* parentSystem);

    // Rows of the model's world matrix (row-vector form, no translation).
    void Update(const Vector3& position, const std::array<Vector3, 3>& rotation);

    const ModelParticleSource* GetSource() const { return m_effectorSource.get(); }
    const ParticleEffectorDefinition& GetDefinition() const { return *m_definition; }
    const Vector3& GetPosition() const { return m_position; }
    // The definition's vector rotated into the world.
    const Vector3& GetDirection() const { return m_direction; }

private:
    vmk::shared_ptr<ModelParticleSource> m_effectorSource;
    const ParticleEffectorDefinition* m_definition = nullptr;
    ParticleManager* m_particleManager = nullptr;
    ParticleSystem* m_parentSystem = nullptr;
    Vector3 m_position;
    Vector3 m_direction;
    std::array<float, 2> m_values{};
};

// A Drawable: once per view it measures and orders its particles and queues
// one particle item per supported pass (shadow map, reflection, main) into
// queue 2, which the particle renderer draws.
class ParticleSystem final : public Drawable {
public:
    static constexpr int32_t MAX_EMITTERS = 4096;
    static constexpr int32_t MAX_EFFECTORS = 4096;
    static constexpr int32_t DEFAULT_DRAW_FLAGS = 21;
    // Material flag bits.
    static constexpr uint32_t MATERIAL_KS7 = 1u << 0;
    static constexpr uint32_t MATERIAL_SOFT_PARTICLES = 1u << 1;
    static constexpr float DEFAULT_SOFT_PARTICLE_SCALE = 200.0f;
    // The passes whose shader slots the material uses (shadow map,
    // reflection, main), which is also its view mask.
    static constexpr uint32_t VIEW_MASK = 0x15;
    // The queue of every particle item: blended work, farthest first.
    static constexpr uint32_t QUEUE_INDEX = 2;

    using EmitterList = vmk::small_vector<ParticleEmitter, 4>;
    // Systems come from a pool of POOL_CAPACITY (then from the heap).
    static constexpr int POOL_CAPACITY = 64;
    using SystemHandle = vmk::unique_ptr<ParticleSystem>;
    using SystemList = std::vector<SystemHandle>;

    // Registers with the manager.
    explicit ParticleSystem(ParticleManager& manager);
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    // Empties the shader slots, drops the atlas reference and leaves the
    // manager's list.
    ~ParticleSystem() override;

    // The index in the model's list of the system that should hold the
    // source: the one that already has it, else the first whose emitters all
    // share the source's material kind and viewport map (an empty system
    // qualifies), else a new pooled system appended to the list.
    static size_t FindOrCreate(ParticleManager& manager, const MaterialSettingsTable& materials,
                               SystemList& systems, const vmk::shared_ptr<ModelParticleSource>& source);

    // Finds or appends the source's emitter (at most MAX_EMITTERS; beyond
    // that the source is ignored) and stores the triangle. Nothing happens
    // while either definition table is empty. A source whose id is past the
    // emitter table, or whose material cannot share this system's atlas, is
    // refused with a warning: false.
    bool UpdateEmitter(const MaterialSettingsTable& materials, const vmk::shared_ptr<ModelParticleSource>& source,
                       const Vector3& p0, const Vector3& p1, const Vector3& p2, bool sticky, bool disabled);
    // Finds or appends the source's effector (same limits and refusals) and
    // updates its position and direction from the world matrix's rows.
    bool UpdateEffector(const vmk::shared_ptr<ModelParticleSource>& source, const Vector3& position,
                        const std::array<Vector3, 3>& rotation);
    // Erases, in order, every emitter whose source is not listed.
    void RemoveEmittersNotIn(std::span<const vmk::shared_ptr<ModelParticleSource>> sources);

    // The depth pass and the sort: every drawn particle's depth becomes its
    // distance from the view plane (the view matrix's third column), the
    // nearest and farthest non-zero depths are kept, and each drawn
    // emitter's particles are ordered largest depth first. False when no
    // particle lies at a non-zero depth: nothing to queue.
    bool PrepareParticles(const Matrix4x4& view);

    // The material refresh: collects the emitters' distinct materials, takes
    // an atlas reference for them (the default atlas when they get none),
    // and gives every emitter its settings slot. An emitter whose material
    // no longer shares the collected kind or viewport map is left out with a
    // warning and not drawn. Without an atlas manager only the flags, the
    // viewport map and the conflicts are refreshed.
    void UpdateMaterial(const MaterialSettingsTable& materials, TextureAtlasManager* atlasManager);
    // Refreshes the material when an emitter was added since the last time.
    void UpdateMaterialIfDirty(const MaterialSettingsTable& materials, TextureAtlasManager* atlasManager);

    // Measures and orders the particles for the view, refreshes a dirty
    // material and queues an item for each pass of the view that particles
    // draw in: the shadow map (with translucent shadows), the reflection
    // and the main pass. Nothing when hidden, outside the view's kinds, or
    // when no particle lies at a non-zero depth. Other passes that may carry
    // particles (opaque, query depth) take nothing; any other pass is a
    // fault of the scene and stops the program.
    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    // With the debug switches on, the bounds and each emitter's text go to
    // the default debug-primitive collector (nothing without one).
    void DebugDraw(uint32_t renderPassType, const SceneViewData& view) override;

    ParticleManager& GetManager() const { return *m_particleManager; }
    EmitterList& GetEmitters() { return m_emitters; }
    const EmitterList& GetEmitters() const { return m_emitters; }
    const std::vector<ParticleEffector>& GetEffectors() const { return m_effectors; }
    ParticleEmitter* FindEmitter(const ModelParticleSource* source);
    ParticleEffector* FindEffector(const ModelParticleSource* source);

    RenderMaterial& GetRenderMaterial() { return m_material; }
    const RenderMaterial& GetRenderMaterial() const { return m_material; }
    // Empty after construction; the simulation may keep it around its
    // particles.
    const AABB& GetBounds() const { return m_bounds; }
    void SetBounds(const AABB& bounds) { m_bounds = bounds; }
    uint32_t GetMaterialFlags() const { return m_materialFlags; }
    int32_t GetViewportMapID() const { return m_viewportMapId; }
    const vmk::shared_ptr<TextureAtlasReference>& GetTextureAtlasReference() const { return m_atlasReference; }
    float GetSoftParticleScale() const { return m_softParticleScale; }
    bool IsMaterialDirty() const { return m_materialDirty; }
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    float GetNearestDepth() const { return m_nearestDepth; }
    float GetFarthestDepth() const { return m_farthestDepth; }

private:
    bool HasDefinitions() const;
    // Adjusts a colour pass's requested and effective defines and fetches
    // its shader.
    void PrepareColourPass(ShaderSlot& slot, RendererSet& renderers, SceneEffects& effects);

    RenderMaterial m_material;
    AABB m_bounds;
    uint32_t m_materialFlags = MATERIAL_SOFT_PARTICLES;
    int32_t m_viewportMapId = -1;
    vmk::shared_ptr<TextureAtlasReference> m_atlasReference;
    float m_softParticleScale = DEFAULT_SOFT_PARTICLE_SCALE;
    ParticleManager* m_particleManager;
    bool m_materialDirty = false;
    bool m_hidden = false;
    EmitterList m_emitters;
    std::vector<ParticleEffector> m_effectors;
    float m_nearestDepth;
    float m_farthestDepth;
};

} // namespace zun::graphics

namespace zun {

// The client registers the pool but makes no particle system.
template <>
struct PoolStorageOnFirstUse<graphics::ParticleSystem, graphics::ParticleSystem::POOL_CAPACITY> {
    static constexpr bool VALUE = true;
};

} // namespace zun
