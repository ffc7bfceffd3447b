#pragma once
// The scene entity of one stand-alone location: a world object of a map
// square with a model of its own. Every update it resolves the location
// type it shows (a multi-variant type follows a game variable), records its
// model in the frame's ActiveModelList, lights the model from its map
// square's environment transition and drives its loop and ambient sounds;
// per render pass it decides whether it is drawn (pass filters, roof
// removal and level culling) and queues its model. Picking tests a ray
// against the shown model's triangles.
//
// The constructor takes the placement and a ready model. The base type, the
// providers for variable lookups and, for a type without variants, the shown
// type are attached by the creator before the first update; until then the
// location is quiet and not renderable. A type switch keeps the model and
// raises typeChanged and modelStale for whoever rebuilds it; a resolution
// that selects no type unloads the location until a later one selects a
// type again. An optional animated model plays the shown type's default
// animation (and the override set through SetVarState) and is drawn in
// place of the static model when it shows a model of its own.
// docs/scene-location.md. Main thread only.

#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/audio/LocationSounds.h"
#include "libs/game/kestrel5/scene/HighlightState.h"
#include "libs/game/kestrel5/scene/entities/LocationAnimatedModel.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <memory>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class ConfigProvider;
class VarValueSource;

struct LocationPlacement {
    uint8_t shape = 0;
    uint8_t rotation = 0;
    LocationTransform transform;
};

struct TilePosition {
    int32_t x = 0;
    int32_t z = 0;
};

// A request about a location, kept in a shared pool of its own; it holds the
// location it is about.
class ChangeLocationRequest {
public:
    static constexpr int POOL_CAPACITY = 128;

    explicit ChangeLocationRequest(const vmk::shared_ptr<LocationBase>& location)
        : m_location(location)
    {
    }
    virtual ~ChangeLocationRequest() = default;

    // From the pool (the heap when it is full).
    static vmk::shared_ptr<ChangeLocationRequest> Create(const vmk::shared_ptr<LocationBase>& location);

    const vmk::shared_ptr<LocationBase>& GetLocation() const { return m_location; }

private:
    vmk::shared_ptr<LocationBase> m_location;
};

class Location : public LocationBase {
public:
    static constexpr int POOL_CAPACITY = 1024;
    static constexpr int32_t SHAPE_GROUND_DECOR = 22;
    // Render pass flags read here.
    static constexpr uint32_t PASS_SHADOW = 1;
    static constexpr uint32_t PASS_WATER_REFLECTION = 4;
    static constexpr uint32_t PASS_LEVEL_CULLING = 16;
    static constexpr uint32_t PASS_VIEW_LEVEL = 32;
    // Tiles whose flags carry this stay visible above the level limit.
    static constexpr int32_t TILE_FLAG_VISIBLE_ABOVE = 8;

    Location(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level, int32_t locationId,
             const LocationPlacement& placement, uint8_t modelVariant, uint8_t noTerrainFlag, TilePosition tile,
             TilePosition ownerTile, const vmk::shared_ptr<graphics::Model>& model);
    ~Location() override;

