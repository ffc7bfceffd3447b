#pragma once
// The sprite sheet: the project's own file of one or more palette sprites
// that share a palette and a full frame size (docs/sprite-formats.md). Files
// come from content archives and are outside data: the decoder bounds every
// read, checks every palette index and refuses the whole file on anything
// that does not add up, with a warning.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun {

// Limits past which a sheet is refused before anything is allocated.
inline constexpr uint32_t SPRITE_SHEET_MAX_COUNT = 4096;
inline constexpr uint32_t SPRITE_MAX_SIDE = 4096;
// A full frame is what ToFullSize allocates: its area is capped on its own,
// since no pixel bytes back it.
inline constexpr uint64_t SPRITE_MAX_FULL_PIXELS = uint64_t(1) << 22;

// One sprite of a sheet: a width x height window of the full frame at its
// offsets, one palette index per pixel (0 transparent), and optionally one
// alpha byte per pixel.
struct SpriteSheetFrame {
    int32_t m_xOffset = 0;
    int32_t m_yOffset = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    vmk::vector<uint8_t> m_indexes;
    vmk::vector<uint8_t> m_alpha; // empty without an alpha plane
};

class SpriteSheet {
public:
    static constexpr uint8_t FLAG_ALPHA = 1;

    // False, with the sheet left empty, when the bytes are not a sheet within
    // the limits. `pName` names the file in the warning (may be null).
    bool Decode(std::span<const uint8_t> bytes, const char* pName = nullptr);

    int32_t GetFullWidth() const { return m_fullWidth; }
    int32_t GetFullHeight() const { return m_fullHeight; }
    // Entry 0 is 0 (transparent); entries 1 to 255 are 0x00RRGGBB. A listed
    // black is kept as 0x000001 so that it stays a visible pixel.
    const uint32_t* GetPalette() const { return m_palette; }
    uint32_t GetPaletteCount() const { return m_paletteCount; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_frames.size()); }
    SpriteSheetFrame& GetFrame(uint32_t index) { return m_frames[index]; }
    const SpriteSheetFrame& GetFrame(uint32_t index) const { return m_frames[index]; }

    void Clear();

private:
    int32_t m_fullWidth = 0;
    int32_t m_fullHeight = 0;
    uint32_t m_palette[256] = {};
    uint32_t m_paletteCount = 0; // listed entries, not counting index 0
    vmk::vector<SpriteSheetFrame> m_frames;
};

} // namespace zun
