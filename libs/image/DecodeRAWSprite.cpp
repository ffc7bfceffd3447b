#include "libs/image/DecodeRAWSprite.h"

#include "libs/image/ImageLog.h"
#include "libs/image/SpriteSheet.h"

#include <cstring>

namespace zun {

bool DecodeRAWSprite(RGBAImage& image, std::span<const uint8_t> bytes)
{
    image.Clear();
    SpriteSheet sheet;
    if (!sheet.Decode(bytes, "RAW sprite")) {
        return false;
    }
    if (sheet.GetCount() != 1) {
        g_imageWarnings.Warn("RAW sprite: %u sprites, not one", sheet.GetCount());
        return false;
    }
    const uint32_t fullWidth = static_cast<uint32_t>(sheet.GetFullWidth());
    const uint32_t fullHeight = static_cast<uint32_t>(sheet.GetFullHeight());
    image.Reset(fullWidth, fullHeight);
    uint8_t* pOut = image.GetPixels();
    if (image.GetByteSize() != 0) {
        memset(pOut, 0, image.GetByteSize());
    }
    const SpriteSheetFrame& frame = sheet.GetFrame(0);
    const uint32_t* pPalette = sheet.GetPalette();
    const bool hasAlpha = !frame.m_alpha.empty();
    for (int32_t row = 0; row < frame.m_height; ++row) {
        for (int32_t column = 0; column < frame.m_width; ++column) {
            const uint64_t source = uint64_t(row) * frame.m_width + column;
            const uint8_t index = frame.m_indexes[source];
            if (index == 0) {
                continue;
            }
            const uint32_t rgb = pPalette[index];
            uint8_t* pPixel =
                pOut + ((uint64_t(row + frame.m_yOffset) * fullWidth) + column + frame.m_xOffset) * 4;
            pPixel[0] = uint8_t(rgb >> 16);
            pPixel[1] = uint8_t(rgb >> 8);
            pPixel[2] = uint8_t(rgb);
            pPixel[3] = hasAlpha ? frame.m_alpha[source] : 255;
        }
    }
    return true;
}

} // namespace zun