    // From the pool (the heap when it is full), with its weak self pointer.
    static vmk::shared_ptr<Location> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                            int32_t level, int32_t locationId, const LocationPlacement& placement,
                                            uint8_t modelVariant, uint8_t noTerrainFlag, TilePosition tile,
                                            TilePosition ownerTile, const vmk::shared_ptr<graphics::Model>& model);

    // SceneEntity.
    // `time` is the current time in milliseconds.
    void Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform) override;
    void SetInstancesFlag(bool flag) override;
    void StartHighlightFlash(int32_t cycle) override;
    void SetHighlightCycle(int32_t cycle) override;
    // The scene's marking rule, for types that show a highlight.
    void SetHighlight(int32_t cycle, bool force, int32_t value) override;
    bool HasFlaggedInstances() const override;
    void Unload() override;
    bool IsRenderable() const override;

    // LocationBase.
    int32_t GetLocationTypeId() const override { return m_locationId; }
    bool IsStandalone() const override { return true; }
    void SetVarState(int32_t sequence, int32_t b, int32_t c, int32_t d) override;
    const vmk::shared_ptr<LocType>& GetLocationType() const override { return m_locationType; }
    const vmk::shared_ptr<LocType>& GetBaseLocationType() const override { return m_baseLocationType; }
    int32_t GetShape() const override { return m_shape; }
    int32_t GetRotation() const override { return m_rotation; }
    LocationTransform GetTransform() const override { return m_transform; }
    // Need the shown type (asserted).
    int32_t GetRotatedLength() const override;
    int32_t GetRotatedWidth() const override;
    int32_t GetDecorOffset() const override { return m_decorOffset; }

    // The loop sound of the shown type; false when no sound may play or
    // there is no shown type.
    virtual bool UpdateSounds();

    // Whether the location is drawn in the pass of `context` (pass filter,
    // then roof and level culling in level-culling passes); false when not
    // renderable.
    bool IsDrawnInPass(const SceneRenderContext& context);
    // The pass filter alone: water reflections skip ground decorations and
    // locations flagged so, and ask the near-water test until it answers;
    // shadow passes skip ground decorations and types without shadows.
    bool PassesFilter(uint32_t passFlags);
    // Roof removal and level culling (passes with PASS_LEVEL_CULLING).
    bool IsCulled(uint32_t passFlags) const;

    // A renderable location whose resolved type is pickable and whose
    // screen circle holds the cursor joins the scene's pick candidates
    // (with the pick debug while its switch is on).
    void CollectForPicking(MapScene& scene) override;
    static bool s_pickDebug;
    // Whether the shown type is picked by its model's triangles.
    bool UsesTrianglePicking() const override;
    // Whether the query's ray meets a triangle of the shown model (the
    // animated model's when there is one, else the static model placed at
    // the node's world transform), within the query's distance. Needs
    // triangle picking (asserted).
    bool PickTriangles(const ScenePickQuery& query) override;

    // An animated model that shows a model of its own is placed and drawn;
    // otherwise the static model, placed at the node's world transform,
    // queues its drawables (when the context carries the queues, renderers,
    // view and effects). In level-culling passes it then adds the debug text
    // while a developer switch asks for it.
    void Render(const SceneRenderContext& context) override;
    // The developer's description of the location (at most `size` - 1
    // characters and a terminating zero); returns its length.
    size_t FormatDebugText(char* pBuffer, size_t size) const;
    static constexpr size_t DEBUG_TEXT_SIZE = 512;
    // Developer switches, off at start: the debug text for every location,
    // or for the one under the cursor.
    static bool s_debugTextAll;
    static bool s_debugTextUnderCursor;

    // Attached by the creator (see the header comment).
    void AttachTypes(const vmk::shared_ptr<LocType>& baseType, const ConfigProvider* pProvider,
                     const VarValueSource* pVarSource);

    // The animated model (owned) and the animation source; with a source,
    // a location that needs animation is drawn only while its animated model
    // is ready.
    void SetAnimatedModel(std::unique_ptr<LocationAnimatedModel> animatedModel)
    {
        m_animatedModel = std::move(animatedModel);
    }
    LocationAnimatedModel* GetAnimatedModel() const { return m_animatedModel.get(); }
    void SetAnimationSource(const vmk::shared_ptr<graphics::Model>& source) { m_animationSource = source; }
    // Whether the location asks for an animated model: an override, an
    // animation of the shown or base type, the shown type's needs-animation
    // flag, or a busy slot of the animated model. Needs the shown type and
    // an uploaded model (asserted).
    bool NeedsAnimatedModel() const;

    const BuildModelReference& GetModelReference() const { return m_model; }
    const vmk::shared_ptr<LocType>& GetResolvedType() const { return m_resolvedType; }
    int32_t GetShownTypeId() const { return m_shownTypeId; }
    uint8_t HasTypeChanged() const { return m_typeChanged; }
    uint8_t IsModelStale() const { return m_modelStale; }
    void ClearTypeChange()
    {
        m_typeChanged = 0;
        m_modelStale = 0;
    }
    bool IsCombinedValid() const { return m_combinedValid != 0; }
    const Matrix4x4& GetCombinedTransform() const { return m_combinedTransform; }
    void SetLocalTransform(const Matrix4x4& transform, bool enabled)
    {
        m_localTransform = transform;
        m_hasLocalTransform = enabled ? 1 : 0;
    }
    void SetFootprint(int32_t widthTiles, int32_t lengthTiles)
    {
        m_widthTiles = widthTiles;
        m_lengthTiles = lengthTiles;
    }
    void SetDecorOffset(int32_t offset) { m_decorOffset = offset; }
    void SetDisabled(bool disabled) { m_disabled = disabled ? 1 : 0; }
    int32_t GetOverrideSequence() const { return m_overrideSequence; }
    const LocationRandomSounds& GetAmbientSounds() const { return m_ambientSounds; }
    uint8_t GetModelVariant() const { return m_modelVariant; }
    TilePosition GetOwnerTile() const { return {m_ownerTileX, m_ownerTileZ}; }
    const HighlightState& GetHighlight() const { return m_highlight; }
    void SetForceHighlightStyle7(bool force) { m_forceHighlightStyle7 = force ? 1 : 0; }
    int32_t GetTileX() const { return m_tileX; }
    int32_t GetTileZ() const { return m_tileZ; }
    uint8_t GetHillChangeSkip() const { return m_hillChangeSkip; }

    uint8_t m_extraFlag = 6;
    uint8_t m_decorByte = 0;

