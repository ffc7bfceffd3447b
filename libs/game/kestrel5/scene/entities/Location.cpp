#include "libs/game/kestrel5/scene/entities/Location.h"

#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/entities/ActiveModelList.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPickQuery.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cstdio>

namespace zun::game {

bool Location::s_debugTextAll = false;
bool Location::s_debugTextUnderCursor = false;
bool Location::s_pickDebug = false;

Location::Location(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level,
                   int32_t locationId, const LocationPlacement& placement, uint8_t modelVariant, uint8_t noTerrainFlag,
                   TilePosition tile, TilePosition ownerTile, const vmk::shared_ptr<graphics::Model>& model)
    : LocationBase(pNode, scene, level, LocationClass::LOCATION)
    , m_locationId(locationId)
    , m_shape(placement.shape)
    , m_rotation(placement.rotation)
    , m_transform(placement.transform)
    , m_modelVariant(modelVariant)
    , m_noTerrainFlag(noTerrainFlag)
    , m_tileX(tile.x)
    , m_tileZ(tile.z)
    , m_ownerTileX(ownerTile.x)
    , m_ownerTileZ(ownerTile.z)
    , m_shownTypeId(locationId)
    , m_model(model, nullptr)
{
    if (m_model.IsTaskDone() && m_pNode != nullptr) {
        const AABB& box = m_model.GetAsset()->GetAABB();
        if (box.IsValid()) {
            m_pNode->SetLocalAABB(box);
        }
    }
}

Location::~Location()
{
    Unload();
    m_animatedModel = nullptr;
    m_animationSource = nullptr;
    m_resolvedType = nullptr;
    m_locationType = nullptr;
    m_baseLocationType = nullptr;
}

vmk::shared_ptr<ChangeLocationRequest> ChangeLocationRequest::Create(const vmk::shared_ptr<LocationBase>& location)
{
    return MakeSharedPool<ChangeLocationRequest, POOL_CAPACITY>::Create(location);
}

vmk::shared_ptr<Location> Location::Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                           int32_t level, int32_t locationId, const LocationPlacement& placement,
                                           uint8_t modelVariant, uint8_t noTerrainFlag, TilePosition tile,
                                           TilePosition ownerTile, const vmk::shared_ptr<graphics::Model>& model)
{
    // The pool's objects become shared-from-this through LocationBase.
    return MakeSharedPool<Location, POOL_CAPACITY>::Create(pNode, scene, level, locationId, placement, modelVariant,
                                                           noTerrainFlag, tile, ownerTile, model);
}

void Location::AttachTypes(const vmk::shared_ptr<LocType>& baseType, const ConfigProvider* pProvider,
                           const VarValueSource* pVarSource)
{
    m_baseLocationType = baseType;
    m_pConfigProvider = pProvider;
    m_pVarSource = pVarSource;
    if (baseType != nullptr && baseType->m_multiVariants.empty()) {
        m_locationType = baseType;
    }
}

void Location::ResolveVariant()
{
    // Only the resolved type counts: a variant not loaded yet, or an entry
    // of -1, leaves it empty.
    m_resolvedType = nullptr;
    if (m_pConfigProvider != nullptr) {
        static_cast<void>(m_baseLocationType->GetMultiLoc(m_resolvedType, m_pVarSource, *m_pConfigProvider));
    }
    if (m_baseLocationType->m_multiVariants.empty()) {
        return;
    }
    if (m_resolvedType == nullptr) {
        if (m_locationType != nullptr || m_model.GetAsset() != nullptr || m_model.GetJob() != nullptr) {
            Unload();
        }
        m_locationType = nullptr;
        m_shownTypeId = -1;
        m_typeChanged = 1;
        return;
    }
    if (m_resolvedType->GetMyID() != m_shownTypeId || m_locationType == nullptr) {
        // The model is kept; whoever rebuilds it reads modelStale.
        m_modelStale = 1;
        m_locationType = m_resolvedType;
        m_shownTypeId = m_resolvedType->GetMyID();
        MarkDirty();
        m_typeChanged = 1;
    }
}

