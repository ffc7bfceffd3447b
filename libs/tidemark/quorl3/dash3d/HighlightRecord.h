#pragma once
// The 8 bytes the highlighting code attaches to a square or a scene record;
// the scene stores and returns them unchanged.

#include <cstdint>

namespace zun::tidemark {

struct HighlightRecord {
    static constexpr uint16_t FLAG_MODEL_OUTLINE = 0x1;
    static constexpr uint16_t FLAG_TILE_OUTLINE = 0x2;
    static constexpr uint16_t FLAG_MODEL_FILL = 0x4;
    static constexpr uint16_t FLAG_TILE_FILL = 0x8;

    uint16_t m_colour = 0;
    uint16_t m_outlineWidth = 0;
    uint8_t m_fillAlpha = 0;
    uint8_t m_unused = 0;
    uint16_t m_flags = 0;

    // A tile outline with a width, or a tile fill with an opacity.
    bool IsTileHighlight() const
    {
        return ((m_flags & FLAG_TILE_OUTLINE) != 0 && m_outlineWidth > 0) ||
               ((m_flags & FLAG_TILE_FILL) != 0 && m_fillAlpha > 0);
    }
};

static_assert(sizeof(HighlightRecord) == 8);

} // namespace zun::tidemark
