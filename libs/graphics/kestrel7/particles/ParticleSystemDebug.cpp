// The particle systems' debug drawing: their bounds; per emitter, a text
// naming its definition, particle count, ranges, links and effectors, with
// its direction and triangle as lines; and the normals of the triangles given
// to the emitters of one definition.

#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/vmk/TextConvert.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

namespace zun::graphics {

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BOX_FLAGS = 3;
constexpr uint32_t TEXT_FLAGS = 1;
// World lengths of the normals' lines and of the emitter's direction line.
constexpr float NORMAL_LENGTH = 32.0f;
constexpr float DIRECTION_LENGTH = 256.0f;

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
    ParticleDebugSettings& settings = ParticleDebugSettings::Get();
    if (!settings.normals) {
        settings.normalCentres.clear();
        settings.normalDirections.clear();
    }
    if (!settings.bounds && !settings.info && !settings.normals) {
        return;
    }
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    if (settings.bounds) {
        pCollector->AddAABB(m_bounds, DebugPrimitiveStyle{WHITE, BOX_FLAGS});
    }
    for (const ParticleEmitter& emitter : m_emitters) {
        if (settings.normals && int64_t(settings.emitterId) == int64_t(emitter.GetDefinition().m_id)) {
            const DebugPrimitiveStyle style{WHITE, 0};
            const size_t count = std::min(settings.normalCentres.size(), settings.normalDirections.size());
            for (size_t i = 0; i < count; ++i) {
                const Vector3& centre = settings.normalCentres[i];
                pCollector->AddMarker(centre, 1.0f, 1.0f, style);
                pCollector->AddLine(centre, centre + settings.normalDirections[i] * NORMAL_LENGTH, style);
                char number[16];
                std::snprintf(number, sizeof(number), "%d", int32_t(i));
                pCollector->AddText(centre, number, DebugPrimitiveStyle{WHITE, TEXT_FLAGS});
            }
        }
        if (settings.info) {
            const std::string text = emitter.BuildDebugText();
            const DebugPrimitiveStyle style{emitter.GetDebugTextColour(), TEXT_FLAGS};
            const Vector3& centre = emitter.GetCentre();
            pCollector->AddText(centre, text.c_str(), style);
            const DebugPrimitiveStyle lines{style.m_colour, 0};
            pCollector->AddLine(centre, centre + emitter.GetDirection() * DIRECTION_LENGTH, lines);
            const std::array<Vector3, 3>& points = emitter.GetPoints();
            pCollector->AddLine(points[0], points[1], lines);
            pCollector->AddLine(points[0], points[2], lines);
            pCollector->AddLine(points[1], points[2], lines);
        }
    }
}

} // namespace zun::graphics
