#include "libs/graphics/kestrel7/materials/textures/TextureContainers.h"

#include "libs/hal/render/HALTextures.h"
#include "libs/image/DecodeRAWSprite.h"
#include "libs/image/RGBAImage.h"
#include "libs/vmk/Containers.h"

#include <algorithm>
#include <cstring>

namespace zun::graphics {

namespace {

constexpr uint32_t TEXTURE_FACES_CUBE = 6;
constexpr uint32_t ETC2_BLOCK_BYTES = 16;
constexpr uint32_t DXT1_BLOCK_BYTES = 8;
constexpr uint32_t DXT5_BLOCK_BYTES = 16;
constexpr uint32_t KTX_LITTLE_ENDIAN = 0x04030201u;
constexpr uint8_t KTX_IDENTIFIER[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t MipSide(uint32_t side, uint32_t level)
{
    return std::max(1u, side >> level);
}

// Bytes of one level of 4 x 4 blocks.
uint64_t BlockLevelBytes(uint32_t width, uint32_t height, uint32_t level, uint32_t blockBytes)
{
    const uint64_t columns = (uint64_t(MipSide(width, level)) + 3) / 4;
    const uint64_t rows = (uint64_t(MipSide(height, level)) + 3) / 4;
    return columns * rows * blockBytes;
}

uint64_t BlockChainBytes(uint32_t width, uint32_t height, uint32_t levels, uint32_t blockBytes)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        total += BlockLevelBytes(width, height, level, blockBytes);
    }
    return total;
}

// Null when width, height and levels make a texture.
const char* CheckShape(uint32_t width, uint32_t height, uint32_t levels)
{
    if (width == 0 || height == 0) {
        return "zero width or height";
    }
    if (width > TextureContainers::MAX_DIMENSION || height > TextureContainers::MAX_DIMENSION) {
        return "width or height above the largest texture";
    }
    if (levels == 0 || levels > TextureContainers::FullMipChain(width, height)) {
        return "mip level count outside the texture's chain";
    }
    return nullptr;
}

} // namespace

