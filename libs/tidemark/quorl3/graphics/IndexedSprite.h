#pragma once
// A palette sprite: one byte per pixel indexing a palette shared by the
// sprites of its sheet (index 0 transparent), optionally an alpha byte per
// pixel. The pixels are a width x height window of the full frame at the
// sprite's offsets. Kept as indexes where only drawing reads them (map
// scenes, title art): a quarter of the memory of a true-colour sprite.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {
class SpriteSheet;
}

namespace zun::tidemark {

class Xr4;

// Entry 0 is 0; entries 1 to 255 are 0x00RRGGBB.
struct IndexedPalette {
    uint32_t m_colours[256] = {};
};

class IndexedSprite {
public:
    IndexedSprite() = default;

    // Sprite 0 of the sheet in (group, file); empty when the file is missing,
    // not loaded yet or not a sheet.
    static vmk::shared_ptr<IndexedSprite> Load(Xr4& archive, int32_t groupId, int32_t fileId);
    // Every sprite of the sheet; empty when missing or not ready.
    static vmk::vector<vmk::shared_ptr<IndexedSprite>> LoadAll(Xr4& archive, int32_t groupId, int32_t fileId);
    static vmk::shared_ptr<IndexedSprite> LoadByName(Xr4& archive, std::string_view fileName,
                                                     std::string_view groupName);
    static vmk::vector<vmk::shared_ptr<IndexedSprite>> LoadAllByName(Xr4& archive, std::string_view fileName,
                                                                     std::string_view groupName);
    // Takes sprite `index` of a decoded sheet (its pixel bytes move out of the
    // sheet); the palette is shared with the other sprites taken from it.
    static vmk::shared_ptr<IndexedSprite> FromSheet(SpriteSheet& sheet, uint32_t index,
                                                    const vmk::shared_ptr<const IndexedPalette>& palette);
    static vmk::shared_ptr<const IndexedPalette> PaletteOf(const SpriteSheet& sheet);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetXOffset() const { return m_xOffset; }
    int32_t GetYOffset() const { return m_yOffset; }
    int32_t GetFullWidth() const { return m_fullWidth; }
    int32_t GetFullHeight() const { return m_fullHeight; }
    // width x height indexes, row by row.
    const uint8_t* GetIndexes() const { return m_indexes.data(); }
    // Null without an alpha plane.
    const uint8_t* GetAlpha() const { return m_alpha.empty() ? nullptr : m_alpha.data(); }
    const uint32_t* GetPalette() const { return m_palette ? m_palette->m_colours : s_emptyPalette.m_colours; }

private:
    static const IndexedPalette s_emptyPalette;

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOffset = 0;
    int32_t m_yOffset = 0;
    int32_t m_fullWidth = 0;
    int32_t m_fullHeight = 0;
    vmk::shared_ptr<const IndexedPalette> m_palette;
    vmk::vector<uint8_t> m_indexes;
    vmk::vector<uint8_t> m_alpha;
};

} // namespace zun::tidemark
