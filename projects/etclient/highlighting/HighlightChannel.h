#pragma once
// The highlight categories, the channel style bits and one channel's style.
// Logic thread only.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"

#include <cstdint>

namespace zun {

enum class HighlightCategory : int32_t {
    NPC = 0,
    NPC_TYPE = 1,
    LOC = 2,
    LOC_TYPE = 3,
    OBJ = 4,
    OBJ_TYPE = 5,
    PLAYER = 6,
    TILE = 7,
};

struct HighlightFlags {
    static constexpr uint16_t MODEL_OUTLINE = 1 << 0;
    static constexpr uint16_t TILE_OUTLINE = 1 << 1;
    static constexpr uint16_t MODEL_FILL = 1 << 2;
    static constexpr uint16_t TILE_FILL = 1 << 3;
    static constexpr uint16_t PERSIST = 1 << 6;
};

// One channel's drawing style; the first four fields are what the scene
// gets. The priority orders highlighted objects of one tile (lower wins) and
// is fixed when the manager is built.
struct HighlightChannel {
    uint16_t m_colour = 0;
    uint16_t m_outlineWidth = 0;
    uint8_t m_fillOpacity = 0;
    uint16_t m_flags = 0;
    uint8_t m_priority = 0;

    // Draws something: an outline with a width or a fill with an opacity.
    bool IsActive() const
    {
        return ((m_flags & (HighlightFlags::MODEL_OUTLINE | HighlightFlags::TILE_OUTLINE)) != 0 &&
                m_outlineWidth != 0) ||
               ((m_flags & (HighlightFlags::MODEL_FILL | HighlightFlags::TILE_FILL)) != 0 && m_fillOpacity != 0);
    }
    bool IsPersisted() const { return (m_flags & HighlightFlags::PERSIST) != 0; }
    tidemark::HighlightRecord ToRecord() const
    {
        tidemark::HighlightRecord record;
        record.m_colour = m_colour;
        record.m_outlineWidth = m_outlineWidth;
        record.m_fillAlpha = m_fillOpacity;
        record.m_flags = m_flags;
        return record;
    }
};

} // namespace zun
