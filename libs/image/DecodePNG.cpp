#include "libs/image/DecodePNG.h"

#include "libs/heap/HeapAllocate.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace zun {

namespace {

struct PngSource {
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_pos;
};

void ReadFromMemory(png_structp png, png_bytep pOut, size_t length)
{
    auto* pSource = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > pSource->m_size - pSource->m_pos) {
        png_error(png, "PNG data ends early");
    }
    memcpy(pOut, pSource->m_pData + pSource->m_pos, length);
    pSource->m_pos += length;
}

// Errors end the decode through the jump buffer; messages are not printed,
// since the caller reports the failure in its own terms.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp, png_alloc_size_t size)
{
    return HeapAllocateAligned(size == 0 ? 1 : size, 16);
}

void Release(png_structp, png_voidp pointer)
{
    HeapFreeAligned(pointer);
}

// Everything between setjmp and a longjmp back to it is plain data or lives
// in the caller's frame, so the jump skips no destructor.
bool DecodeInto(RGBAImage& image, vmk::Array<png_bytep>& rows, const uint8_t* pData, size_t size)
{
    PngSource source{pData, size, 0};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning, nullptr,
                                               &Allocate, &Release);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, &ReadFromMemory);
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (uint64_t(width) * height > PNG_MAX_PIXELS) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    const bool hasKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (hasKey) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasKey) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    image.Reset(width, height);
    rows.Resize(height, 0);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image.GetPixels() + uint64_t(y) * width * 4;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool DecodePNG(RGBAImage& image, std::span<const uint8_t> png)
{
    image.Clear();
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
        return false;
    }
    vmk::Array<png_bytep> rows;
    if (!DecodeInto(image, rows, png.data(), png.size())) {
        image.Clear();
        return false;
    }
    return true;
}

bool DecodePNG(RGBAImage& image, const CheckedPacket& png)
{
    return DecodePNG(image, std::span<const uint8_t>(png.GetData(), png.GetSize()));
}

} // namespace zun