void Location::Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform)
{
    if (m_baseLocationType == nullptr || m_disabled != 0) {
        return;
    }
    ResolveVariant();

    m_combinedValid = m_hasLocalTransform;
    if (m_hasLocalTransform != 0) {
        m_combinedTransform = worldTransform * m_localTransform;
    }
    const Matrix4x4& transform = m_hasLocalTransform != 0 ? m_combinedTransform : worldTransform;

    const auto timeMs = static_cast<uint32_t>(time);
    m_lastFrame = context.m_frame;
    m_lastTimeMs = timeMs;
    const int32_t elapsedMs = LocationHelpers::TakeElapsedTime(*this, timeMs);
    // Takes over a finished job's model.
    if (m_model.IsTaskDone()) {
        UpdateEnvironment(*m_model.GetAsset());
        UpdateHighlight(context.m_frame, float(elapsedMs) / 1000.0f);
    }
    if (m_animatedModel != nullptr) {
        UpdateAnimation(context.m_frame, timeMs, transform);
    }
    if (m_model.GetAsset() != nullptr) {
        ActiveModelList::GetSingleton().Add(m_model.GetAsset(), context.m_frame);
    }

    UpdateSounds();
    UpdateAmbientSound(elapsedMs);
}

namespace {

void ClearTint(graphics::Model& model)
{
    if (model.GetTintAmount() > 0.0f) {
        model.SetTint(model.GetTintFallbackColour(), 0.0f);
    }
}

} // namespace

void Location::UpdateAnimation(uint32_t frame, uint32_t timeMs, const Matrix4x4& transform)
{
    using Role = LocationAnimatedModel::Role;
    LocationAnimatedModel& animated = *m_animatedModel;
    // The override: the one set through SetVarState, else the shown type's
    // animation, else the base type's.
    int32_t overrideSequence = m_overrideSequence;
    if (overrideSequence == -1) {
        overrideSequence = m_locationType != nullptr ? m_locationType->GetAnimation() : -1;
        if (overrideSequence == -1 && m_baseLocationType != nullptr) {
            overrideSequence = m_baseLocationType->GetAnimation();
        }
    }
    // The default: the single animation of the shown type, else of the base
    // type.
    int32_t defaultSequence = -1;
    if (m_locationType != nullptr) {
        if (m_locationType->m_animations.size() == 1 && m_locationType->m_animations[0] != -1) {
            defaultSequence = m_locationType->m_animations[0];
        } else if (m_baseLocationType != nullptr && m_baseLocationType->m_animations.size() == 1) {
            defaultSequence = m_baseLocationType->m_animations[0];
        }
    }
    if (animated.IsIdle(Role::BASE) && defaultSequence != -1) {
        animated.PlayBase(defaultSequence);
    }
    if (animated.IsIdle(Role::OVERRIDE) && overrideSequence != -1 && overrideSequence != defaultSequence) {
        animated.QueueOverride(overrideSequence);
    }
    if (animated.IsIdle(Role::BASE) && animated.IsIdle(Role::OVERRIDE) && m_model.GetAsset() != nullptr) {
        m_model.GetAsset()->DetachAnimation();
    }
    animated.Advance(frame, timeMs);
    animated.UpdateTransforms(transform, frame);
}

void Location::UpdateEnvironment(graphics::Model& model) const
{
    ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
    if (const MapSquare* pSquare = m_scene->m_grid.GetSquare(m_tileX >> 6, m_tileZ >> 6)) {
        model.SetIrradiance(pSquare->m_environment.At(FrameClock::Get().GetFrameTimeMs()));
    }
}

