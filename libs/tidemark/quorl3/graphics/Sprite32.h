#pragma once
// A true-colour sprite: width x height 32-bit ARGB pixels in a shared pixel
// array, a window of its full frame at its x and y offsets. Pixel 0 is
// transparent; any other pixel is drawn, and one whose alpha byte is 0 counts
// as opaque (sprites expanded from palettes carry plain 0x00RRGGBB colours).
// Colours are kept as given; drawing makes them opaque or blends them.
//
// Sprites come from sprite sheets in the sprites archive (by id or by name,
// alone or as the whole sheet), from palette sprites and from PNG images.
// The logic thread owns them; sharing one between surfaces is fine, changing
// one while another thread draws it is not.

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {
class SpriteSheet;
}

namespace zun::tidemark {

class IndexedSprite;
class Xr4;

class Sprite32 {
public:
    // Sprites beyond these are made empty (0 x 0) with a warning: sizes come
    // from content and images, and one sprite must not take the heap.
    static constexpr int32_t MAX_SIDE = 16384;
    static constexpr uint64_t MAX_PIXELS = uint64_t(8192) * 8192;

    Sprite32() = default;
    // A blank sprite: every pixel 0, no offsets, full size = size. A size of
    // 0 or less in either direction gives an empty sprite.
    Sprite32(int32_t width, int32_t height);
    // A copy owns its own pixels.
    Sprite32(const Sprite32& other);
    Sprite32& operator=(const Sprite32& other);
    Sprite32(Sprite32&&) noexcept = default;
    Sprite32& operator=(Sprite32&&) noexcept = default;

    // Sprite 0 of the sheet in (group, file), as a new sprite; empty when the
    // file is missing, not loaded yet or not a sheet.
    static vmk::shared_ptr<Sprite32> Load(Xr4& archive, int32_t groupId, int32_t fileId);
    // Every sprite of the sheet; empty while not ready or when missing.
    static vmk::vector<vmk::shared_ptr<Sprite32>> LoadSet(Xr4& archive, int32_t groupId, int32_t fileId);
    static vmk::shared_ptr<Sprite32> LoadByName(Xr4& archive, std::string_view fileName,
                                                std::string_view groupName);
    static vmk::vector<vmk::shared_ptr<Sprite32>> LoadSetByName(Xr4& archive, std::string_view fileName,
                                                                std::string_view groupName);
    // Sprite `index` of a decoded sheet, expanded: palette colours as
    // 0x00RRGGBB, or with the alpha plane A << 24 | RGB (alpha 0: pixel 0).
    static vmk::shared_ptr<Sprite32> FromSheet(const SpriteSheet& sheet, uint32_t index);
    // A palette sprite expanded for drawing the same way.
    static vmk::shared_ptr<Sprite32> FromIndexed(const IndexedSprite& sprite);
    vmk::shared_ptr<Sprite32> Copy() const;

    // Mirrors the pixels and the offsets within the full frame.
    void FlipHorizontal();
    void FlipVertical();
    // Grows the sprite by `n` transparent pixels on every side (and its full
    // frame by 2n), so that an outline or shadow has room; n <= 0 does nothing.
    void Expand(int32_t n);
    // Sets each transparent pixel with an opaque left, right, upper or lower
    // neighbour to `colour`. Neighbours are judged on the pixels as they were
    // before the call, so the outline is one pixel wide.
    void AddOutline(uint32_t colour);
    // Sets each transparent pixel whose upper-left neighbour is opaque to
    // `colour`, judged on the pixels as they were before the call.
    void AddShadow(uint32_t colour);
    // Makes the sprite its full frame: pixels placed at their offsets, the
    // offsets 0.
    void ToFullSize();
    // Adds the offsets to the red, green and blue of every non-zero pixel,
    // each channel clamped to 0..255; alpha kept, pixel 0 kept.
    void ColourShift(int32_t red, int32_t green, int32_t blue);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetXOffset() const { return m_xOffset; }
    int32_t GetYOffset() const { return m_yOffset; }
    int32_t GetFullWidth() const { return m_fullWidth; }
    int32_t GetFullHeight() const { return m_fullHeight; }
    void SetOffsets(int32_t x, int32_t y)
    {
        m_xOffset = x;
        m_yOffset = y;
    }
    void SetFullSize(int32_t width, int32_t height)
    {
        m_fullWidth = width;
        m_fullHeight = height;
    }
    uint64_t GetPixelCount() const { return uint64_t(m_width) * uint64_t(m_height); }
    // width x height pixels, row by row; null for an empty sprite.
    uint32_t* GetPixels() { return m_pixels ? m_pixels->data() : nullptr; }
    const uint32_t* GetPixels() const { return m_pixels ? m_pixels->data() : nullptr; }
    // The shared array, for surfaces that draw into the sprite.
    const SharedPixels& GetSharedPixels() const { return m_pixels; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOffset = 0;
    int32_t m_yOffset = 0;
    int32_t m_fullWidth = 0;
    int32_t m_fullHeight = 0;
    SharedPixels m_pixels;
};

} // namespace zun::tidemark
