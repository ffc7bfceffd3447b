#include "tests/support/content/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <vector>

namespace zun::testcontent {

namespace {

void Append(png_structp png, png_bytep pData, size_t length)
{
    auto* pOut = static_cast<Bytes*>(png_get_io_ptr(png));
    pOut->insert(pOut->end(), pData, pData + length);
}

void Flush(png_structp) {}

bool Write(Bytes& out, uint32_t width, uint32_t height, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &Append, &Flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Bytes WriteRgbaPng(uint32_t width, uint32_t height, const Bytes& rgba)
{
    if (rgba.size() != uint64_t(width) * height * 4) {
        throw std::invalid_argument("pixel count does not match the size");
    }
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(const_cast<png_bytep>(rgba.data()) + uint64_t(y) * width * 4);
    }
    Bytes out;
    if (!Write(out, width, height, rows)) {
        throw std::runtime_error("PNG writing failed");
    }
    return out;
}

Bytes PatternPixels(uint32_t width, uint32_t height, uint8_t seed)
{
    Bytes pixels(uint64_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t(seed + i);
    }
    return pixels;
}

} // namespace zun::testcontent