void Location::UpdateHighlight(uint32_t cycle, float deltaSeconds)
{
    // The animated model's model when there is an animated model.
    graphics::Model* pModel = m_animatedModel != nullptr ? m_animatedModel->GetModel().get() : m_model.GetAsset().get();
    if (m_scene == nullptr || pModel == nullptr) {
        return;
    }
    const SceneView* pView = m_scene->m_pView;
    const HighlightSettings settings = pView != nullptr ? pView->m_highlight : HighlightSettings();
    if (settings.m_enabled[0] == 0 || settings.m_enabled[1] == 0 || settings.m_enabled[2] == 0) {
        ClearTint(*pModel);
        return;
    }
    uint32_t style = HighlightState::LOCATION_STYLE;
    float steady = 1.0f;
    const LocType* pType = m_locationType.get();
    const bool noModels = pType == nullptr || !pType->m_hasModels ||
                          (pType->m_highlightKind == 8 && m_forceHighlightStyle7 == 0);
    if (noModels) {
        if (m_highlight.m_phase == HighlightState::STEADY) {
            ClearTint(*pModel);
            return;
        }
        // With a shown type the steady factor follows its no-highlight flag.
        steady = pType == nullptr || m_forceHighlightStyle7 != 0 || !pType->m_noHighlight ? 1.0f : 0.0f;
    } else if (m_forceHighlightStyle7 != 0) {
        style = 7;
    } else {
        style = pType->m_highlightKind == 9 ? HighlightState::LOCATION_STYLE : uint32_t(pType->m_highlightKind);
        steady = pType->m_noHighlight ? 0.0f : 1.0f;
    }
    const HighlightStyle& chosen = GetHighlightStyle(style);
    if (chosen.m_mode == 2) {
        m_highlight.m_cycle = cycle;
    }
    HighlightState::Update(m_highlight, settings, cycle, deltaSeconds);
    HighlightTint tint;
    if (HighlightState::ComputeTint(chosen, m_highlight, settings, tint, steady)) {
        pModel->SetTint(Vector4(tint.m_red, tint.m_green, tint.m_blue, tint.m_alpha), tint.m_amount);
    } else {
        ClearTint(*pModel);
    }
}

void Location::StartHighlightFlash(int32_t cycle)
{
    HighlightState::StartFlash(m_highlight, uint32_t(cycle));
}

void Location::SetHighlightCycle(int32_t cycle)
{
    m_highlight.m_cycle = uint32_t(cycle);
}

void Location::SetHighlight(int32_t cycle, bool force, int32_t value)
{
    if (m_locationType == nullptr || !m_locationType->m_hasModels ||
        (m_locationType->m_highlightKind == 8 && m_forceHighlightStyle7 == 0) || m_scene == nullptr) {
        return;
    }
    const HighlightSettings settings = m_scene->m_pView != nullptr ? m_scene->m_pView->m_highlight : HighlightSettings();
    HighlightState::Mark(m_highlight, settings, uint32_t(cycle), force, value, m_locationType->m_noHighlight);
}

bool Location::UpdateSounds()
{
    if (m_locationType == nullptr) {
        // The emitter's own step still runs.
        SoundEmitter::Update();
        return false;
    }
    const LocType::LocationSoundData* pSource = m_locationType->m_soundData.get();
    LocationSoundData data;
    if (pSource != nullptr) {
        data.m_soundId = pSource->m_loopSoundId;
        data.m_volume = pSource->m_volume;
        data.m_rangeStartTiles = pSource->m_range;
        data.m_rangeEndTiles = pSource->m_extraRange;
        data.m_pitchMin = pSource->m_minRate;
        data.m_pitchMax = pSource->m_maxRate;
    }
    return UpdateLocationLoopSound(*this, pSource != nullptr ? &data : nullptr, GetOwnerId());
}

void Location::UpdateAmbientSound(int32_t elapsedMs)
{
    if (m_locationType == nullptr) {
        return;
    }
    const LocType::LocationSoundData* pData = m_locationType->m_soundData.get();
    if (pData == nullptr) {
        m_ambientSounds.m_soundIds.clear();
        return;
    }
    if (m_ambientSounds.m_soundIds != pData->m_ambientSoundIds) {
        m_ambientSounds.m_soundIds = pData->m_ambientSoundIds;
    }
    UpdateLocationRandomSounds(*this, m_ambientSounds, float(elapsedMs) / 1000.0f, [&](int32_t soundId) {
        const int32_t delayMs = LocationHelpers::PlayAmbientSound(
            *this, soundId, pData->m_volume, pData->m_ambientAttenuation, pData->m_range, pData->m_extraRange,
            pData->m_minRate, pData->m_maxRate, pData->m_minDelay, pData->m_maxDelay, GetSoundPosition(), m_level);
        return float(delayMs) / 1000.0f;
    });
}

