#pragma once
// The particle renderer's vertex fill: every drawn particle of a system
// becomes four 32-byte corner vertices in a reused array, and the array is
// handed on in batches of at most MAX_BATCH_PARTICLES particles.
//
// An emitter's particles start a new batch when they would not fit behind
// the ones already filled; an emitter holding more particles than one batch
// takes is split across as many batches as it needs.

#include "libs/graphics/kestrel7/particles/ParticleDefinitions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zun::graphics {

class ParticleSystem;

struct ParticleVertex {
    // "aVertexPosition".
    float m_position[3];
    // "aParticleSize": size * sqrt(2), twice.
    float m_size[2];
    // "aVertexColour": the colour word, most significant byte first.
    uint8_t m_colour[4];
    // "aMaterialSettingsSlotXY_Rotation": slot column, slot row, corner
    // angle in 256ths of a turn, and a byte not written.
    uint8_t m_slotAndAngle[4];
    // "aParticleUV": 0 or 1 each.
    uint16_t m_uv[2];
};
static_assert(sizeof(ParticleVertex) == 32);

class ParticleVertexFill {
public:
    static constexpr int32_t MAX_BATCH_PARTICLES = 2048;
    static constexpr int32_t VERTICES_PER_PARTICLE = 4;
    static constexpr int32_t MIN_VERTEX_CAPACITY = MAX_BATCH_PARTICLES * VERTICES_PER_PARTICLE;
    // 256 / 2 pi: radians to 256ths of a turn.
    static constexpr float ANGLE_UNITS_PER_RADIAN = 40.743664f;
    static constexpr float SIZE_SCALE = 1.4142135f;
    // The corners in vertex order: angle offsets and texture coordinates.
    static constexpr int32_t CORNER_ANGLES[4] = {160, 224, 32, 96};
    static constexpr uint16_t CORNER_UVS[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    // Draws one batch: the particle count and its vertices (4 per particle).
    using BatchFn = std::function<void(int32_t particleCount, const ParticleVertex* vertices)>;

    ParticleVertexFill() : m_vertices(MIN_VERTEX_CAPACITY) {}

    // Fills and hands on the batches of the system's drawn emitters, in
    // order; a particle of size 1 or less is skipped. Returns the number of
    // batches; none when nothing was filled.
    int32_t Fill(const ParticleSystem& system, const BatchFn& drawBatch);

    // The four corner vertices of one particle.
    static void WriteParticle(const Particle& particle, uint16_t materialSettingsSlot, ParticleVertex* out);

private:
    std::vector<ParticleVertex> m_vertices;
};

} // namespace zun::graphics
