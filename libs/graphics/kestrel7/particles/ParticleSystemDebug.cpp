// The particle systems' debug drawing: their bounds and, per emitter, a text
// naming its definition, particle count, ranges, links and effectors.

#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/vmk/TextConvert.h"

#include <cinttypes>
#include <cstdio>

namespace zun::graphics {

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BOX_FLAGS = 3;
constexpr uint32_t TEXT_FLAGS = 1;

std::string Number(float value)
{
    char buffer[64];
    return TextConvert::FloatToString(buffer, sizeof(buffer), 10, value);
}

std::string Link(int32_t link)
{
    return link == ParticleEmitterDefinition::LINK_SELF ? std::string("this") : std::to_string(link);
}

} // namespace

ParticleDebugSettings& ParticleDebugSettings::Get()
{
    static ParticleDebugSettings s_settings;
    return s_settings;
}

std::string ParticleEmitter::BuildDebugText() const
{
    const ParticleEmitterDefinition& definition = *m_definition;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "Emitter %d (%u)", int32_t(definition.m_id), uint32_t(m_particles.size()));
    std::string text = buffer;
    if (definition.m_azimuthRange[0] != 0.0f || definition.m_azimuthRange[1] != 0.0f) {
        text += " [az:" + Number(definition.m_azimuthRange[0]) + " " + Number(definition.m_azimuthRange[1]) + "]";
    }
    if (definition.m_zenithRange[0] != 0.0f || definition.m_zenithRange[1] != 0.0f) {
        text += " [zen:" + Number(definition.m_zenithRange[0]) + " " + Number(definition.m_zenithRange[1]) + "]";
    }
    const bool above = definition.m_above != ParticleEmitterDefinition::LINK_NONE;
    const bool below = definition.m_below != ParticleEmitterDefinition::LINK_NONE;
    if (above) {
        text += " [above " + Link(definition.m_above) + "]";
    }
    if (below) {
        text += " [below " + Link(definition.m_below) + "]";
    }
    if (!definition.m_affectors.empty()) {
        text += " [Aff:";
        const char* separator = "";
        for (const uint32_t index : definition.m_affectors) {
            text += separator + std::to_string(index);
            separator = ", ";
            // Content may name an effector past the table: shown without it.
            const ParticleEffectorDefinition* pEffector = m_particleManager->FindEffectorDefinition(index);
            if (pEffector == nullptr) {
                text += " (?)";
                continue;
            }
            const Vector3& v = pEffector->m_vector;
            text += " ({Vec3: " + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "} " +
                    (pEffector->m_kind == ParticleEffectorDefinition::KIND_ACCELERATION ? "Accel" : "Pos") + ")";
        }
        text += "]";
    }
    if (!definition.m_localEffectors.empty()) {
        text += " [LocalEff:";
        const char* separator = "";
        for (const uint32_t index : definition.m_localEffectors) {
            text += separator + std::to_string(index);
            separator = ", ";
        }
        text += "]";
    }
    if (m_debugOff == 0 && (above || below)) {
        std::snprintf(buffer, sizeof(buffer), " [H:%d,%d,%d,%d,%d]", m_heightValues[0], m_heightValues[1],
                      m_heightValues[2], m_heightValues[3], m_heightValues[4]);
        text += buffer;
    }
    return text;
}

uint32_t ParticleEmitter::GetDebugTextColour() const
{
    uint32_t colour = m_definition->m_above != ParticleEmitterDefinition::LINK_NONE ? 0xFF00FFFFu : WHITE;
    if (m_definition->m_below != ParticleEmitterDefinition::LINK_NONE) {
        colour &= 0xFFFFFF00u;
    }
    return colour;
}

void ParticleSystem::DebugDraw(uint32_t renderPassType, const SceneViewData& view)
{
    (void)renderPassType;
    (void)view;
    const ParticleDebugSettings& settings = ParticleDebugSettings::Get();
    if (!settings.bounds && !settings.info) {
        return;
    }
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    if (settings.bounds) {
        pCollector->AddAABB(m_bounds, DebugPrimitiveStyle{WHITE, BOX_FLAGS});
    }
    if (settings.info) {
        for (const ParticleEmitter& emitter : m_emitters) {
            const std::string text = emitter.BuildDebugText();
            pCollector->AddText(emitter.GetCentre(), text.c_str(),
                                DebugPrimitiveStyle{emitter.GetDebugTextColour(), TEXT_FLAGS});
        }
    }
}

} // namespace zun::graphics
