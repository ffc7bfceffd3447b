#pragma once
// The compact upload layout of a billboard corner (28 bytes): the centre and
// depth offset as 16-bit integers. Used when every centre of the batch fits
// 16 bits; the shader then runs with LOW_PRECISION.

#include <cstdint>

namespace zun::graphics {

struct BillboardVertexLowPrecision {
    // x, y, z and depth offset, truncated toward zero.
    int16_t m_position[4] = {};
    uint8_t m_colour[4] = {};
    float m_width = 0.0f;
    float m_height = 0.0f;
    uint8_t m_slotX = 0;
    uint8_t m_slotY = 0;
    uint8_t m_u = 0;
    uint8_t m_v = 0;
    uint8_t m_bone = 0;
    uint8_t m_faceLabel = 0;
    uint8_t m_billboardLabel = 0;
    uint8_t m_spare = 0;
};

static_assert(sizeof(BillboardVertexLowPrecision) == 28, "the compact billboard vertex layout is 28 bytes");

} // namespace zun::graphics
