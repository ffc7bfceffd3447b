// Decodes the input as a sprite sheet and as a RAW sprite; a sheet that
// decodes is expanded into true-colour and palette sprites, which go through
// their effects and are drawn plain, scaled and turned into a canvas whose
// clip sits inside a guard band that must stay untouched.

#include "libs/image/DecodeRAWSprite.h"
#include "libs/image/ImageLog.h"
#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t GUARD = 0x5A5A5A5A;

void DrawAll(zun::tidemark::Pix2D& pix, zun::SpriteSheet& sheet)
{
    using namespace zun::tidemark;
    auto palette = IndexedSprite::PaletteOf(sheet);
    for (uint32_t i = 0; i < sheet.GetCount() && i < 8; ++i) {
        vmk::shared_ptr<Sprite32> sprite = Sprite32::FromSheet(sheet, i);
        pix.DrawSprite(*sprite, -3, 5);
        pix.DrawSpriteAlpha(*sprite, 20, -2, 100);
        pix.DrawSpriteScaled(*sprite, 2, 2, 17, 9);
        pix.DrawSpriteScaledDown(*sprite, 5, 5, 3, 3);
        pix.DrawSpriteRotated(*sprite, 16, 12, int32_t(i * 7777), 3000 + int32_t(i) * 900);
        sprite->Expand(1);
        sprite->AddOutline(1);
        sprite->AddShadow(0xFFFFFF);
        sprite->FlipHorizontal();
        sprite->FlipVertical();
        sprite->ColourShift(-20, 30, 300);
        sprite->ToFullSize();
        pix.DrawSpriteOpaque(*sprite, 1, 1);
        vmk::shared_ptr<IndexedSprite> indexed = IndexedSprite::FromSheet(sheet, i, palette);
        pix.DrawIndexedSprite(*indexed, 4, 4);
        pix.DrawIndexedSpriteScaled(*indexed, 0, 0, 40, 30);
    }
}

// The RAW sprite's image against the sheet's one sprite: the sprite's
// pixels at its offsets, index 0 and everything outside it all zero.
bool SameAsSheet(const zun::RGBAImage& image, const zun::SpriteSheet& sheet)
{
    if (image.GetWidth() != uint32_t(sheet.GetFullWidth()) || image.GetHeight() != uint32_t(sheet.GetFullHeight())) {
        return false;
    }
    const zun::SpriteSheetFrame& frame = sheet.GetFrame(0);
    for (int32_t y = 0; y < sheet.GetFullHeight(); ++y) {
        for (int32_t x = 0; x < sheet.GetFullWidth(); ++x) {
            uint8_t expected[4] = {};
            const int32_t column = x - frame.m_xOffset;
            const int32_t row = y - frame.m_yOffset;
            if (column >= 0 && column < frame.m_width && row >= 0 && row < frame.m_height) {
                const uint64_t source = uint64_t(row) * frame.m_width + column;
                const uint8_t index = frame.m_indexes[source];
                if (index != 0) {
                    const uint32_t rgb = sheet.GetPalette()[index];
                    expected[0] = uint8_t(rgb >> 16);
                    expected[1] = uint8_t(rgb >> 8);
                    expected[2] = uint8_t(rgb);
                    expected[3] = frame.m_alpha.empty() ? 255 : frame.m_alpha[source];
                }
            }
            if (memcmp(image.GetPixels() + (uint64_t(y) * sheet.GetFullWidth() + x) * 4, expected, 4) != 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_quiet = [] {
        zun::g_imageWarnings.SetSink([](const char*) {});
        zun::tidemark::g_graphicsWarnings.SetSink([](const char*) {});
        return true;
    }();
    (void)s_quiet;
    const std::span<const uint8_t> bytes(pData, size);

    zun::RGBAImage image;
    const bool raw = zun::DecodeRAWSprite(image, bytes);
    if (raw && image.GetByteSize() != uint64_t(image.GetWidth()) * image.GetHeight() * 4) {
        abort();
    }

    zun::SpriteSheet sheet;
    if (!sheet.Decode(bytes)) {
        if (sheet.GetCount() != 0 || raw) {
            abort(); // a refused sheet keeps nothing, and is no RAW sprite
        }
        return 0;
    }
    if (raw != (sheet.GetCount() == 1) || (raw && !SameAsSheet(image, sheet))) {
        abort(); // a RAW sprite is exactly the one-sprite sheet, pixel for pixel
    }
    constexpr int32_t WIDTH = 48;
    constexpr int32_t HEIGHT = 40;
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(WIDTH * HEIGHT);
    for (uint32_t& pixel : *pixels) {
        pixel = GUARD;
    }
    zun::tidemark::Pix2D pix;
    pix.SetBuffer(pixels, WIDTH, HEIGHT);
    pix.SetClip(4, 4, WIDTH - 4, HEIGHT - 4);
    DrawAll(pix, sheet);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            const bool inside = x >= 4 && x < WIDTH - 4 && y >= 4 && y < HEIGHT - 4;
            if (!inside && pix.GetPixel(x, y) != GUARD) {
                abort();
            }
        }
    }
    return 0;
}
