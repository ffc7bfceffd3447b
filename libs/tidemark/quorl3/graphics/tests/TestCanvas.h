#pragma once
// Small canvases for the drawing tests: a Pix2D over its own pixels, its
// image for the golden comparisons, and sprites built in place.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zun::tidemark::testcanvas {

// 0xAARRGGBB pixels as RGBA, alpha kept, for a golden image.
inline golden::Image ImageOfPixels(const uint32_t* pPixels, int32_t width, int32_t height)
{
    golden::Image image;
    image.m_width = uint32_t(width);
    image.m_height = uint32_t(height);
    const uint64_t count = uint64_t(width) * uint64_t(height);
    image.m_rgba.reserve(count * 4);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pixel = pPixels[i];
        image.m_rgba.push_back(uint8_t(pixel >> 16));
        image.m_rgba.push_back(uint8_t(pixel >> 8));
        image.m_rgba.push_back(uint8_t(pixel));
        image.m_rgba.push_back(uint8_t(pixel >> 24));
    }
    return image;
}

struct Canvas {
    Canvas(int32_t width, int32_t height, uint32_t fill = 0) : m_width(width), m_height(height)
    {
        SharedPixels pixels = MakeSharedPixels(uint64_t(width) * uint64_t(height));
        for (uint64_t i = 0; i < pixels->size(); ++i) {
            (*pixels)[i] = fill;
        }
        m_pix2D.SetBuffer(pixels, width, height);
    }

    uint32_t At(int32_t x, int32_t y) const { return m_pix2D.GetPixel(x, y); }
    std::vector<uint32_t> Pixels() const
    {
        return std::vector<uint32_t>(m_pix2D.GetPixels(), m_pix2D.GetPixels() + uint64_t(m_width) * m_height);
    }
    // The canvas as RGBA, alpha kept, for a golden image.
    golden::Image Image() const { return ImageOfPixels(m_pix2D.GetPixels(), m_width, m_height); }

    int32_t m_width;
    int32_t m_height;
    Pix2D m_pix2D;
};

// A sprite of the given rows (each row's pixels), with offsets and frame.
inline vmk::shared_ptr<Sprite32> MakeSprite(int32_t width, int32_t height, std::initializer_list<uint32_t> pixels,
                                            int32_t xOffset = 0, int32_t yOffset = 0, int32_t fullWidth = -1,
                                            int32_t fullHeight = -1)
{
    auto sprite = vmk::make_shared<Sprite32>(width, height);
    uint32_t* pOut = sprite->GetPixels();
    uint64_t i = 0;
    for (uint32_t pixel : pixels) {
        pOut[i++] = pixel;
    }
    sprite->SetOffsets(xOffset, yOffset);
    sprite->SetFullSize(fullWidth < 0 ? width + xOffset : fullWidth, fullHeight < 0 ? height + yOffset : fullHeight);
    return sprite;
}

// A sprite whose pixel (x, y) is the given function of x and y.
template <class F>
vmk::shared_ptr<Sprite32> PatternSprite(int32_t width, int32_t height, F pixelAt)
{
    auto sprite = vmk::make_shared<Sprite32>(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            sprite->GetPixels()[y * width + x] = pixelAt(x, y);
        }
    }
    return sprite;
}

// The project's test font, glyphs and metrics.
inline PixFont TestFont()
{
    PixFont font;
    const testcontent::Bytes metrics = testcontent::TestFontMetrics();
    const testcontent::Bytes sheetBytes = testcontent::TestFontSheet();
    SpriteSheet sheet;
    if (!font.DecodeMetrics(metrics) || !sheet.Decode(sheetBytes) || !font.SetGlyphs(sheet)) {
        ADD_FAILURE() << "test font does not load";
    }
    return font;
}

} // namespace zun::tidemark::testcanvas
