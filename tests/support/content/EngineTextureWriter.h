#pragma once
// The engine's texture files as the content archives hold them, for tests,
// benchmarks and fuzz seeds; written from the container descriptions (DDS
// and KTX 1 as their standards lay them out), apart from the readers:
// - DXT: count byte, big-endian DDS size, a 128-byte DDS header, blocks;
// - ETC: face count byte, then per face a big-endian size and a KTX 1 file;
// - uncompressed: level count byte, big-endian width and height, RGBA8
//   levels (six faces for a cube);
// - RAW sprite: a one-sprite sheet (SpriteSheetWriter.h).
// Each layout has fields that break the file in one way.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <string>

namespace zun::testcontent {

// Bytes of a 4 x 4 block: 8 for DXT1, 16 for DXT5 and ETC2 RGBA8.
uint64_t BlockChainBytes(uint32_t width, uint32_t height, uint32_t levels, uint32_t blockBytes);
// A byte pattern of `count` bytes that differs with `seed`.
Bytes PatternBytes(uint64_t count, uint32_t seed);

struct DDSLayout {
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t levels = 1;
    std::string fourCC = "DXT1";
    // Faces whose blocks follow one another (6 for a cube).
    uint32_t faces = 1;
    uint8_t count = 1;
    // Added to the DDS size written (the blocks stay as they are).
    int64_t sizeDelta = 0;
    // Blocks left out at the end.
    uint64_t missingBytes = 0;
};
// The block bytes the layout's file carries (its pattern).
Bytes DDSBlocks(const DDSLayout& layout);
Bytes WriteDXTContainer(const DDSLayout& layout);

struct KTXLayout {
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t levels = 1;
    uint8_t faces = 1;
    uint32_t keyValueBytes = 0;
    bool badIdentifier = false;
    bool bigEndian = false;
    // Added to the image size written for level 0 of every face.
    int64_t imageSizeDelta = 0;
    // Added to each face's size prefix.
    int64_t faceSizeDelta = 0;
};
// Faces one after another, each with its levels (what the reader returns).
Bytes KTXImages(const KTXLayout& layout);
Bytes WriteETCContainer(const KTXLayout& layout);

struct UncompressedLayout {
    uint32_t width = 8;
    uint32_t height = 8;
    uint8_t levels = 1;
    uint32_t faces = 1;
    uint64_t missingBytes = 0;
};
Bytes UncompressedTexels(const UncompressedLayout& layout);
Bytes WriteUncompressedContainer(const UncompressedLayout& layout);

// A RAW sprite of `width` x `height` opaque pixels of a few colours.
Bytes WriteRAWSpriteFile(uint32_t width, uint32_t height);

} // namespace zun::testcontent
