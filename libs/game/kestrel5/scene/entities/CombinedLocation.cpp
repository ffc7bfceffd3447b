#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"

#include "libs/audio/SoundInstance.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/ActiveModelList.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocationSection.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/math/Random.h"
#include "libs/math/colour/ColourUtils.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cmath>

namespace zun::game {

bool CombinedLocation::s_debugLabelsAll = false;
bool CombinedLocation::s_debugLabelUnderCursor = false;
bool CombinedLocation::s_fadeInEnabled = true;
uint64_t (*CombinedLocation::s_clockMs)() = [] { return uint64_t(FrameClock::Get().GetFrameTimeMs()); };

namespace {

constexpr float QUARTER_PI = 0.78539816339744831f;

// A turn of `h` x 2 about the vertical axis.
Quaternion VerticalTurn(float h)
{
    Quaternion q;
    q.y = std::sin(h);
    q.w = std::cos(h);
    return q;
}

// The rotation of `q` as a matrix of row vectors, as the graph nodes build
// it.
Matrix4x4 RotationMatrix(const Quaternion& q)
{
    Matrix4x4 m = Matrix4x4::Identity();
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    m.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m.m[0][1] = 2.0f * x * y + 2.0f * w * z;
    m.m[0][2] = 2.0f * x * z - 2.0f * w * y;
    m.m[1][0] = 2.0f * x * y - 2.0f * w * z;
    m.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m.m[1][2] = 2.0f * y * z + 2.0f * w * x;
    m.m[2][0] = 2.0f * x * z + 2.0f * w * y;
    m.m[2][1] = 2.0f * y * z - 2.0f * w * x;
    m.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return m;
}

void ClearSteadyTint(graphics::Model& model)
{
    if (model.GetTintColour().w > 0.0f) {
        model.SetTint(Vector4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    }
}

void ClearFlashTint(graphics::Model& model)
{
    if (model.GetSecondaryTintColour().w > 0.0f) {
        model.SetSecondaryTint(Vector4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    }
}

// min + a draw below (max - min); ranges past what the generator draws are
// cut at its limit, empty ones give min.
int32_t DrawRate(int32_t minimum, int32_t maximum)
{
    const int64_t span = std::min<int64_t>(int64_t(maximum) - minimum, CombinedLocation::MAX_DRAW);
    return span > 0 ? minimum + Random::NextInt(int32_t(span)) : minimum;
}

} // namespace

CombinedLocation::CombinedLocation(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                   bool hasOpaqueFaces, bool hasAlphaFaces, uint8_t castsShadows,
                                   uint8_t noTerrainFlag, const vmk::shared_ptr<graphics::Model>& model,
                                   const vmk::vector<CombinedLocationEntry>& entries)
    : LocationBase(pNode, scene, 0, LocationClass::COMBINED_LOCATION)
    , m_castsShadows(castsShadows)
    , m_noTerrainFlag(noTerrainFlag)
    , m_entries(entries)
    , m_model(model)
{
    m_kind = SceneEntityType::COMBINEDLOCATION;
    for (PassVisibility* pPass : {&m_forward, &m_reflection, &m_minimap}) {
        pPass->parts.Reserve(m_entries.size());
    }
    ZUN_ASSERT_MSG(m_model != nullptr, "m_model != nullptr");
    ZUN_ASSERT_MSG(hasOpaqueFaces || hasAlphaFaces || !m_model->IsEmptyModel(),
                   "CombinedLocation - an empty combinable location was created");
    ZUN_ASSERT_MSG(!m_entries.empty(), "!m_entries.empty()");

    for (CombinedLocationEntry& entry : m_entries) {
        entry.m_section = nullptr;
        entry.m_particlesEnabled = 0;
        if (entry.m_hasSection != 0) {
            CreateSection(entry);
        } else if (m_pNode != nullptr && entry.m_bounds.IsValid()) {
            entry.m_bounds.Translate(m_pNode->GetWorldPosition());
        }
    }
    if (m_pNode != nullptr && m_model->GetAABB().IsValid()) {
        m_pNode->SetLocalAABB(m_model->GetAABB());
    }
    SetBuilt(true);

    graphics::Model::FadeRecord& fade = m_model->GetFadeRecord();
    if (m_scene != nullptr && m_scene->m_fadeInEnabled != 0 && s_fadeInEnabled) {
        const uint64_t now = s_clockMs();
        fade.startTime = now;
        fade.startValue = -1.0f;
        fade.endTime = now + FADE_IN_MS;
        fade.endValue = 0.0f;
        m_model->SetFade(-1.0f);
    } else {
        fade.endTime = 0;
        fade.endValue = 0.0f;
        m_model->SetFade(0.0f);
    }
    // The merged model's geometry follows its fade record.
    for (const auto& instance : m_model->GetGeometryInstances()) {
        instance->SetDrawFlag(DRAW_FADES, true);
    }
}

void CombinedLocation::CreateSection(CombinedLocationEntry& entry)
{
    const vmk::shared_ptr<LocType>& type = entry.m_locType;
    ZUN_ASSERT_MSG(type != nullptr, "m_locationType != nullptr");
    // The offset and the type both come from content.
    if (entry.m_heightMapFineOffsetGroundDecor != type->GetRaiseObjectGroundDecor(entry.m_shape)) {
        g_sceneWarnings.Warn("Combined location: location %d at tile %d,%d has ground-decoration offset %d, its "
                             "type %d; no section",
                             entry.m_locId, entry.m_tileX, entry.m_tileZ, entry.m_heightMapFineOffsetGroundDecor,
                             type->GetRaiseObjectGroundDecor(entry.m_shape));
        return;
    }
    const Vector3 position(entry.m_position[0], entry.m_position[1], entry.m_position[2]);
    AABB bounds = entry.m_bounds;
    if (bounds.IsValid()) {
        bounds.Translate(Vector3(-position.x, -position.y, -position.z));
        bounds.Transform(RotationMatrix(VerticalTurn(float(entry.m_rotation) * -QUARTER_PI)));
    }
    auto* pNode = new graphics::GraphNode(8);
    if (m_pNode != nullptr) {
        m_pNode->AddChild(pNode);
    }
    CombinedLocationSection::Placement placement;
    placement.shape = entry.m_shape;
    placement.rotation = entry.m_rotation;
    placement.transform = entry.m_transform;
    entry.m_section = CombinedLocationSection::Create(
        pNode, m_scene, entry.m_level, entry.m_tileX, entry.m_tileZ, type, placement, entry.m_noTerrainFlag,
        entry.m_heightMapFineOffset, entry.m_heightMapFineOffsetGroundDecor, bounds, entry.m_decorOffset);
    entry.m_bounds = bounds;
    entry.m_particlesEnabled = type->m_hasParticles ? 1 : 0;
    pNode->SetRotation(VerticalTurn(float(entry.m_rotation) * QUARTER_PI));
    pNode->SetPosition(position);
}

CombinedLocation::~CombinedLocation()
{
    Unload();
    m_particles = nullptr;
    m_model = nullptr;
    m_sounds.clear();
    m_soundDelays.clear();
}

vmk::shared_ptr<CombinedLocation> CombinedLocation::Create(graphics::GraphNode* pNode,
                                                           const vmk::shared_ptr<MapScene>& scene, bool hasOpaqueFaces,
                                                           bool hasAlphaFaces, uint8_t castsShadows,
                                                           uint8_t noTerrainFlag,
                                                           const vmk::shared_ptr<graphics::Model>& model,
                                                           const vmk::vector<CombinedLocationEntry>& entries)
{
    return MakeSharedPool<CombinedLocation, POOL_CAPACITY>::Create(pNode, scene, hasOpaqueFaces, hasAlphaFaces,
                                                                  castsShadows, noTerrainFlag, model, entries);
}

void CombinedLocation::SetSounds(vmk::vector<AmbientSoundEntry> sounds)
{
    m_sounds = std::move(sounds);
    m_soundDelays.assign(m_sounds.size(), 0);
}

void CombinedLocation::Update(const SceneUpdateContext& context, float time, const Matrix4x4& worldTransform)
{
    m_lastFrame = context.m_frame;
    UpdateSounds();
    const int32_t elapsedMs = LocationHelpers::TakeElapsedTime(*this, uint32_t(time));
    UpdateRandomSounds(elapsedMs);
    UpdateHighlight(context.m_frame, float(elapsedMs) / 1000.0f);
    if (m_model != nullptr) {
        ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
        UpdateAmbientLight();
        ActiveModelList::GetSingleton().Add(m_model, context.m_frame);
        UpdateParticles(worldTransform);
    }
    if (m_pNode != nullptr) {
        m_pNode->SetOwnerFlag(m_particles == nullptr || m_particles->IsEmpty());
    }
}

void CombinedLocation::UpdateAmbientLight()
{
    const CombinedLocationEntry& first = m_entries.front();
    const int64_t x = int64_t(first.m_tileX) * 512 + int64_t(first.m_widthTiles) * 256;
    const int64_t z = int64_t(first.m_tileZ) * 512 + int64_t(first.m_lengthTiles) * 256;
    const MapSquare* pSquare = m_scene->m_grid.GetCell(int32_t(x >> 15), int32_t(z >> 15)).m_square.get();
    if (pSquare == nullptr) {
        return;
    }
    m_model->SetIrradiance(pSquare->m_environment.At(int64_t(s_clockMs())));
}

void CombinedLocation::UpdateParticles(const Matrix4x4& worldTransform)
{
    if (m_particles == nullptr || m_model->GetParticleEmitters().empty()) {
        return;
    }
    if (m_forward.changed != 0) {
        m_forward.changed = 0;
        m_particleParts = m_forward.parts;
        for (const CombinedLocationEntry& entry : m_entries) {
            if (entry.m_particlesEnabled == 0) {
                m_particleParts.FindOrInsert(entry.m_partId).hide = PartStateMap::HIDE_INITIALLY_HIDDEN;
            }
        }
        m_particleParts.ToVisibilityList(m_particleVisibility);
    }
    m_particles->Update(*m_model, worldTransform, m_particleVisibility);
}

bool CombinedLocation::UpdateSounds()
{
    // The emitter's own step (virtual: a test's emitter answers for it).
    if (!static_cast<SoundEmitter&>(*this).Update()) {
        return false;
    }
    for (const AmbientSoundEntry& sound : m_sounds) {
        if (sound.m_loopSoundId < 0) {
            continue;
        }
        if (SoundInstance* pPlaying = FindSound(sound.m_loopSoundId)) {
            if (!(pPlaying->GetGain() * pPlaying->GetSecondGain() > 0.0f)) {
                pPlaying->Stop(0.0f);
            }
            continue;
        }
        PlaySound(sound.m_loopSoundId, sound.m_volume, 1, int32_t(sound.m_minDistance) * TILE_UNITS,
                  int32_t(sound.m_range) * TILE_UNITS, sound.m_position, -1, 15, 1, GetOwnerId(),
                  DrawRate(sound.m_minRate, sound.m_maxRate));
    }
    return true;
}

void CombinedLocation::UpdateRandomSounds(int32_t elapsedMs)
{
    for (size_t i = 0; i < m_sounds.size() && i < m_soundDelays.size(); ++i) {
        const AmbientSoundEntry& sound = m_sounds[i];
        if (sound.m_randomSoundIds.empty()) {
            continue;
        }
        m_soundDelays[i] -= elapsedMs;
        if (m_soundDelays[i] > 0) {
            continue;
        }
        // Drawn from the whole list, as the single location draws them.
        const int64_t count = std::min<int64_t>(int64_t(sound.m_randomSoundIds.size()), MAX_DRAW);
        const int32_t index = count > 1 ? Random::NextInt(int32_t(count)) : 0;
        m_soundDelays[i] = LocationHelpers::PlayAmbientSound(
            *this, sound.m_randomSoundIds[size_t(index)], sound.m_volume, sound.m_soundFlags, sound.m_minDistance,
            sound.m_range, sound.m_minRate, sound.m_maxRate, sound.m_minDelay, sound.m_maxDelay, sound.m_position,
            sound.m_level);
    }
}

void CombinedLocation::UpdateHighlight(uint32_t time, float deltaSeconds)
{
    if (m_scene == nullptr || m_model == nullptr) {
        return;
    }
    graphics::Model& model = *m_model;
    const HighlightSettings settings = m_scene->m_pView != nullptr ? m_scene->m_pView->m_highlight : HighlightSettings();
    if (settings.m_enabled[0] == 0 || settings.m_enabled[1] == 0 || settings.m_enabled[2] == 0) {
        ClearSteadyTint(model);
        ClearFlashTint(model);
        return;
    }
    const HighlightStyle& style = GetHighlightStyle(HighlightState::LOCATION_STYLE);
    PartStateMap& parts = m_forward.parts;
    float steadyMax = 0.0f;
    const CombinedLocationEntry* pWinner = nullptr;
    float envelope = 0.0f;
    float flashIntensity = 0.0f;
    float smallest = 100000.0f;
    for (const CombinedLocationEntry& entry : m_entries) {
        if (entry.m_section == nullptr) {
            parts.ClearHighlightFlags(entry.m_partId, PartStateMap::HIGHLIGHT_STEADY | PartStateMap::HIGHLIGHT_FLASH);
            continue;
        }
        CombinedLocationSection& section = *entry.m_section;
        const LocType* pType = section.GetLocationType().get();
        const float steady = pType != nullptr && !pType->m_noHighlight ? 1.0f : 0.0f;
        HighlightState& state = section.GetHighlight();
        if (style.m_mode == 2) {
            state.m_cycle = time;
        }
        HighlightState::Update(state, settings, time, deltaSeconds);
        const float intensity = HighlightState::GetIntensity(style, state, settings, steady);
        if (!(intensity > 0.0f)) {
            parts.ClearHighlightFlags(entry.m_partId, PartStateMap::HIGHLIGHT_STEADY | PartStateMap::HIGHLIGHT_FLASH);
            continue;
        }
        if (state.m_phase == HighlightState::STEADY) {
            parts.ClearHighlightFlags(entry.m_partId, PartStateMap::HIGHLIGHT_FLASH);
            parts.FindOrInsert(entry.m_partId).highlight |= PartStateMap::HIGHLIGHT_STEADY;
            steadyMax = std::max(steadyMax, intensity);
            continue;
        }
        const float half = std::max(state.m_phase * 0.5f, 0.0f);
        if (half < smallest) {
            if (pWinner != nullptr) {
                parts.ClearHighlightFlags(pWinner->m_partId, PartStateMap::HIGHLIGHT_FLASH);
            }
            envelope = state.m_phase < 1.0f ? std::max(state.m_phase, 0.0f) : 2.0f - state.m_phase;
            parts.FindOrInsert(entry.m_partId).highlight |= PartStateMap::HIGHLIGHT_FLASH;
            smallest = half;
            flashIntensity = intensity;
            pWinner = &entry;
        } else {
            parts.FindOrInsert(entry.m_partId).highlight |= PartStateMap::HIGHLIGHT_STEADY;
        }
    }
    const float total = steadyMax != 0.0f ? steadyMax : flashIntensity;
    if (!(total > 0.0f)) {
        ClearSteadyTint(model);
        ClearFlashTint(model);
        return;
    }
    const float base = style.m_amount == 0.0f ? 0.3f : 0.63f;
    model.SetTint(Vector4(style.m_colour[0], style.m_colour[1], style.m_colour[2], (base + 0.2f) * total),
                  style.m_amount);
    if (pWinner == nullptr) {
        ClearFlashTint(model);
        return;
    }
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    ColourUtils::RGBToHSLFloat(style.m_colour[0], style.m_colour[1], style.m_colour[2], hue, saturation, lightness);
    lightness += (0.85f - lightness) * envelope;
    Vector4 colour;
    ColourUtils::HSLToRGBFloat(hue, saturation, lightness, colour.x, colour.y, colour.z);
    colour.w = (base + 0.2f) * flashIntensity;
    model.SetSecondaryTint(colour, style.m_amount * (1.0f + 1.0f * envelope));
}

void CombinedLocation::SetInstancesFlag(bool flag)
{
    if (m_model != nullptr) {
        m_model->SetInstancesFlag(flag);
    }
    if (m_particles != nullptr) {
        m_particles->SetInstancesFlag(flag);
    }
}

bool CombinedLocation::HasFlaggedInstances() const
{
    if (m_model != nullptr && m_model->HasFlaggedInstances()) {
        return true;
    }
    return m_particles != nullptr && m_particles->HasFlaggedInstances();
}

void CombinedLocation::Render(const SceneRenderContext& context)
{
    if (!IsRenderable()) {
        return;
    }
    const uint32_t flags = context.m_passFlags;
    if ((flags & PASS_SHADOW) != 0 && (m_castsShadows == 0 || GetRequestedUpdate() > 2)) {
        return;
    }
    if ((flags & PASS_WATER_REFLECTION) != 0) {
        if (m_noTerrainFlag != 0) {
            return;
        }
        if (m_nearWaterKnown == 0) {
            ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
            m_nearWaterKnown = IsNearWater(*m_scene, *this) ? 1 : 0;
        }
        if (GetNearWaterFlag() == 0) {
            return;
        }
    }
    const PartStateMap* pParts = SelectPassState(context, (flags & PASS_SHADOW) != 0, (flags & PASS_WATER) != 0,
                                                 (flags & PASS_FORWARD) != 0, (flags & PASS_MINIMAP) != 0);
    if (pParts != nullptr) {
        pParts->ToVisibilityList(m_visibility);
    } else {
        m_visibility.Clear();
    }
    if (m_model != nullptr && m_pNode != nullptr) {
        m_model->SetParentTransform(m_pNode->UpdateWorldTransform());
        if (context.m_pQueues != nullptr && context.m_pRenderers != nullptr && context.m_pViewData != nullptr &&
            context.m_pEffects != nullptr) {
            m_model->AddDrawables(*context.m_pQueues, *context.m_pRenderers, *context.m_pViewData,
                                  *context.m_pEffects, pParts != nullptr ? &m_visibility : nullptr);
        }
    }
    if (m_particles != nullptr) {
        m_particles->Render(context);
    }
}

void CombinedLocation::Unload()
{
    if (m_scene != nullptr) {
        for (const CombinedLocationEntry& entry : m_entries) {
            if (entry.m_heightMapFineOffset == 0 && entry.m_heightMapFineOffsetGroundDecor == 0) {
                continue;
            }
            // A hidden section took its offsets out already.
            if (entry.m_section != nullptr && entry.m_section->AreOffsetsWithdrawn()) {
                continue;
            }
            m_scene->m_grid.RemoveHeightOffsets(entry.m_effectiveLevel, entry.m_tileX, entry.m_tileZ,
                                                entry.m_widthTiles, entry.m_lengthTiles,
                                                entry.m_heightMapFineOffsetGroundDecor, entry.m_heightMapFineOffset);
        }
    }
    if (m_model != nullptr) {
        for (const CombinedLocationEntry& entry : m_entries) {
            m_forward.parts.ClearHighlightFlags(entry.m_partId,
                                                PartStateMap::HIGHLIGHT_STEADY | PartStateMap::HIGHLIGHT_FLASH);
        }
        ClearSteadyTint(*m_model);
    }
    m_model = nullptr;
    for (CombinedLocationEntry& entry : m_entries) {
        entry.m_section = nullptr;
        entry.m_locType = nullptr;
    }
    m_entries.clear();
    if (m_particles != nullptr) {
        m_particles->Release();
    }
    StopAllSounds();
}

} // namespace zun::game
