#pragma once
// Size rules of texture formats, texture images, vertex elements and
// indices. Formats outside the table and images the device cannot hold are
// broken invariants of the caller.

#include "libs/hal/render/TextureFormat.h"

#include <cstdint>

namespace zun::render {

// Bits per texel. FORMAT_RGB565 counts 24 in every size rule.
uint32_t GetFormatBitCount(int32_t format);
// Bits / 8; fatal for the 4-bit formats.
uint32_t GetFormatByteCount(int32_t format);
uint32_t GetFormatDepthBits(int32_t format);
// The sRGB twin, or FORMAT_UNKNOWN.
TextureFormat GetSRGBFormat(int32_t format);
bool IsCompressedFormat(int32_t format);
bool IsETC2Format(int32_t format);

// Bytes of one width x height image of the format, in 64 bits (16384 x
// 16384 RGBA32F is 4 GiB). Block-compressed images are whole 4 x 4 blocks no
// larger than the device's texture size at the mip.
uint64_t GetTextureDataSize(uint32_t width, uint32_t height, int32_t format, uint32_t mip);
// The same as a byte count GL takes (GLsizei): an image above 2 GiB - 1 is
// fatal, since no GL upload can name it.
int32_t GetTextureDataSizeForGL(uint32_t width, uint32_t height, int32_t format, uint32_t mip);
// Bytes GL actually reads for one width x height image uploaded in the
// format: as GetTextureDataSize, but FORMAT_RGB565 at its true 16 bits.
// Copies of caller texels (deferred uploads, staging buffers) take this
// size, so a 16-bit source is never read past its end.
uint64_t GetTextureUploadSize(uint32_t width, uint32_t height, int32_t format, uint32_t mip);
// Bytes of a texture of the GL type with `mipCount` levels: 2D, 3D and
// array depth, or the six faces of a cube; 0 for other types.
uint64_t GetTextureSize(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, int32_t format,
                        uint32_t mipCount);
// GL target of cube face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z).
uint32_t GetCubeFaceTarget(uint32_t face);

// Bytes of a vertex element of a shader input format code (0 to 33).
uint32_t GetShaderInputFormatSize(uint32_t format);
// Bytes of an index of a GL index type; -1 (no index buffer) has 0.
uint32_t GetIndexTypeSize(int32_t indexType);

} // namespace zun::render
