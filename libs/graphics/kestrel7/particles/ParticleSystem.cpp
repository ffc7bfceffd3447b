#include "libs/graphics/kestrel7/particles/ParticleSystem.h"

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace zun::graphics {

constinit WarningChannel g_particleWarnings{"particle system"};

namespace {

// The engine's particle random stream: one generator, main thread only.
float NextRandomUnit()
{
    static std::mt19937 generator;
    return float(double(generator()) * (1.0 / 4294967296.0));
}

const MaterialSettings& LookupDefinitionMaterial(const MaterialSettingsTable& materials,
                                                 const ParticleEmitterDefinition& definition)
{
    return materials.Lookup(definition.m_materialIndex);
}

bool SameMaterialKind(const MaterialSettings& a, const MaterialSettings& b)
{
    return a.IsKS7() == b.IsKS7() && a.m_viewportMapMode == b.m_viewportMapMode;
}

} // namespace

// ---------------------------------------------------------------------------
// ParticleManager

void ParticleManager::RemoveSystem(ParticleSystem* system)
{
    const auto it = std::find(m_systems.begin(), m_systems.end(), system);
    if (it != m_systems.end()) {
        *it = m_systems.back();
        m_systems.pop_back();
    }
}

// ---------------------------------------------------------------------------
// ParticleEmitter

ParticleEmitter::ParticleEmitter(vmk::shared_ptr<ModelParticleSource> emitterSource,
                                 ParticleManager* particleManager, ParticleSystem* parentSystem)
    : m_emitterSource(std::move(emitterSource)), m_particleManager(particleManager), m_parentSystem(parentSystem)
{
    ZUN_ASSERT(m_emitterSource && m_particleManager && m_parentSystem);
    m_definition = m_particleManager->FindEmitterDefinition(m_emitterSource->GetSourceID());
    ZUN_ASSERT_MSG(m_definition != nullptr, "Index of %d outside range 0 to %d",
                   int32_t(m_emitterSource->GetSourceID()),
                   int32_t(m_particleManager->GetEmitterDefinitions().size()));
    m_managerValue = m_particleManager->GetEmitterValue();
    m_randomValue = NextRandomUnit();
    ParticleDebugSettings& debug = ParticleDebugSettings::Get();
    if (int64_t(debug.emitterId) == int64_t(m_definition->m_id)) {
        debug.normalCentres.clear();
        debug.normalDirections.clear();
    }
    m_affectorList.assign(m_definition->m_affectors.begin(), m_definition->m_affectors.end());
    m_effectorList.reserve(m_definition->m_effectors.size() + m_definition->m_localEffectors.size());
    for (const uint32_t index : m_definition->m_effectors) {
        m_effectorList.push_back(int32_t(index) + 1);
    }
    for (const uint32_t index : m_definition->m_localEffectors) {
        m_effectorList.push_back(~int32_t(index));
    }
}

void ParticleEmitter::SetPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    const std::array<Vector3, 3> points{p0, p1, p2};
    for (size_t i = 0; i < points.size(); ++i) {
        if (!(m_points[i] == points[i])) {
            m_points[i] = points[i];
            m_pointsChanged = true;
        }
    }
    m_updated = true;
    m_singlePoint = p0 == p1 && p0 == p2;
    m_counters[1] = m_counters[0];
    ParticleDebugSettings& debug = ParticleDebugSettings::Get();
    if (debug.normals && m_pointsChanged && int64_t(debug.emitterId) == int64_t(m_definition->m_id) &&
        debug.normalCentres.size() < ParticleDebugSettings::MAX_NORMALS) {
        const Vector3 a = p1 - p0;
        const Vector3 b = p2 - p0;
        const Vector3 cross(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float length = cross.Length();
        debug.normalCentres.push_back((p0 + p1 + p2) * (1.0f / 3.0f));
        debug.normalDirections.push_back(length > 0.0f && std::isfinite(length) ? cross * (1.0f / length) : Vector3());
    }
}

const MaterialSettings& ParticleEmitter::GetMaterial(const MaterialSettingsTable& materials) const
{
    return LookupDefinitionMaterial(materials, *m_definition);
}

bool ParticleEmitter::IsMaterialCompatible(const MaterialSettingsTable& materials,
                                           const ModelParticleSource& source) const
{
    const ParticleEmitterDefinition* sourceDefinition = m_particleManager->FindEmitterDefinition(source.GetSourceID());
    const MaterialSettings& sourceMaterial = sourceDefinition != nullptr
                                                 ? LookupDefinitionMaterial(materials, *sourceDefinition)
                                                 : materials.Lookup(-1);
    return SameMaterialKind(GetMaterial(materials), sourceMaterial);
}

// ---------------------------------------------------------------------------
// ParticleEffector

ParticleEffector::ParticleEffector(vmk::shared_ptr<ModelParticleSource> effectorSource,
                                   ParticleManager* particleManager, ParticleSystem* parentSystem)
    : m_effectorSource(std::move(effectorSource)), m_particleManager(particleManager), m_parentSystem(parentSystem)
{
    ZUN_ASSERT(m_effectorSource && m_particleManager && m_parentSystem);
    m_definition = m_particleManager->FindEffectorDefinition(m_effectorSource->GetSourceID());
    ZUN_ASSERT_MSG(m_definition != nullptr, "Index of %d outside range 0 to %d",
                   int32_t(m_effectorSource->GetSourceID()),
                   int32_t(m_particleManager->GetEffectorDefinitions().size()));
}

void ParticleEffector::Update(const Vector3& position, const std::array<Vector3, 3>& rotation)
{
    const Vector3& v = m_definition->m_vector;
    m_direction = rotation[0] * v.x + rotation[1] * v.y + rotation[2] * v.z;
    if (!(m_position == position)) {
        m_position = position;
    }
    m_values[1] = m_values[0];
}

// ---------------------------------------------------------------------------
// ParticleSystem

ParticleSystem::ParticleSystem(ParticleManager& manager)
    : Drawable(DEFAULT_DRAW_FLAGS), m_particleManager(&manager), m_nearestDepth(FLT_MAX), m_farthestDepth(-FLT_MAX)
{
    using D = EffectDefine;
    m_material.GetShaderSlot(RENDER_PASS_SHADOW_MAP).SetRequestedDefines({D::VIEW_TRANSFORMS});
    m_material.GetShaderSlot(RENDER_PASS_REFLECTION)
        .SetRequestedDefines({D::GAMMA_CORRECT_INPUTS, D::SUNLIGHT_DIRECT_LIGHTING, D::LIGHT_SCATTERING, D::VIEWPORTMAP,
                              D::FOG_DISTANCE, D::ETC_CHANNEL_SWIZZLE, D::VIEW_TRANSFORMS, D::CLIP_PLANE,
                              D::VIEWPORTLOOKUPSCALE});
    m_material.GetShaderSlot(RENDER_PASS_MAIN)
        .SetRequestedDefines({D::GAMMA_CORRECT_INPUTS, D::SUNLIGHT_DIRECT_LIGHTING, D::SUNLIGHT_SHADOWS,
                              D::SHADOWS_QUALITY_LOW, D::SHADOWS_QUALITY_MED, D::SHADOWS_QUALITY_HIGH,
                              D::SHADOWS_QUALITY_ULTRA, D::LIGHT_SCATTERING, D::VOLUMETRIC_SCATTERING, D::VIEWPORTMAP,
                              D::FOG_DISTANCE, D::HDR_SCALE, D::ETC_CHANNEL_SWIZZLE, D::VIEW_TRANSFORMS,
                              D::SOFT_PARTICLES, D::VIEWPORTLOOKUPSCALE, D::REFRACTION});
    m_material.SetViewMask(VIEW_MASK);
    m_particleManager->AddSystem(this);
}

ParticleSystem::~ParticleSystem()
{
    m_material.ResetShaders();
    m_atlasReference.reset();
    m_particleManager->RemoveSystem(this);
}

bool ParticleSystem::HasDefinitions() const
{
    return !m_particleManager->GetEmitterDefinitions().empty() &&
           !m_particleManager->GetEffectorDefinitions().empty();
}

ParticleEmitter* ParticleSystem::FindEmitter(const ModelParticleSource* source)
{
    for (ParticleEmitter& emitter : m_emitters) {
        if (emitter.GetSource() == source) {
            return &emitter;
        }
    }
    return nullptr;
}

ParticleEffector* ParticleSystem::FindEffector(const ModelParticleSource* source)
{
    for (ParticleEffector& effector : m_effectors) {
        if (effector.GetSource() == source) {
            return &effector;
        }
    }
    return nullptr;
}

size_t ParticleSystem::FindOrCreate(ParticleManager& manager, const MaterialSettingsTable& materials,
                                    SystemList& systems, const vmk::shared_ptr<ModelParticleSource>& source)
{
    for (size_t i = 0; i < systems.size(); ++i) {
        if (systems[i]->FindEmitter(source.get()) != nullptr) {
            return i;
        }
    }
    for (size_t i = 0; i < systems.size(); ++i) {
        const EmitterList& emitters = systems[i]->GetEmitters();
        const bool compatible = std::all_of(emitters.begin(), emitters.end(), [&](const ParticleEmitter& emitter) {
            return emitter.IsMaterialCompatible(materials, *source);
        });
        if (compatible) {
            return i;
        }
    }
    systems.push_back(MakeUniquePool<ParticleSystem, POOL_CAPACITY>::Create(manager));
    return systems.size() - 1;
}

bool ParticleSystem::UpdateEmitter(const MaterialSettingsTable& materials,
                                   const vmk::shared_ptr<ModelParticleSource>& source, const Vector3& p0,
                                   const Vector3& p1, const Vector3& p2, bool sticky, bool disabled)
{
    if (!HasDefinitions() || !source) {
        return false;
    }
    ParticleEmitter* emitter = FindEmitter(source.get());
    if (emitter == nullptr) {
        if (m_emitters.size() >= size_t(MAX_EMITTERS)) {
            return false;
        }
        if (m_particleManager->FindEmitterDefinition(source->GetSourceID()) == nullptr) {
            g_particleWarnings.Warn("emitter source %u is past the %zu emitter definitions: skipped",
                                    source->GetSourceID(), m_particleManager->GetEmitterDefinitions().size());
            return false;
        }
        for (const ParticleEmitter& other : m_emitters) {
            if (!other.IsMaterialCompatible(materials, *source)) {
                g_particleWarnings.Warn("emitter source %u: its material cannot share this particle system's "
                                        "atlas (KS5 with KS7, or another viewport map): not added",
                                        source->GetSourceID());
                return false;
            }
        }
        m_emitters.emplace_back(source, m_particleManager, this);
        m_materialDirty = true;
        emitter = &m_emitters.back();
    }
    if (sticky) {
        emitter->SetSticky();
    }
    emitter->SetDisabled(disabled);
    emitter->SetPoints(p0, p1, p2);
    return true;
}

bool ParticleSystem::UpdateEffector(const vmk::shared_ptr<ModelParticleSource>& source, const Vector3& position,
                                    const std::array<Vector3, 3>& rotation)
{
    if (!HasDefinitions() || !source) {
        return false;
    }
    ParticleEffector* effector = FindEffector(source.get());
    if (effector == nullptr) {
        if (m_effectors.size() >= size_t(MAX_EFFECTORS)) {
            return false;
        }
        if (m_particleManager->FindEffectorDefinition(source->GetSourceID()) == nullptr) {
            g_particleWarnings.Warn("effector source %u is past the %zu effector definitions: skipped",
                                    source->GetSourceID(), m_particleManager->GetEffectorDefinitions().size());
            return false;
        }
        m_effectors.emplace_back(source, m_particleManager, this);
        effector = &m_effectors.back();
    }
    effector->Update(position, rotation);
    return true;
}

void ParticleSystem::RemoveEmittersNotIn(std::span<const vmk::shared_ptr<ModelParticleSource>> sources)
{
    const auto listed = [&](const ParticleEmitter& emitter) {
        return std::any_of(sources.begin(), sources.end(), [&](const vmk::shared_ptr<ModelParticleSource>& source) {
            return source.get() == emitter.GetSource();
        });
    };
    m_emitters.erase(std::remove_if(m_emitters.begin(), m_emitters.end(),
                                    [&](const ParticleEmitter& emitter) { return !listed(emitter); }),
                     m_emitters.end());
}

bool ParticleSystem::PrepareParticles(const Matrix4x4& view)
{
    m_nearestDepth = FLT_MAX;
    m_farthestDepth = -FLT_MAX;
    if (m_emitters.empty()) {
        return false;
    }
    const float planeX = view.m[0][2];
    const float planeY = view.m[1][2];
    const float planeZ = view.m[2][2];
    const float planeW = view.m[3][2];
    for (ParticleEmitter& emitter : m_emitters) {
        if (!emitter.IsDrawn()) {
            continue;
        }
        for (Particle& particle : emitter.GetParticles()) {
            const Vector3& p = particle.m_position;
            const float depth = std::fabs(p.x * planeX + p.y * planeY + p.z * planeZ + planeW);
            particle.m_depth = depth;
            if (depth > 0.0f && depth != FLT_MAX) {
                m_nearestDepth = std::min(m_nearestDepth, depth);
                m_farthestDepth = std::max(m_farthestDepth, depth);
            }
        }
    }
    if (m_nearestDepth == FLT_MAX) {
        return false;
    }
    for (ParticleEmitter& emitter : m_emitters) {
        if (!emitter.IsDrawn()) {
            continue;
        }
        ParticleEmitter::ParticleList& particles = emitter.GetParticles();
        std::sort(particles.begin(), particles.end(),
                  [](const Particle& a, const Particle& b) { return a.m_depth > b.m_depth; });
    }
    return true;
}

void ParticleSystem::UpdateMaterialIfDirty(const MaterialSettingsTable& materials, TextureAtlasManager* atlasManager)
{
    if (m_materialDirty) {
        UpdateMaterial(materials, atlasManager);
        m_materialDirty = false;
    }
}

void ParticleSystem::UpdateMaterial(const MaterialSettingsTable& materials, TextureAtlasManager* atlasManager)
{
    if (m_emitters.empty()) {
        m_materialFlags &= ~MATERIAL_KS7;
        return;
    }
    // The first valid material decides the kind and the viewport map; the
    // emitters join the system only when they share both, so a conflict
    // means the table changed under them.
    vmk::small_vector<const MaterialSettings*, 8> collected;
    int32_t ks7Flag = 0;
    int32_t viewportMapId = -1;
    for (ParticleEmitter& emitter : m_emitters) {
        emitter.SetMaterialConflict(false);
        const MaterialSettings& material = emitter.GetMaterial(materials);
        if (!material.IsValid()) {
            continue;
        }
        const bool known = std::any_of(collected.begin(), collected.end(), [&](const MaterialSettings* other) {
            return other->m_materialId == material.m_materialId;
        });
        if (known) {
            continue;
        }
        const int32_t kind = material.IsKS7() ? 1 : -1;
        const bool kindConflict = ks7Flag != 0 && kind != ks7Flag;
        const bool viewportConflict =
            viewportMapId != -1 && material.m_viewportMapMode != viewportMapId;
        if (kindConflict || viewportConflict) {
            g_particleWarnings.Warn("particle system cannot mix %s: emitter definition %u left out",
                                    kindConflict ? "KS5 materials with KS7 materials" : "viewport maps",
                                    emitter.GetDefinition().m_id);
            emitter.SetMaterialConflict(true);
            continue;
        }
        ks7Flag = kind;
        if (material.m_viewportMapMode != -1) {
            viewportMapId = material.m_viewportMapMode;
        }
        collected.push_back(&material);
    }
    // Emitters whose material repeats one that was collected, but which
    // conflict through it, are marked too.
    for (ParticleEmitter& emitter : m_emitters) {
        const MaterialSettings& material = emitter.GetMaterial(materials);
        if (!material.IsValid() || emitter.HasMaterialConflict()) {
            continue;
        }
        if ((ks7Flag != 0 && (material.IsKS7() ? 1 : -1) != ks7Flag) ||
            (viewportMapId != -1 && material.m_viewportMapMode != viewportMapId)) {
            emitter.SetMaterialConflict(true);
        }
    }
    if (ks7Flag > 0) {
        m_materialFlags |= MATERIAL_KS7;
    } else {
        m_materialFlags &= ~MATERIAL_KS7;
    }
    m_viewportMapId = viewportMapId;

    if (atlasManager == nullptr) {
        return;
    }
    m_atlasReference.reset();
    m_atlasReference = atlasManager->GetAtlasReference(
        graphicutils::TextureAtlasUsage::USAGE_COMPRESSED,
        std::span<const MaterialSettings* const>(collected.data(), collected.size()), 0);
    if (!m_atlasReference) {
        m_atlasReference = atlasManager->GetDefaultAtlasReference(graphicutils::TextureAtlasUsage::USAGE_COMPRESSED);
    }
    ZUN_ASSERT(m_atlasReference != nullptr);
    const TextureAtlas* atlas = m_atlasReference->GetAtlas();
    for (ParticleEmitter& emitter : m_emitters) {
        const MaterialSettings& material = emitter.GetMaterial(materials);
        uint16_t slot = 0;
        if (material.IsValid() && atlas != nullptr && !atlas->GetMaterialSlot(material.m_materialId, slot)) {
            slot = 0;
        }
        emitter.SetMaterialSettingsSlot(material.IsValid() ? slot : 0);
    }
}

} // namespace zun::graphics
