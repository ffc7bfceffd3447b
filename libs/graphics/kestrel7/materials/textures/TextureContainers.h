#pragma once
// The texture files of the content archives, checked before any byte is
// copied. Each reader fills `out` and returns null, or returns why the file
// is refused (and leaves `out` as it was). Lengths are big-endian except
// inside the embedded DDS and KTX headers, which are little-endian.
//
// DXT (DDS): count byte (1), DDS size (at least 128), the 128-byte DDS
// header (height at 12, width at 16, mip count at 28, FourCC at 84), then
// size - 128 bytes of blocks, which must be present and hold every level.
// The FourCC must be "DXT1" or "DXT5" and match the flags (0x01 DXT1, 0x02
// DXT5).
//
// ETC (KTX 1): face count byte (1 or 6), then per face a size and a KTX 1
// file (its identifier checked; width, height and level count from the
// first face), whose levels are a 4-byte native-order image size and that
// many bytes. Every level must have the size ETC2 RGBA8 gives it (16 bytes
// a 4 x 4 block) and every face must be whole.
//
// Uncompressed: level count, width and height (big-endian), then RGBA8
// levels largest first (x 6 faces for a cube), each level (w >> i) x
// (h >> i) texels (at least 1 x 1).
//
// RAW sprite: a sprite sheet of one sprite (DecodeRAWSprite), as RGBA8.
//
// Every container must have a non-zero width and height of at most
// MAX_DIMENSION and between 1 and the full chain of levels.

#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/graphics/kestrel7/materials/textures/TextureKind.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class TextureContainers {
public:
    static constexpr uint32_t MAX_DIMENSION = 4096;
    static constexpr uint32_t DDS_HEADER_BYTES = 128;
    static constexpr uint32_t KTX_HEADER_BYTES = 64;

    static const char* ReadDXT(std::span<const uint8_t> bytes, uint32_t formatFlags, TextureData& out);
    static const char* ReadETC(std::span<const uint8_t> bytes, TextureData& out);
    static const char* ReadUncompressed(std::span<const uint8_t> bytes, TextureKind kind, TextureData& out);
    static const char* ReadRAWSprite(std::span<const uint8_t> bytes, TextureData& out);

    // The slice count N of a volume image of N slices of N x N side by side
    // (width N x N, height N); null, or why the image is no such volume.
    static const char* CheckVolume(uint32_t width, uint32_t height, uint32_t& sliceCount);
    // Reorders such an image in place into slice-major order: texel (x, y,
    // z) at x + N y + N^2 z, from column x + N z of row y; 4 bytes a texel.
    static void ReorderVolumeSlices(uint8_t* pTexels, uint32_t sliceCount);

    // The levels of a full chain down to 1 x 1 for the larger side.
    static uint32_t FullMipChain(uint32_t width, uint32_t height);
};

} // namespace zun::graphics