void Location::SetInstancesFlag(bool flag)
{
    if (m_model.GetAsset() != nullptr) {
        m_model.GetAsset()->SetInstancesFlag(flag);
    }
    if (m_animatedModel != nullptr) {
        m_animatedModel->SetInstancesFlag(flag);
    }
}

bool Location::HasFlaggedInstances() const
{
    if (m_model.GetAsset() != nullptr && m_model.GetAsset()->HasFlaggedInstances()) {
        return true;
    }
    return m_animatedModel != nullptr && m_animatedModel->HasFlaggedInstances();
}

void Location::Unload()
{
    if (m_model.GetAsset() != nullptr) {
        m_model.GetAsset()->DetachAnimation();
    }
    m_model = BuildModelReference();
    m_resolvedType = nullptr;
    m_locationType = nullptr;
    if (m_animatedModel != nullptr) {
        m_animatedModel->Reset();
    }
    StopAllSounds();
}

void Location::SetVarState(int32_t sequence, int32_t b, int32_t c, int32_t d)
{
    m_overrideSequence = sequence;
    m_overrideArgs[0] = b;
    m_overrideArgs[1] = c;
    m_overrideArgs[2] = d;
    MarkDirty();
}

int32_t Location::GetRotatedLength() const
{
    ZUN_ASSERT_MSG(m_locationType != nullptr, "m_locationType != nullptr");
    return m_locationType->GetRotatedLength(m_rotation);
}

int32_t Location::GetRotatedWidth() const
{
    ZUN_ASSERT_MSG(m_locationType != nullptr, "m_locationType != nullptr");
    return m_locationType->GetRotatedWidth(m_rotation);
}

bool Location::IsRenderable() const
{
    if (m_baseLocationType == nullptr || m_locationType == nullptr || m_disabled != 0) {
        return false;
    }
    // IsTaskDone takes over a finished job's model; the reference is the
    // location's cache of it.
    auto& model = const_cast<BuildModelReference&>(m_model);
    if (!model.IsTaskDone()) {
        return false;
    }
    const graphics::Model& m = *model.GetAsset();
    if (m.GetConstructedState() != graphics::ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED) {
        return false;
    }
    if (m_animatedModel == nullptr && m.GetGeometryInstances().empty() && m.GetBillboardInstances().empty()) {
        return false;
    }
    if (m_locationType->m_hidden) {
        return false;
    }
    if (m_animationSource != nullptr && NeedsAnimatedModel()) {
        return m_animatedModel != nullptr && m_animatedModel->IsReady(m_lastFrame, m_lastTimeMs);
    }
    return true;
}

bool Location::NeedsAnimatedModel() const
{
    ZUN_ASSERT_MSG(m_locationType != nullptr,
                   "Location: needsAnimatedModel() called without valid location type available");
    auto& model = const_cast<BuildModelReference&>(m_model);
    ZUN_ASSERT_MSG(model.IsTaskDone() && model.GetAsset()->GetConstructedState() ==
                                             graphics::ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED,
                   "Location: needsAnimatedMode() called without valid model available");
    if (m_overrideSequence != -1 || m_locationType->GetAnimation() != -1 ||
        (m_baseLocationType != nullptr && m_baseLocationType->GetAnimation() != -1) ||
        m_locationType->m_needsAnimation) {
        return true;
    }
    using Role = LocationAnimatedModel::Role;
    return m_animatedModel != nullptr &&
           (!m_animatedModel->IsIdle(Role::BASE) || !m_animatedModel->IsIdle(Role::OVERRIDE));
}

bool Location::IsDrawnInPass(const SceneRenderContext& context)
{
    return IsRenderable() && PassesFilter(context.m_passFlags) &&
           ((context.m_passFlags & PASS_LEVEL_CULLING) == 0 || !IsCulled(context.m_passFlags));
}

