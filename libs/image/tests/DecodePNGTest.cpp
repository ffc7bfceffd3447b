#include "libs/image/DecodePNG.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct PngFormat {
    PngFormat(uint32_t w, uint32_t h, int depth, int type) : width(w), height(h), bitDepth(depth), colourType(type) {}

    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colourType;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes paletteAlpha;                     // tRNS of a palette image
    const png_color_16* pColourKey = nullptr; // tRNS of a grey or RGB image
};

void AppendToVector(png_structp png, png_bytep pData, size_t length)
{
    auto* pOut = static_cast<Bytes*>(png_get_io_ptr(png));
    pOut->insert(pOut->end(), pData, pData + length);
}

void FlushNothing(png_structp) {}

// Rows are given packed as libpng expects them for the bit depth.
bool WritePng(Bytes& out, const PngFormat& format, std::vector<Bytes>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) {
        pointers.push_back(row.data());
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &AppendToVector, &FlushNothing);
    png_set_IHDR(png, info, format.width, format.height, format.bitDepth, format.colourType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty()) {
        png_set_PLTE(png, info, format.palette.data(), static_cast<int>(format.palette.size()));
    }
    if (!format.paletteAlpha.empty()) {
        png_set_tRNS(png, info, format.paletteAlpha.data(), static_cast<int>(format.paletteAlpha.size()), nullptr);
    }
    if (format.pColourKey != nullptr) {
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(format.pColourKey));
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

Bytes Pixels(const zun::RGBAImage& image)
{
    return Bytes(image.GetPixels(), image.GetPixels() + image.GetByteSize());
}

struct DecodeCase {
    const char* name;
    PngFormat format;
    std::vector<Bytes> rows;
    Bytes expected; // RGBA, rows top-down
};

const png_color_16 GREY_KEY = {0, 0, 0, 0, 0x20};

std::vector<DecodeCase> DecodeCases()
{
    std::vector<DecodeCase> cases;
    cases.push_back({"rgb8 gets opaque alpha",
                     PngFormat(2, 1, 8, PNG_COLOR_TYPE_RGB),
                     {{1, 2, 3, 4, 5, 6}},
                     {1, 2, 3, 255, 4, 5, 6, 255}});
    cases.push_back({"rgba8 kept",
                     PngFormat(1, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA),
                     {{9, 8, 7, 6}, {5, 4, 3, 2}},
                     {9, 8, 7, 6, 5, 4, 3, 2}});
    PngFormat palette(3, 1, 4, PNG_COLOR_TYPE_PALETTE);
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.paletteAlpha = {0x80};
    cases.push_back({"palette 4-bit with alpha table",
                     palette,
                     {{0x01, 0x00}}, // indices 0, 1, 0
                     {10, 20, 30, 0x80, 40, 50, 60, 255, 10, 20, 30, 0x80}});
    cases.push_back({"grey 1-bit expanded",
                     PngFormat(3, 1, 1, PNG_COLOR_TYPE_GRAY),
                     {{0xA0}}, // 1, 0, 1
                     {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}});
    cases.push_back({"grey 16-bit keeps the high byte",
                     PngFormat(2, 1, 16, PNG_COLOR_TYPE_GRAY),
                     {{0x12, 0xFF, 0xAB, 0x01}},
                     {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}});
    cases.push_back({"grey with alpha",
                     PngFormat(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA),
                     {{0x33, 0x44}},
                     {0x33, 0x33, 0x33, 0x44}});
    cases.push_back({"rgba 16-bit",
                     PngFormat(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA),
                     {{1, 2, 3, 4, 5, 6, 7, 8}},
                     {1, 3, 5, 7}});
    PngFormat keyed(2, 1, 8, PNG_COLOR_TYPE_GRAY);
    keyed.pColourKey = &GREY_KEY;
    cases.push_back({"grey colour key becomes transparent",
                     keyed,
                     {{0x20, 0x21}},
                     {0x20, 0x20, 0x20, 0, 0x21, 0x21, 0x21, 255}});
    PngFormat interlacedDesc(5, 5, 8, PNG_COLOR_TYPE_RGB);
    interlacedDesc.interlaced = true;
    DecodeCase interlaced{"interlaced rgb", interlacedDesc, {}, {}};
    for (uint8_t y = 0; y < 5; ++y) {
        Bytes row;
        for (uint8_t x = 0; x < 5; ++x) {
            const uint8_t rgb[3] = {x, y, uint8_t(x * y)};
            row.insert(row.end(), rgb, rgb + 3);
            interlaced.expected.insert(interlaced.expected.end(), rgb, rgb + 3);
            interlaced.expected.push_back(255);
        }
        interlaced.rows.push_back(row);
    }
    cases.push_back(interlaced);
    return cases;
}

TEST(DecodePNG, ConvertsEveryColourTypeToRgba)
{
    for (DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        Bytes png;
        ASSERT_TRUE(WritePng(png, c.format, c.rows));
        zun::RGBAImage image;
        ASSERT_TRUE(zun::DecodePNG(image, png));
        EXPECT_EQ(image.GetWidth(), c.format.width);
        EXPECT_EQ(image.GetHeight(), c.format.height);
        EXPECT_EQ(Pixels(image), c.expected);
    }
}

TEST(DecodePNG, PacketFormReadsTheWholePacket)
{
    PngFormat format(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA);
    std::vector<Bytes> rows{{1, 2, 3, 4}};
    Bytes png;
    ASSERT_TRUE(WritePng(png, format, rows));
    zun::CheckedPacket packet(png.data(), png.size());
    packet.SetPos(5);
    zun::RGBAImage image;
    ASSERT_TRUE(zun::DecodePNG(image, packet));
    EXPECT_EQ(Pixels(image), (Bytes{1, 2, 3, 4}));
}

uint32_t Crc(const uint8_t* p, size_t n)
{
    return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Rewrites the IHDR's width and height, with a valid chunk CRC.
Bytes WithSize(Bytes png, uint32_t width, uint32_t height)
{
    // Signature (8), length (4), "IHDR" (4), then width and height.
    PutBig32(&png[16], width);
    PutBig32(&png[20], height);
    PutBig32(&png[29], Crc(&png[12], 17));
    return png;
}

TEST(DecodePNG, BadInputFailsAndLeavesTheImageEmpty)
{
    PngFormat format(4, 4, 8, PNG_COLOR_TYPE_RGB);
    std::vector<Bytes> rows(4, Bytes(12, 0x5A));
    Bytes good;
    ASSERT_TRUE(WritePng(good, format, rows));

    Bytes badCrc = good;
    badCrc[good.size() / 2] ^= 0xFF;
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 20);
    Bytes headerOnly(good.begin(), good.begin() + 33);
    Bytes notPng = good;
    notPng[1] = 'Q';

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"not a png", notPng},
        {"damaged data", badCrc},
        {"truncated", truncated},
        {"header only", headerOnly},
        {"wider than the side limit", WithSize(good, zun::PNG_MAX_SIDE + 1, 4)},
        {"more pixels than the limit", WithSize(good, zun::PNG_MAX_SIDE, zun::PNG_MAX_SIDE)},
        {"zero width", WithSize(good, 0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zun::RGBAImage image;
        image.Reset(2, 2);
        EXPECT_FALSE(zun::DecodePNG(image, c.bytes));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetWidth(), 0u);
    }
    zun::RGBAImage image;
    EXPECT_TRUE(zun::DecodePNG(image, good));
}

} // namespace
