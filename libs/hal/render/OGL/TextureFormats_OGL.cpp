#include "libs/hal/render/OGL/TextureFormats_OGL.h"

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/TextureFormat.h"
#include "libs/vmk/Assert.h"

#include <array>
#include <cstddef>

namespace zun::render {

namespace {

constexpr GLTextureFormat DEPTH_STENCIL{GL_DEPTH_STENCIL_OES, GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES,
                                       GL_DEPTH24_STENCIL8_OES};

constexpr std::array<GLTextureFormat, NUM_FORMATS> GL_FORMATS = {{
    {0, 0, 0, 0},
    {GL_RGBA, GL_RGBA, GL_FLOAT, 0},                                          // RGBA32F
    {GL_RGB, GL_RGB, GL_FLOAT, 0},                                            // RGB32F
    {GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, GL_RGBA16F_EXT},                    // RGBA16F
    // Render targets of three half floats are stored with four.
    {GL_RGB, GL_RGB, GL_HALF_FLOAT_OES, GL_RGBA16F_EXT},                      // RGB16F
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_FLOAT, 0},                    // LA32F
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0},          // R11G11B10F
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8_OES},                       // RGBA8
    {GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, GL_SRGB8_ALPHA8_EXT}, // SRGBA8
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES, GL_RG16F_EXT}, // LA16F
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GL_DEPTH_COMPONENT32F}, // D32F
    {GL_ALPHA, GL_ALPHA, GL_FLOAT, 0},                                        // A32F
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT32_OES}, // D32
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_INT, 0},                                 // A32UI
    DEPTH_STENCIL,                                                            // D24S8
    DEPTH_STENCIL,                                                            // D24X8
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8_OES},                          // RGB8
    // Render targets of three sRGB channels are stored with four.
    {GL_SRGB_EXT, GL_SRGB_EXT, GL_UNSIGNED_BYTE, GL_SRGB8_ALPHA8_EXT},        // SRGB8
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565},                     // RGB565
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4},                  // RGBA4
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0},            // LA8
    {GL_ALPHA, GL_ALPHA, GL_HALF_FLOAT_OES, 0},                               // A16F
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16}, // D16
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0},                        // L8
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0},                                // A8
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, GL_UNSIGNED_BYTE, 0},          // DXT1
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_RGB, GL_UNSIGNED_BYTE, 0},    // DXT1_SRGB
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0},         // DXT5
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0},   // DXT5_SRGB
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1},                // RGB5A1
    // Uploads of BGRA data into an RGBA texture.
    {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},                              // BGRA8
    {GL_COMPRESSED_RGBA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE, 0},             // ETC2_RGBA8
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE, 0},      // ETC2_SRGBA8
}};

constexpr uint32_t MIN_FILTERS[4] = {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_NEAREST,
                                     GL_LINEAR_MIPMAP_LINEAR};

constexpr GLSamplerFilter MakeFilter(uint32_t mode)
{
    // Modes 9 to 16 repeat 0 to 7.
    const uint32_t bits = mode >= 9 ? mode - 9 : mode;
    const uint32_t minFilter = MIN_FILTERS[((bits >> 2) & 1) * 2 + (bits & 1)];
    const uint32_t magFilter = (bits & 2) != 0 ? GL_LINEAR : GL_NEAREST;
    return GLSamplerFilter{minFilter, magFilter, mode >= 9 ? static_cast<uint32_t>(GL_COMPARE_REF_TO_TEXTURE) : 0u};
}

constexpr std::array<GLSamplerFilter, NUM_SAMPLER_FILTERS> SAMPLER_FILTERS = {
    MakeFilter(0), MakeFilter(1), MakeFilter(2),  MakeFilter(3),  MakeFilter(4),  MakeFilter(5),
    MakeFilter(6), MakeFilter(7), GLSamplerFilter{GL_LINEAR, GL_LINEAR, 0},       MakeFilter(9),
    MakeFilter(10), MakeFilter(11), MakeFilter(12), MakeFilter(13), MakeFilter(14), MakeFilter(15),
    MakeFilter(16),
};

} // namespace

const GLTextureFormat& GetGLFormat(int32_t format)
{
    ZUN_ASSERT_MSG(format >= 0 && format < NUM_FORMATS, "Index of %d outside range 0 to %d", format,
                   NUM_FORMATS - 1);
    return GL_FORMATS[static_cast<size_t>(format)];
}

const GLSamplerFilter& GetSamplerFilter(uint32_t filter)
{
    ZUN_ASSERT_MSG(filter < NUM_SAMPLER_FILTERS, "Index of %d outside range 0 to %d", static_cast<int>(filter),
                   static_cast<int>(NUM_SAMPLER_FILTERS) - 1);
    return SAMPLER_FILTERS[filter];
}

uint32_t AdjustMinFilterForMipLevels(uint32_t minFilter, uint32_t mipLevels)
{
    ZUN_ASSERT(mipLevels >= 1);
    if (mipLevels > 1) {
        return minFilter;
    }
    switch (minFilter) {
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
        return GL_NEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
        return GL_LINEAR;
    default:
        return minFilter;
    }
}

} // namespace zun::render