bool Location::PassesFilter(uint32_t flags)
{
    if (m_locationType == nullptr) {
        return false;
    }
    if ((flags & PASS_WATER_REFLECTION) != 0) {
        if (m_noTerrainFlag != 0 || m_shape == SHAPE_GROUND_DECOR) {
            return false;
        }
        if (m_nearWaterKnown == 0 && m_scene != nullptr) {
            m_nearWaterKnown = IsNearWater(*m_scene, *this) ? 1 : 0;
        }
        if (GetNearWaterFlag() == 0) {
            return false;
        }
    } else if ((flags & PASS_SHADOW) != 0) {
        if (!m_locationType->CastsShadows(m_shape) || m_shape == SHAPE_GROUND_DECOR) {
            return false;
        }
    }
    return true;
}

bool Location::IsFootprintFlagged(int32_t flagLevel, int32_t width, int32_t length, bool roofRemoved) const
{
    for (int32_t x = m_tileX; x < m_tileX + width; ++x) {
        for (int32_t z = m_tileZ; z < m_tileZ + length; ++z) {
            if (roofRemoved ? m_scene->m_removeRoof.IsRoofRemoved(flagLevel, x, z)
                            : (std::max(m_scene->m_grid.GetTileFlags(flagLevel, x, z), 0) & TILE_FLAG_VISIBLE_ABOVE) ==
                                  0) {
                return roofRemoved;
            }
        }
    }
    return !roofRemoved;
}

bool Location::IsCulled(uint32_t passFlags) const
{
    ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
    const int32_t width = m_locationType != nullptr ? m_locationType->GetRotatedWidth(m_rotation) : 1;
    const int32_t length = m_locationType != nullptr ? m_locationType->GetRotatedLength(m_rotation) : 1;
    if (m_scene->m_removeRoof.GetAreaCount() > 0 && m_scene->m_roofRemovalEnabled != 0) {
        const bool removed = m_scene->m_removeRoof.IsRoofRemoved(m_level, m_tileX, m_tileZ);
        const int32_t flags = m_scene->m_grid.GetTileFlags(m_level, m_tileX, m_tileZ);
        if (removed && (flags == -1 || (flags & TILE_FLAG_VISIBLE_ABOVE) == 0)) {
            return true;
        }
        if (m_shape != 10 && m_shape != 11) {
            return false;
        }
        if ((width < 2 && length < 2) || removed) {
            return false;
        }
        // Culled when any footprint tile has its roof removed.
        return IsFootprintFlagged(m_level, width, length, true);
    }
    // The view's own level limit is the scene's here.
    const int32_t limit =
        (passFlags & PASS_VIEW_LEVEL) == 0 && (passFlags & (PASS_SHADOW | PASS_WATER_REFLECTION)) != 0
            ? 4
            : m_scene->m_visibleLevel;
    const int32_t footprintLevel = GetRoofLevel();
    if (footprintLevel == -1 || limit >= m_level || footprintLevel < limit) {
        return false;
    }
    return !IsFootprintFlagged(m_level, width, length, false);
}

void Location::CollectForPicking(MapScene& scene)
{
    if (!IsRenderable() || m_resolvedType == nullptr || !m_resolvedType->m_pickable || m_pNode == nullptr) {
        return;
    }
    if (!UpdateScreenBounds(scene) || !IsCursorOver()) {
        return;
    }
    if (s_pickDebug) {
        if (graphics::DebugPrimitiveCollector* pCollector = graphics::DebugPrimitiveCollectorBasic::GetCollector("")) {
            const float centre[2] = {float(m_screenCircle.m_x + scene.m_screenOffset[0]),
                                     float(m_screenCircle.m_y + scene.m_screenOffset[1])};
            pCollector->AddScreenCircles(centre, 1, {0x40000080u, 0}, float(m_screenCircle.m_radius));
            char text[64];
            std::snprintf(text, sizeof(text), "Pick[Location ID:%d]",
                          m_locationType != nullptr ? m_locationType->GetMyID() : -1);
            pCollector->AddText(m_pNode->GetWorldAABB().GetCentre(), text, {0x8000FF00u, 0});
        }
    }
    if (vmk::shared_ptr<LocationBase> self = weak_from_this().lock()) {
        scene.AddPickCandidate(self);
    }
}

