#include "libs/graphics/kestrel7/particles/ParticleVertexFill.h"

#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void ParticleVertexFill::WriteParticle(const Particle& particle, uint16_t materialSettingsSlot, ParticleVertex* out)
{
    const float size = particle.m_size * SIZE_SCALE;
    const uint32_t colour = particle.m_colour;
    const int32_t baseAngle = int32_t(particle.m_rotation * ANGLE_UNITS_PER_RADIAN);
    for (int32_t corner = 0; corner < VERTICES_PER_PARTICLE; ++corner) {
        ParticleVertex& vertex = out[corner];
        vertex.m_position[0] = particle.m_position.x;
        vertex.m_position[1] = particle.m_position.y;
        vertex.m_position[2] = particle.m_position.z;
        vertex.m_size[0] = size;
        vertex.m_size[1] = size;
        vertex.m_colour[0] = uint8_t(colour >> 24);
        vertex.m_colour[1] = uint8_t(colour >> 16);
        vertex.m_colour[2] = uint8_t(colour >> 8);
        vertex.m_colour[3] = uint8_t(colour);
        vertex.m_slotAndAngle[0] = uint8_t(materialSettingsSlot & 0xFF);
        vertex.m_slotAndAngle[1] = uint8_t(materialSettingsSlot >> 8);
        vertex.m_slotAndAngle[2] = uint8_t(uint32_t(baseAngle + CORNER_ANGLES[corner]) & 0xFF);
        vertex.m_slotAndAngle[3] = 0;
        vertex.m_uv[0] = CORNER_UVS[corner][0];
        vertex.m_uv[1] = CORNER_UVS[corner][1];
    }
}

int32_t ParticleVertexFill::Fill(const ParticleSystem& system, const BatchFn& drawBatch)
{
    int32_t batches = 0;
    int32_t count = 0;
    const auto flush = [&] {
        drawBatch(count, m_vertices.data());
        ++batches;
        count = 0;
    };
    for (const ParticleEmitter& emitter : system.GetEmitters()) {
        if (!emitter.IsDrawn()) {
            continue;
        }
        const auto& particles = emitter.GetParticles();
        // An emitter starts a fresh batch when it would not fit behind the
        // particles already filled.
        if (count > 0 && size_t(count) + particles.size() > size_t(MAX_BATCH_PARTICLES - 1)) {
            flush();
        }
        for (const Particle& particle : particles) {
            if (!(particle.m_size > 1.0f)) {
                continue;
            }
            if (count == MAX_BATCH_PARTICLES) {
                flush();
            }
            const size_t index = size_t(count) * VERTICES_PER_PARTICLE;
            ZUN_ASSERT(index + VERTICES_PER_PARTICLE <= m_vertices.size());
            WriteParticle(particle, emitter.GetMaterialSettingsSlot(), &m_vertices[index]);
            ++count;
        }
    }
    if (count > 0) {
        flush();
    }
    return batches;
}

} // namespace zun::graphics