uint32_t TextureContainers::FullMipChain(uint32_t width, uint32_t height)
{
    uint32_t side = std::max(width, height);
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

const char* TextureContainers::ReadDXT(std::span<const uint8_t> bytes, TextureKind kind, uint32_t formatFlags,
                                       TextureData& out)
{
    constexpr uint64_t PREFIX = 5;
    if (bytes.size() < PREFIX) {
        return "DXT file shorter than its count and size";
    }
    if (bytes[0] != 1) {
        return "unexpected texture count for DXT data";
    }
    const uint32_t ddsSize = ReadBigEndian32(&bytes[1]);
    if (ddsSize < DDS_HEADER_BYTES) {
        return "DDS size below its header";
    }
    if (PREFIX + uint64_t(ddsSize) > bytes.size()) {
        return "DDS data runs past the end of the file";
    }
    const uint8_t* pHeader = bytes.data() + PREFIX;
    const uint32_t height = ReadLittleEndian32(pHeader + 12);
    const uint32_t width = ReadLittleEndian32(pHeader + 16);
    // A DDS without mip maps may say 0 levels: it has one.
    const uint32_t levels = std::max(1u, ReadLittleEndian32(pHeader + 28));
    const uint8_t* pFourCC = pHeader + 84;
    if (pFourCC[0] != 'D' || pFourCC[1] != 'X' || pFourCC[2] != 'T' || (pFourCC[3] != '1' && pFourCC[3] != '5')) {
        return "unexpected DXT format";
    }
    const bool dxt1 = pFourCC[3] == '1';
    const bool wantsDXT1 = (formatFlags & render::HAL_FORMAT_DXT1) != 0;
    if (dxt1 != wantsDXT1) {
        return "DXT format differs from the one asked for";
    }
    if (const char* pReason = CheckShape(width, height, levels)) {
        return pReason;
    }
    const uint64_t blockBytes = ddsSize - DDS_HEADER_BYTES;
    if (kind == TEXTURE_KIND_CUBE && width != height) {
        return "cube faces not square";
    }
    const uint64_t needed = BlockChainBytes(width, height, levels, dxt1 ? DXT1_BLOCK_BYTES : DXT5_BLOCK_BYTES) *
                            (kind == TEXTURE_KIND_CUBE ? TEXTURE_FACES_CUBE : 1);
    if (blockBytes < needed) {
        return "DXT blocks fewer than its levels need";
    }
    // A cube's faces are cut into six equal parts: nothing beyond them.
    const uint64_t kept = kind == TEXTURE_KIND_CUBE ? needed : blockBytes;
    out.rgbData.Resize(kept, vmk::Array<uint8_t>::UNINITIALISED | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    std::memcpy(out.rgbData.data(), pHeader + DDS_HEADER_BYTES, kept);
    out.byteLength = uint32_t(kept);
    out.dataMipLevels = levels;
    out.width = width;
    out.height = height;
    return nullptr;
}

const char* TextureContainers::ReadETC(std::span<const uint8_t> bytes, TextureKind kind, TextureData& out)
{
    if (bytes.empty()) {
        return "empty ETC file";
    }
    const uint32_t faces = bytes[0];
    if (faces != 1 && faces != TEXTURE_FACES_CUBE) {
        return "ETC face count is neither 1 nor 6";
    }
    if (kind == TEXTURE_KIND_CUBE && faces != TEXTURE_FACES_CUBE) {
        return "ETC cube without six faces";
    }
    // First pass: check every face and find its levels; second: copy.
    struct Face {
        uint64_t dataStart = 0;
    };
    Face faceInfo[TEXTURE_FACES_CUBE];
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t keyValueBytes = 0;
    uint64_t faceBytes = 0;
    uint64_t pos = 1;
    for (uint32_t face = 0; face < faces; ++face) {
        if (pos + 4 > bytes.size()) {
            return "ETC face size runs past the end of the file";
        }
        const uint32_t size = ReadBigEndian32(&bytes[pos]);
        pos += 4;
        const uint64_t end = pos + size;
        if (end > bytes.size()) {
            return "KTX file runs past the end of the file";
        }
        if (size < KTX_HEADER_BYTES) {
            return "KTX file shorter than its header";
        }
        const uint8_t* pHeader = bytes.data() + pos;
        if (std::memcmp(pHeader, KTX_IDENTIFIER, sizeof(KTX_IDENTIFIER)) != 0) {
            return "not a KTX 1 file";
        }
        if (ReadLittleEndian32(pHeader + 12) != KTX_LITTLE_ENDIAN) {
            return "KTX file not little-endian";
        }
        const uint32_t faceWidth = ReadLittleEndian32(pHeader + 36);
        const uint32_t faceHeight = ReadLittleEndian32(pHeader + 40);
        // KTX: 0 levels means one (and a chain to be made).
        const uint32_t faceLevels = std::max(1u, ReadLittleEndian32(pHeader + 56));
        const uint32_t faceKeyValueBytes = ReadLittleEndian32(pHeader + 60);
        if (face == 0) {
            if (const char* pReason = CheckShape(faceWidth, faceHeight, faceLevels)) {
                return pReason;
            }
            if (kind == TEXTURE_KIND_CUBE && faceWidth != faceHeight) {
                return "cube faces not square";
            }
            width = faceWidth;
            height = faceHeight;
            levels = faceLevels;
            keyValueBytes = faceKeyValueBytes;
            faceBytes = BlockChainBytes(width, height, levels, ETC2_BLOCK_BYTES);
        } else if (faceWidth != width || faceHeight != height || faceLevels != levels ||
                   faceKeyValueBytes != keyValueBytes) {
            return "KTX faces differ in size, levels or key/value data";
        }
        uint64_t levelPos = pos + KTX_HEADER_BYTES + uint64_t(faceKeyValueBytes);
        if (levelPos > end) {
            return "KTX key/value data runs past the face";
        }
        faceInfo[face].dataStart = levelPos;
        for (uint32_t level = 0; level < levels; ++level) {
            if (levelPos + 4 > end) {
                return "KTX image size runs past the face";
            }
            const uint32_t imageSize = ReadLittleEndian32(&bytes[levelPos]);
            if (imageSize != BlockLevelBytes(width, height, level, ETC2_BLOCK_BYTES)) {
                return "KTX image size differs from its level's";
            }
            levelPos += 4;
            if (levelPos + imageSize > end) {
                return "KTX image runs past the face";
            }
            levelPos += imageSize;
        }
        pos = end;
    }
    out.rgbData.Resize(faceBytes * faces, vmk::Array<uint8_t>::UNINITIALISED | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    uint8_t* pOut = out.rgbData.data();
    for (uint32_t face = 0; face < faces; ++face) {
        uint64_t levelPos = faceInfo[face].dataStart;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t imageSize = ReadLittleEndian32(&bytes[levelPos]);
            levelPos += 4;
            std::memcpy(pOut, &bytes[levelPos], imageSize);
            pOut += imageSize;
            levelPos += imageSize;
        }
    }
    out.byteLength = uint32_t(faceBytes * faces);
    out.dataMipLevels = levels;
    out.width = width;
    out.height = height;
    return nullptr;
}

const char* TextureContainers::ReadUncompressed(std::span<const uint8_t> bytes, TextureKind kind, TextureData& out)
{
    constexpr uint64_t HEADER = 9;
    if (bytes.size() < HEADER) {
        return "uncompressed file shorter than its header";
    }
    const uint32_t levels = bytes[0];
    const uint32_t width = ReadBigEndian32(&bytes[1]);
    const uint32_t height = ReadBigEndian32(&bytes[5]);
    if (const char* pReason = CheckShape(width, height, levels)) {
        return pReason;
    }
    const bool cube = kind == TEXTURE_KIND_CUBE;
    if (cube && width != height) {
        return "cube faces not square";
    }
    uint64_t texels = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        texels += uint64_t(MipSide(width, level)) * MipSide(height, level);
    }
    const uint64_t length = 4 * texels * (cube ? TEXTURE_FACES_CUBE : 1);
    if (HEADER + length > bytes.size()) {
        return "uncompressed texels run past the end of the file";
    }
    out.rgbData.Resize(length, vmk::Array<uint8_t>::UNINITIALISED | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    std::memcpy(out.rgbData.data(), bytes.data() + HEADER, length);
    out.byteLength = uint32_t(length);
    out.dataMipLevels = levels;
    out.width = width;
    out.height = height;
    return nullptr;
}

const char* TextureContainers::ReadRAWSprite(std::span<const uint8_t> bytes, TextureData& out)
{
    RGBAImage image;
    if (!DecodeRAWSprite(image, bytes)) {
        return "not a RAW sprite";
    }
    if (const char* pReason = CheckShape(image.GetWidth(), image.GetHeight(), 1)) {
        return pReason;
    }
    const uint64_t length = image.GetByteSize();
    out.rgbData.Resize(length, vmk::Array<uint8_t>::UNINITIALISED | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    std::memcpy(out.rgbData.data(), image.GetPixels(), length);
    out.byteLength = uint32_t(length);
    out.dataMipLevels = 1;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    return nullptr;
}

const char* TextureContainers::CheckVolume(uint32_t width, uint32_t height, uint32_t& sliceCount)
{
    sliceCount = 0;
    if (height == 0 || width < height) {
        return "volume image narrower than one slice";
    }
    if (width % height != 0) {
        return "volume image width not a whole number of slices";
    }
    const uint32_t slices = width / height;
    if (uint64_t(slices) * slices != width) {
        return "volume image width not the square of its slice count";
    }
    sliceCount = slices;
    return nullptr;
}

void TextureContainers::ReorderVolumeSlices(uint8_t* pTexels, uint32_t sliceCount)
{
    const uint32_t n = sliceCount;
    const size_t bytes = size_t(n) * n * n * 4;
    vmk::vector<uint8_t> source(pTexels, pTexels + bytes);
    const size_t rowBytes = size_t(n) * n * 4;
    for (uint32_t z = 0; z < n; ++z) {
        for (uint32_t y = 0; y < n; ++y) {
            // Row y of slice z: n texels from column n z of image row y.
            std::memcpy(pTexels + (size_t(z) * n * n + size_t(y) * n) * 4,
                        source.data() + size_t(y) * rowBytes + size_t(z) * n * 4, size_t(n) * 4);
        }
    }
}

} // namespace zun::graphics