bool Location::UsesTrianglePicking() const
{
    return m_locationType != nullptr && m_locationType->m_pickingShape == 0;
}

bool Location::PickTriangles(const ScenePickQuery& query)
{
    ZUN_ASSERT_MSG(UsesTrianglePicking(), "UsesTrianglePicking()");
    graphics::Model* pModel = nullptr;
    if (m_animatedModel != nullptr) {
        pModel = m_animatedModel->GetModel().get();
    } else if (m_model.IsTaskDone()) {
        pModel = m_model.GetAsset().get();
        if (m_pNode != nullptr) {
            pModel->SetParentTransform(m_pNode->UpdateWorldTransform());
        }
    }
    if (pModel == nullptr) {
        return false;
    }
    const float distance =
        graphics::PickRayDistance(*pModel, pModel->GetWorldTransform(), query.m_origin, query.m_direction);
    return distance >= 0.0f && (query.m_distance <= 0.0f || distance <= query.m_distance);
}

void Location::Render(const SceneRenderContext& context)
{
    if (!IsDrawnInPass(context) || m_pNode == nullptr) {
        return;
    }
    if (m_animatedModel != nullptr && m_animatedModel->GetModel() != nullptr) {
        const int32_t width = m_baseLocationType->GetRotatedWidth(m_rotation);
        const int32_t length = m_baseLocationType->GetRotatedLength(m_rotation);
        m_animatedModel->PlaceOnFootprint(m_pNode->GetWorldPosition(), width, length);
        m_animatedModel->SetWorldTransform(m_pNode->UpdateWorldTransform(), m_lastFrame);
        m_animatedModel->Render(context);
    } else if (context.m_pQueues != nullptr && context.m_pRenderers != nullptr && context.m_pViewData != nullptr &&
               context.m_pEffects != nullptr) {
        // IsRenderable took over the model and checked it is uploaded.
        graphics::Model& model = *m_model.GetAsset();
        model.SetParentTransform(m_pNode->UpdateWorldTransform());
        model.AddDrawables(*context.m_pQueues, *context.m_pRenderers, *context.m_pViewData, *context.m_pEffects);
    }
    if ((context.m_passFlags & PASS_LEVEL_CULLING) == 0) {
        return;
    }
    const bool wanted = s_debugTextAll || (s_debugTextUnderCursor && m_scene != nullptr && UpdateScreenBounds(*m_scene) &&
                                            IsCursorOver());
    if (!wanted) {
        return;
    }
    graphics::DebugPrimitiveCollector* pCollector = graphics::DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    char text[DEBUG_TEXT_SIZE];
    FormatDebugText(text, sizeof(text));
    pCollector->AddText(m_pNode->GetWorldPosition(), text, {0xFF80FF80u, 1});
    pCollector->AddAABB(m_pNode->GetWorldAABB(), {0x6080FF80u, 2});
}

