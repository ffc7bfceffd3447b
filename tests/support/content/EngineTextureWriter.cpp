#include "tests/support/content/EngineTextureWriter.h"

#include "tests/support/content/SpriteSheetWriter.h"

#include <algorithm>

namespace zun::testcontent {

namespace {

void AppendLittle32(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 24));
}

uint32_t Side(uint32_t side, uint32_t level)
{
    side >>= level;
    return side == 0 ? 1 : side;
}

} // namespace

uint64_t BlockChainBytes(uint32_t width, uint32_t height, uint32_t levels, uint32_t blockBytes)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        total += uint64_t((Side(width, level) + 3) / 4) * ((Side(height, level) + 3) / 4) * blockBytes;
    }
    return total;
}

Bytes PatternBytes(uint64_t count, uint32_t seed)
{
    Bytes out(count);
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint64_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = uint8_t(state >> 16);
    }
    return out;
}

Bytes DDSBlocks(const DDSLayout& layout)
{
    const uint32_t blockBytes = layout.fourCC == "DXT1" ? 8 : 16;
    const uint64_t bytes = BlockChainBytes(layout.width, layout.height, layout.levels, blockBytes) * layout.faces;
    Bytes blocks = PatternBytes(bytes, layout.width ^ (layout.height << 8));
    blocks.resize(bytes - std::min(bytes, layout.missingBytes));
    return blocks;
}

Bytes WriteDXTContainer(const DDSLayout& layout)
{
    const Bytes blocks = DDSBlocks(layout);
    Bytes out;
    out.push_back(layout.count);
    AppendBig32(out, uint32_t(int64_t(128 + blocks.size()) + layout.sizeDelta));
    // DDS: magic, header size 124, flags, height, width, pitch, depth,
    // mip-map count, 11 reserved words, pixel format (size 32, flags
    // DDPF_FOURCC, FourCC, then 5 words), caps (4 words) and a reserved word.
    const size_t header = out.size();
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    AppendLittle32(out, 124);
    AppendLittle32(out, 0x000A1007u);
    AppendLittle32(out, layout.height);
    AppendLittle32(out, layout.width);
    AppendLittle32(out, 0);
    AppendLittle32(out, 0);
    AppendLittle32(out, layout.levels);
    for (int i = 0; i < 11; ++i) {
        AppendLittle32(out, 0);
    }
    AppendLittle32(out, 32);
    AppendLittle32(out, 0x4);
    for (size_t i = 0; i < 4; ++i) {
        out.push_back(i < layout.fourCC.size() ? uint8_t(layout.fourCC[i]) : 0);
    }
    for (int i = 0; i < 5 + 4 + 1; ++i) {
        AppendLittle32(out, 0);
    }
    if (out.size() - header != 128) {
        return {};
    }
    AppendBytes(out, blocks);
    return out;
}

Bytes KTXImages(const KTXLayout& layout)
{
    Bytes images;
    for (uint32_t face = 0; face < layout.faces; ++face) {
        AppendBytes(images, PatternBytes(BlockChainBytes(layout.width, layout.height, layout.levels, 16), face + 1));
    }
    return images;
}

Bytes WriteETCContainer(const KTXLayout& layout)
{
    static const uint8_t identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes out;
    out.push_back(layout.faces);
    for (uint32_t face = 0; face < layout.faces; ++face) {
        Bytes ktx(identifier, identifier + 12);
        if (layout.badIdentifier) {
            ktx[1] = 'X';
        }
        AppendLittle32(ktx, layout.bigEndian ? 0x01020304u : 0x04030201u);
        AppendLittle32(ktx, 0);       // glType: compressed
        AppendLittle32(ktx, 1);       // glTypeSize
        AppendLittle32(ktx, 0);       // glFormat
        AppendLittle32(ktx, 0x9278);  // glInternalFormat: RGBA8 ETC2 EAC
        AppendLittle32(ktx, 0x1908);  // glBaseInternalFormat: RGBA
        AppendLittle32(ktx, layout.width);
        AppendLittle32(ktx, layout.height);
        AppendLittle32(ktx, 0);
        AppendLittle32(ktx, 0);
        AppendLittle32(ktx, 1);
        AppendLittle32(ktx, layout.levels);
        AppendLittle32(ktx, layout.keyValueBytes);
        AppendBytes(ktx, PatternBytes(layout.keyValueBytes, 99));
        const Bytes images = PatternBytes(BlockChainBytes(layout.width, layout.height, layout.levels, 16), face + 1);
        uint64_t offset = 0;
        for (uint32_t level = 0; level < layout.levels; ++level) {
            const uint64_t size = BlockChainBytes(Side(layout.width, level), Side(layout.height, level), 1, 16);
            AppendLittle32(ktx, uint32_t(int64_t(size) + (level == 0 ? layout.imageSizeDelta : 0)));
            ktx.insert(ktx.end(), images.begin() + int64_t(offset), images.begin() + int64_t(offset + size));
            offset += size;
        }
        AppendBig32(out, uint32_t(int64_t(ktx.size()) + layout.faceSizeDelta));
        AppendBytes(out, ktx);
    }
    return out;
}

Bytes UncompressedTexels(const UncompressedLayout& layout)
{
    uint64_t texels = 0;
    for (uint32_t level = 0; level < layout.levels; ++level) {
        texels += uint64_t(Side(layout.width, level)) * Side(layout.height, level);
    }
    const uint64_t bytes = texels * 4 * layout.faces;
    Bytes out = PatternBytes(bytes, layout.width + 7 * layout.height);
    out.resize(bytes - std::min(bytes, layout.missingBytes));
    return out;
}

Bytes WriteUncompressedContainer(const UncompressedLayout& layout)
{
    Bytes out;
    out.push_back(layout.levels);
    AppendBig32(out, layout.width);
    AppendBig32(out, layout.height);
    AppendBytes(out, UncompressedTexels(layout));
    return out;
}

Bytes WriteRAWSpriteFile(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> argb(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            argb[size_t(y) * width + x] = 0xFF000000u | (((x % 4) * 60 + 20) << 16) | (((y % 4) * 60 + 20) << 8) | 0x80u;
        }
    }
    SheetLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.sprites.push_back(SpriteFromArgb(layout.palette, width, height, argb, false));
    return WriteSpriteSheet(layout);
}

} // namespace zun::testcontent
