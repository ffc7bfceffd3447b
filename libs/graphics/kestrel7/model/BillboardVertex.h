#pragma once
// One corner of a billboard as the batch keeps it and as the full vertex
// layout uploads it (36 bytes). The four corners of a billboard share its
// centre; the vertex shader places each corner from its signed offsets.

#include <cstdint>

namespace zun::graphics {

struct BillboardVertex {
    // Centre in model space.
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_depthOffset = 0.0f;
    // R, G, B, A; written by ApplyColours.
    uint8_t m_colour[4] = {};
    // +width or -width, +height or -height.
    float m_width = 0.0f;
    float m_height = 0.0f;
    // Material-settings slot x and y, written by the batch's instance.
    uint8_t m_slotX = 0;
    uint8_t m_slotY = 0;
    // Texture coordinates, 0 or 1.
    uint8_t m_u = 0;
    uint8_t m_v = 0;
    // Per-batch indices; 0 means none. The billboard label is stored times
    // two: each label takes two vec4 of the shader's transform array.
    uint8_t m_bone = 0;
    uint8_t m_faceLabel = 0;
    uint8_t m_billboardLabel = 0;
    uint8_t m_spare = 0;
};

static_assert(sizeof(BillboardVertex) == 36, "the full billboard vertex layout is 36 bytes");

} // namespace zun::graphics