private:
    void ResolveVariant();
    // The model's irradiance from the square's environment transition at
    // the frame clock's time.
    void UpdateEnvironment(graphics::Model& model) const;
    // The model's tint from the highlight state, in update `cycle`.
    void UpdateHighlight(uint32_t cycle, float deltaSeconds);
    void UpdateAmbientSound(int32_t elapsedMs);
    // Starts the default and override sequences and advances the animated
    // model.
    void UpdateAnimation(uint32_t frame, uint32_t timeMs, const Matrix4x4& transform);
    bool IsFootprintFlagged(int32_t flagLevel, int32_t width, int32_t length, bool roofRemoved) const;

    const ConfigProvider* m_pConfigProvider = nullptr;
    const VarValueSource* m_pVarSource = nullptr;
    int32_t m_locationId;
    uint8_t m_typeChanged = 0;
    vmk::shared_ptr<LocType> m_baseLocationType;
    vmk::shared_ptr<LocType> m_locationType;
    uint8_t m_shape;
    uint8_t m_rotation;
    LocationTransform m_transform;
    uint8_t m_modelVariant;
    uint8_t m_noTerrainFlag;
    uint8_t m_hillChangeSkip = 0;
    int32_t m_tileX;
    int32_t m_tileZ;
    int32_t m_ownerTileX;
    int32_t m_ownerTileZ;
    int32_t m_widthTiles = 1;
    int32_t m_lengthTiles = 1;
    int32_t m_decorOffset = -1;
    uint8_t m_disabled = 0;
    vmk::shared_ptr<LocType> m_resolvedType;
    int32_t m_shownTypeId;
    vmk::shared_ptr<graphics::Model> m_animationSource;
    Matrix4x4 m_localTransform;
    uint8_t m_hasLocalTransform = 0;
    Matrix4x4 m_combinedTransform;
    uint8_t m_combinedValid = 0;
    BuildModelReference m_model;
    uint8_t m_modelStale = 0;
    uint8_t m_nearWaterKnown = 0;
    HighlightState m_highlight;
    uint8_t m_forceHighlightStyle7 = 0;
    std::unique_ptr<LocationAnimatedModel> m_animatedModel;
    int32_t m_overrideSequence = -1;
    int32_t m_overrideArgs[3] = {};
    // The ambient sounds' countdown (seconds) and the shown type's ids.
    LocationRandomSounds m_ambientSounds;
    // The frame and time of the last update, for the readiness test of
    // IsRenderable and for Render.
    uint32_t m_lastFrame = 0;
    uint32_t m_lastTimeMs = 0;
};

} // namespace zun::game
