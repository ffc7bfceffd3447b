#include "libs/image/DecodeRAWSprite.h"

#include "libs/image/ImageLog.h"
#include "libs/image/SpriteSheet.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zun {

namespace {

uint32_t ReadU16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

// One pixel as its four bytes lie in memory (red, green, blue, alpha).
uint32_t PixelWord(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    const uint32_t word = red | (green << 8) | (blue << 16) | (alpha << 24);
    if constexpr (std::endian::native == std::endian::big) {
        return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
    }
    return word;
}

// Decodes a well-formed one-sprite sheet straight from its bytes into the
// image. False, with nothing said, for anything else: the sheet decoder then
// reads the bytes again and gives its reason.
bool DecodeSingleSprite(RGBAImage& image, std::span<const uint8_t> bytes)
{
    constexpr uint64_t HEADER_BYTES = 7;
    constexpr uint64_t SPRITE_HEADER_BYTES = 9;
    if (bytes.size() < HEADER_BYTES) {
        return false;
    }
    const uint8_t* pIn = bytes.data();
    const uint32_t count = ReadU16(pIn);
    const uint32_t fullWidth = ReadU16(pIn + 2);
    const uint32_t fullHeight = ReadU16(pIn + 4);
    const uint32_t paletteCount = pIn[6];
    if (count != 1 || fullWidth > SPRITE_MAX_SIDE || fullHeight > SPRITE_MAX_SIDE ||
        uint64_t(fullWidth) * fullHeight > SPRITE_MAX_FULL_PIXELS) {
        return false;
    }
    const uint64_t pixelStart = HEADER_BYTES + uint64_t(paletteCount) * 3 + SPRITE_HEADER_BYTES;
    if (bytes.size() < pixelStart) {
        return false;
    }
    const uint8_t* pSprite = pIn + pixelStart - SPRITE_HEADER_BYTES;
    const uint32_t x = ReadU16(pSprite);
    const uint32_t y = ReadU16(pSprite + 2);
    const uint32_t width = ReadU16(pSprite + 4);
    const uint32_t height = ReadU16(pSprite + 6);
    const uint32_t flags = pSprite[8];
    if ((flags & ~uint32_t(SpriteSheet::FLAG_ALPHA)) != 0 || x + width > fullWidth || y + height > fullHeight) {
        return false;
    }
    const bool hasAlpha = (flags & SpriteSheet::FLAG_ALPHA) != 0;
    const uint64_t pixels = uint64_t(width) * height;
    if (bytes.size() - pixelStart != pixels * (hasAlpha ? 2 : 1)) {
        return false;
    }
    const uint8_t* pIndexes = pIn + pixelStart;
    const uint8_t* pAlpha = pIndexes + pixels;
    uint8_t largest = 0;
    for (uint64_t i = 0; i < pixels; ++i) {
        largest = std::max(largest, pIndexes[i]);
    }
    if (largest > paletteCount) {
        return false;
    }

    // Entry 0 is transparent, all four bytes 0; a listed black stays a
    // visible pixel (0x000001). Listed entries carry alpha 255.
    uint32_t palette[256] = {};
    const uint8_t* pEntry = pIn + HEADER_BYTES;
    for (uint32_t i = 1; i <= paletteCount; ++i, pEntry += 3) {
        const bool black = pEntry[0] == 0 && pEntry[1] == 0 && pEntry[2] == 0;
        palette[i] = black ? PixelWord(0, 0, 1, 255) : PixelWord(pEntry[0], pEntry[1], pEntry[2], 255);
    }
    const uint32_t colourMask = PixelWord(255, 255, 255, 0);
    const uint32_t alphaShift = std::endian::native == std::endian::big ? 0 : 24;

    image.Reset(fullWidth, fullHeight);
    if (image.GetByteSize() == 0) {
        return true;
    }
    uint8_t* pOut = image.GetPixels();
    const uint64_t rowBytes = uint64_t(fullWidth) * 4;
    // Only what the sprite does not cover is cleared.
    memset(pOut, 0, y * rowBytes);
    memset(pOut + (uint64_t(y) + height) * rowBytes, 0, (fullHeight - y - height) * rowBytes);
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* pRow = pOut + (uint64_t(y) + row) * rowBytes;
        memset(pRow, 0, uint64_t(x) * 4);
        memset(pRow + (uint64_t(x) + width) * 4, 0, uint64_t(fullWidth - x - width) * 4);
        uint8_t* pPixel = pRow + uint64_t(x) * 4;
        const uint8_t* pRowIndexes = pIndexes + uint64_t(row) * width;
        if (hasAlpha) {
            const uint8_t* pRowAlpha = pAlpha + uint64_t(row) * width;
            for (uint32_t column = 0; column < width; ++column) {
                // Index 0 has no bits set, so its alpha stays 0 as well.
                const uint32_t entry = palette[pRowIndexes[column]];
                const uint32_t word = (entry & colourMask) | ((uint32_t(pRowAlpha[column]) << alphaShift) & entry);
                memcpy(pPixel + uint64_t(column) * 4, &word, 4);
            }
        } else {
            for (uint32_t column = 0; column < width; ++column) {
                memcpy(pPixel + uint64_t(column) * 4, &palette[pRowIndexes[column]], 4);
            }
        }
    }
    return true;
}

} // namespace

bool DecodeRAWSprite(RGBAImage& image, std::span<const uint8_t> bytes)
{
    image.Clear();
    if (DecodeSingleSprite(image, bytes)) {
        return true;
    }
    image.Clear();
    SpriteSheet sheet;
    if (!sheet.Decode(bytes, "RAW sprite")) {
        return false;
    }
    if (sheet.GetCount() != 1) {
        g_imageWarnings.Warn("RAW sprite: %u sprites, not one", sheet.GetCount());
        return false;
    }
    // A well-formed one-sprite sheet takes the path above; this is the same
    // conversion through the decoded sheet.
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
