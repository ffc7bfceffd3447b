#include "tests/support/content/SpriteSheetWriter.h"

#include <algorithm>
#include <stdexcept>

namespace zun::testcontent {

Bytes WriteSpriteSheet(const SheetLayout& layout)
{
    Bytes out;
    AppendBig16(out, uint32_t(layout.sprites.size()));
    AppendBig16(out, layout.fullWidth);
    AppendBig16(out, layout.fullHeight);
    out.push_back(uint8_t(layout.palette.size()));
    for (uint32_t rgb : layout.palette) {
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb));
    }
    for (const SheetSprite& sprite : layout.sprites) {
        AppendBig16(out, sprite.x);
        AppendBig16(out, sprite.y);
        AppendBig16(out, sprite.width);
        AppendBig16(out, sprite.height);
        out.push_back(sprite.alpha.empty() ? 0 : 1);
        AppendBytes(out, sprite.indexes);
        AppendBytes(out, sprite.alpha);
    }
    return out;
}

SheetSprite SpriteFromArgb(std::vector<uint32_t>& palette, uint32_t width, uint32_t height,
                           const std::vector<uint32_t>& argb, bool withAlpha)
{
    SheetSprite sprite;
    sprite.width = width;
    sprite.height = height;
    for (uint32_t pixel : argb) {
        const bool transparent = withAlpha ? (pixel >> 24) == 0 : pixel == 0;
        if (transparent) {
            sprite.indexes.push_back(0);
            if (withAlpha) {
                sprite.alpha.push_back(0);
            }
            continue;
        }
        const uint32_t rgb = pixel & 0xFFFFFF;
        auto found = std::find(palette.begin(), palette.end(), rgb);
        if (found == palette.end()) {
            if (palette.size() == 255) {
                throw std::runtime_error("more than 255 colours");
            }
            palette.push_back(rgb);
            found = palette.end() - 1;
        }
        sprite.indexes.push_back(uint8_t(found - palette.begin() + 1));
        if (withAlpha) {
            sprite.alpha.push_back(uint8_t(pixel >> 24));
        }
    }
    return sprite;
}

Bytes WriteFontMetrics(uint8_t ascent, uint8_t descent, uint8_t xHeight, const std::vector<uint8_t>& advances,
                       uint8_t version)
{
    Bytes out{version, ascent, descent, xHeight};
    for (uint32_t i = 0; i < 256; ++i) {
        out.push_back(i < advances.size() ? advances[i] : 0);
    }
    return out;
}

} // namespace zun::testcontent
