#include "libs/hal/render/RenderTypeUtils.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace zun::render {

namespace {

constexpr std::array<uint8_t, NUM_FORMATS> FORMAT_BITS = {
    0,                                    // unknown
    128, 96, 64, 48, 64, 32, 32, 32, 32,  // 1-9
    32, 32, 32, 32, 32, 32, 24, 24, 24,   // 10-18
    16, 16, 16, 16, 8, 8,                 // 19-24
    4, 4, 8, 8, 16, 32, 8, 8,             // 25-32
};

constexpr std::array<uint8_t, 34> SHADER_INPUT_SIZES = {
    4, 8, 12, 16,      // float 1-4
    4,                 // packed 4-byte
    1, 2, 3, 4,        // signed bytes
    1, 2, 3, 4,        // unsigned bytes
    2, 4, 6, 8,        // shorts
    2, 4, 6, 8,        // halves
    4, 4, 8, 4, 8, 4, 8,
    36, 64,            // 3 x 3 and 4 x 4 matrices
    4, 8, 12, 16,      // integers
};

} // namespace

uint32_t GetFormatBitCount(int32_t format)
{
    if (format <= FORMAT_UNKNOWN || format >= NUM_FORMATS) {
        ZUN_FAIL("render::GetFormatBitCount - Unknown texture format (%d)", format);
    }
    return FORMAT_BITS[static_cast<size_t>(format)];
}

uint32_t GetFormatByteCount(int32_t format)
{
    const uint32_t bitCount = GetFormatBitCount(format);
    ZUN_ASSERT_MSG(bitCount % 8 == 0,
                   "Attempted to retrieve byte count for a format bit count (%u) that is not divisible by 8", bitCount);
    return bitCount / 8;
}

uint32_t GetFormatDepthBits(int32_t format)
{
    switch (format) {
    case FORMAT_D32F:
    case FORMAT_D32:
        return 32;
    case FORMAT_D24S8:
    case FORMAT_D24X8:
        return 24;
    case FORMAT_D16:
        return 16;
    default:
        return 0;
    }
}

TextureFormat GetSRGBFormat(int32_t format)
{
    switch (format) {
    case FORMAT_RGBA8:
        return FORMAT_SRGBA8;
    case FORMAT_RGB8:
        return FORMAT_SRGB8;
    case FORMAT_DXT1:
        return FORMAT_DXT1_SRGB;
    case FORMAT_DXT5:
        return FORMAT_DXT5_SRGB;
    case FORMAT_ETC2_RGBA8:
        return FORMAT_ETC2_SRGBA8;
    default:
        return FORMAT_UNKNOWN;
    }
}

bool IsCompressedFormat(int32_t format)
{
    return (format >= FORMAT_DXT1 && format <= FORMAT_DXT5_SRGB) || IsETC2Format(format);
}

bool IsETC2Format(int32_t format)
{
    return format == FORMAT_ETC2_RGBA8 || format == FORMAT_ETC2_SRGBA8;
}

uint64_t GetTextureDataSize(uint32_t width, uint32_t height, int32_t format, uint32_t mip)
{
    ZUN_ASSERT(width >= 1 && height >= 1);
    const uint64_t bits = GetFormatBitCount(format);
    if (!IsCompressedFormat(format)) {
        ZUN_ASSERT(bits % 8 == 0);
        return uint64_t(width) * height * (bits / 8);
    }
    // Images below a block still take a whole block.
    const uint64_t blockWidth = width < 5 ? 4 : width;
    const uint64_t blockHeight = height < 5 ? 4 : height;
    const uint64_t size = blockWidth * blockHeight * bits / 8;
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    ZUN_ASSERT_MSG(size == blocks * 16 * bits / 8, "A compressed image of %u x %u is not made of whole blocks",
                   width, height);
    const int32_t maxSize = RenderDevice::Instance().GetDeviceCaps().m_MaxTextureSize;
    const uint32_t maxAtMip = mip < 31 ? static_cast<uint32_t>(maxSize) >> mip : 0;
    ZUN_ASSERT_MSG(width <= maxAtMip && height <= maxAtMip,
                   "A compressed image of %u x %u exceeds the texture size %u of mip %u", width, height, maxAtMip,
                   mip);
    return size;
}

int32_t GetTextureDataSizeForGL(uint32_t width, uint32_t height, int32_t format, uint32_t mip)
{
    const uint64_t size = GetTextureDataSize(width, height, format, mip);
    ZUN_ASSERT_MSG(size <= uint64_t(INT32_MAX), "An image of %u x %u of format %d has %llu bytes, more than GL takes",
                   width, height, format, static_cast<unsigned long long>(size));
    return static_cast<int32_t>(size);
}

uint64_t GetTextureUploadSize(uint32_t width, uint32_t height, int32_t format, uint32_t mip)
{
    if (format == FORMAT_RGB565) {
        ZUN_ASSERT(width >= 1 && height >= 1);
        return uint64_t(width) * height * 2;
    }
    return GetTextureDataSize(width, height, format, mip);
}

uint64_t GetTextureSize(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, int32_t format,
                        uint32_t mipCount)
{
    uint64_t layers = 0;
    switch (type) {
    case TEXTURE_TYPE_2D:
        layers = 1;
        break;
    case TEXTURE_TYPE_3D:
    case TEXTURE_TYPE_2D_ARRAY:
        layers = depth;
        break;
    case TEXTURE_TYPE_CUBE:
        layers = 6;
        break;
    default:
        return 0;
    }
    uint64_t total = 0;
    for (uint32_t mip = 0; mip < mipCount; ++mip) {
        const uint32_t levelWidth = std::max(1u, mip < 32 ? width >> mip : 0u);
        const uint32_t levelHeight = std::max(1u, mip < 32 ? height >> mip : 0u);
        total += GetTextureDataSize(levelWidth, levelHeight, format, mip);
    }
    return total * layers;
}

uint32_t GetCubeFaceTarget(uint32_t face)
{
    ZUN_ASSERT_MSG(face < 6, "Index of %d outside range 0 to %d", static_cast<int>(face), 5);
    return TEXTURE_CUBE_FACE_POSITIVE_X + face;
}

uint32_t GetShaderInputFormatSize(uint32_t format)
{
    ZUN_ASSERT_MSG(format < SHADER_INPUT_SIZES.size(), "Index of %d outside range 0 to %d", static_cast<int>(format),
                   static_cast<int>(SHADER_INPUT_SIZES.size()) - 1);
    return SHADER_INPUT_SIZES[format];
}

uint32_t GetIndexTypeSize(int32_t indexType)
{
    switch (indexType) {
    case INDEX_TYPE_U8:
        return 1;
    case INDEX_TYPE_U32:
        return 4;
    case -1:
        return 0;
    default:
        return 2;
    }
}

} // namespace zun::render
