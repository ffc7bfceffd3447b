#pragma once
// The texture formats of the render device layer. 0 names no format; the
// size rules and the OpenGL ES realisation of each are in RenderTypeUtils and
// the backend's format table.

#include <cstdint>

namespace zun::render {

enum TextureFormat : int32_t {
    FORMAT_UNKNOWN = 0,
    FORMAT_RGBA32F = 1,
    FORMAT_RGB32F = 2,
    FORMAT_RGBA16F = 3,
    FORMAT_RGB16F = 4,
    FORMAT_LA32F = 5,
    FORMAT_R11G11B10F = 6,
    FORMAT_RGBA8 = 7,
    FORMAT_SRGBA8 = 8,
    FORMAT_LA16F = 9,
    FORMAT_D32F = 10,
    FORMAT_A32F = 11,
    FORMAT_D32 = 12,
    FORMAT_A32UI = 13,
    FORMAT_D24S8 = 14,
    FORMAT_D24X8 = 15,
    FORMAT_RGB8 = 16,
    FORMAT_SRGB8 = 17,
    FORMAT_RGB565 = 18,
    FORMAT_RGBA4 = 19,
    FORMAT_LA8 = 20,
    FORMAT_A16F = 21,
    FORMAT_D16 = 22,
    FORMAT_L8 = 23,
    FORMAT_A8 = 24,
    FORMAT_DXT1 = 25,
    FORMAT_DXT1_SRGB = 26,
    FORMAT_DXT5 = 27,
    FORMAT_DXT5_SRGB = 28,
    FORMAT_RGB5A1 = 29,
    FORMAT_BGRA8 = 30,
    FORMAT_ETC2_RGBA8 = 31,
    FORMAT_ETC2_SRGBA8 = 32,
    NUM_FORMATS = 33,
};

} // namespace zun::render