size_t Location::FormatDebugText(char* pBuffer, size_t size) const
{
    DebugTextBuilder text(pBuffer, size);
    text.Add("[LOC] [%d,%d,%d] ", m_level, m_tileX & 63, m_tileZ & 63);
    const int32_t effectiveLevel = GetEffectiveLevel();
    if (effectiveLevel != m_level) {
        text.Add("(lvl %d) ", effectiveLevel);
    }
    const LocType* pType = m_resolvedType != nullptr ? m_resolvedType.get() : m_baseLocationType.get();
    if (pType != nullptr) {
        text.Add("%d", pType->GetMyID());
        if (!pType->m_name.empty()) {
            text.Add("(%s)", pType->m_name.c_str());
        }
        if (m_baseLocationType != nullptr && !m_baseLocationType->m_multiVariants.empty()) {
            int32_t value = 0;
            int32_t varpId = -1;
            int32_t varBitId = -1;
            int32_t holdingVarpId = -1;
            if (m_pConfigProvider != nullptr) {
                static_cast<void>(m_baseLocationType->GetMultiVarInfo(value, varpId, varBitId, holdingVarpId,
                                                                      m_pVarSource, *m_pConfigProvider));
            } else {
                varpId = m_baseLocationType->m_multiVarpId;
                varBitId = m_baseLocationType->m_multiVarBitId;
            }
            if (varBitId == -1) {
                text.Add("\nMulti Var %d=%d", varpId, value);
            } else {
                text.Add("\nMulti Varbit %d[in %d]=%d)", varBitId, holdingVarpId, value);
            }
        }
        if (m_baseLocationType.get() != pType && m_baseLocationType != nullptr) {
            text.Add("\nParentType=%d", m_baseLocationType->GetMyID());
            if (!m_baseLocationType->m_name.empty()) {
                text.Add("(%s)", m_baseLocationType->m_name.c_str());
            }
        }
    } else if (m_locationType != nullptr) {
        text.Add("[%d,%d,%d] %d, [%s]", m_level, m_tileX & 63, m_tileZ & 63, m_locationType->GetMyID(),
                 m_locationType->m_name.c_str());
    }

    if (m_pNode != nullptr) {
        const Vector3& position = m_pNode->GetWorldPosition();
        const auto x = static_cast<int32_t>(position.x);
        const auto y = static_cast<int32_t>(position.y);
        const auto z = static_cast<int32_t>(position.z);
        char where[128];
        std::snprintf(where, sizeof(where), "%d,%d,%d,%d,%d (+%d,+%d,Y=%d)", m_level, x >> 15, z >> 15, (x >> 9) & 63,
                      (z >> 9) & 63, x % 512, z % 512, y);
        text.Add("\nNode Position:%s", where);
    }
    text.Add("\n%s", LocShape::GetName(m_shape));

    if (m_animatedModel != nullptr) {
        using Role = LocationAnimatedModel::Role;
        static const struct {
            Role role;
            const char* name;
        } s_slots[] = {{Role::BASE, "anim"}, {Role::OVERRIDE, "override"}};
        for (const auto& slot : s_slots) {
            const LocationAnimatedModel::SlotDescription d = m_animatedModel->Describe(slot.role, m_lastFrame);
            if (d.sequence == -1) {
                continue;
            }
            if (d.ready) {
                text.Add("\n%s[seq:%d %d/%d (%d of %d) ON %d(%d)] %p", slot.name, d.sequence, d.frame, d.frameCount,
                         d.loop, d.length, d.syncCycle, d.requestCycle, d.pSlot);
            } else {
                text.Add("\n%s[seq:%d ON %d(%d)] NOT READY %p", slot.name, d.sequence, d.syncCycle, d.requestCycle,
                         d.pSlot);
            }
        }
    }

    if (pType != nullptr && (m_shape == 10 || m_shape == 11)) {
        const char* prefix = "\n<colour=ffffff>LocType: ";
        if (!IsUniformVector(pType->m_resize, 1.0f)) {
            text.AddVector(prefix, "Resize", pType->m_resize);
            prefix = ", ";
        }
        if (!IsUniformVector(pType->m_offset, 0.0f)) {
            text.AddVector(prefix, "Offset", pType->m_offset);
            prefix = ", ";
        }
        if (!IsUniformVector(pType->m_postOffset, 0.0f)) {
            text.AddVector(prefix, "Post-Offset", pType->m_postOffset);
            prefix = ", ";
        }
        if (pType->m_hillChange != 0) {
            const char* name = pType->m_hillChange >= 0 && pType->m_hillChange <= 5 ? HillChangeName(pType->m_hillChange)
                                                                                     : "";
            text.Add("%sHillChange=%s (skip:%s)", prefix, name, m_hillChangeSkip != 0 ? "yes" : "no");
            prefix = ", ";
        }
        if (m_rotation != 0) {
            static const char* const s_rotations[] = {"", "90", "180", "270"};
            text.Add("%sRotation90=%s", "\n<colour=ffff80>Location: ", s_rotations[m_rotation & 3]);
        }
    }
    return text.Length();
}

} // namespace zun::game
