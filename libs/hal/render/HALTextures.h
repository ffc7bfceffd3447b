#pragma once
// Texture creation as the engine's renderers ask for it: a size, texel data
// with its mip levels laid one after the other, and format flags, instead
// of a full texture description.
//
// Format flags: the lowest of HAL_FORMAT_DXT1 (0x01), HAL_FORMAT_DXT5
// (0x02), HAL_FORMAT_ETC2 (0x04), HAL_FORMAT_SINGLE_CHANNEL (0x08),
// HAL_FORMAT_RGB8 (0x10) and HAL_FORMAT_RGBA8 (0x20) picks the format;
// HAL_FORMAT_SRGB (0x80) takes its sRGB twin when the device has sRGB
// textures.
//
// Sampler choice: a filtered selector (false: nearest texels, true:
// trilinear) and a repeat selector (false: clamped to the edge, true:
// repeated), four presets in all.

#include "libs/hal/render/SamplerState.h"
#include "libs/hal/render/TextureFormat.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::render {

class Texture2D;
class Texture3D;
class TextureCube;

constexpr uint32_t HAL_FORMAT_DXT1 = 0x01;
constexpr uint32_t HAL_FORMAT_DXT5 = 0x02;
constexpr uint32_t HAL_FORMAT_ETC2 = 0x04;
constexpr uint32_t HAL_FORMAT_SINGLE_CHANNEL = 0x08;
constexpr uint32_t HAL_FORMAT_RGB8 = 0x10;
constexpr uint32_t HAL_FORMAT_RGBA8 = 0x20;
constexpr uint32_t HAL_FORMAT_SRGB = 0x80;

// The device's single-channel format: FORMAT_A8 with single-channel render
// targets, else FORMAT_RGB565.
TextureFormat GetSingleChannelTextureFormat();
// The format the flags pick; FORMAT_UNKNOWN when none is set.
TextureFormat GetHALTextureFormat(uint32_t formatFlags);
// One of the four presets.
SamplerStateDesc GetHALSamplerDesc(bool filtered, bool repeat);

// Creates `textureOut` (which must not be created) from `pData`, whose mip
// levels follow each other, each half the size of the one before; with
// `hasMipLevels` clear the texture has one level. `option` is the caller's
// creation option, which this backend does not use. True when the GL
// texture exists.
bool CreateHALTexture2D(Texture2D& textureOut, uint32_t width, uint32_t height, const void* pData,
                        uint32_t dataMipLevels, uint64_t byteLength, bool hasMipLevels, bool filtered, bool repeat,
                        uint32_t formatFlags, int32_t option = 0);
// A volume texture of `depth` slices per level (levels halve width, height
// and depth); needs the device's 3D textures. Null when creation failed.
vmk::shared_ptr<Texture3D> CreateHALTexture3D(uint32_t width, uint32_t height, uint32_t depth, const void* pData,
                                              uint32_t dataMipLevels, uint64_t byteLength, bool filtered,
                                              bool repeat, uint32_t formatFlags);
// A cube texture: per face (+X, -X, +Y, -Y, +Z, -Z) its levels one after
// the other, `faceByteLength` bytes each. Null when creation failed.
vmk::shared_ptr<TextureCube> CreateHALTextureCube(uint32_t width, uint32_t height,
                                                  const std::array<const void*, 6>& faceData,
                                                  uint32_t dataMipLevels, uint64_t faceByteLength, bool filtered,
                                                  uint32_t formatFlags);

} // namespace zun::render
