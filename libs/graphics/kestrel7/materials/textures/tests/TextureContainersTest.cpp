// The texture files of the content archives as bytes: every container whole,
// cut at every byte, with each field broken; the volume layout checks and
// the slice reorder.

#include "libs/graphics/kestrel7/materials/textures/TextureContainers.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/image/ImageLog.h"
#include "tests/support/content/EngineTextureWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

enum class Container { DXT, ETC, UNCOMPRESSED, SPRITE };

struct ContainerCase {
    const char* name;
    Container container;
    Bytes bytes;
    TextureKind kind = TEXTURE_KIND_2D;
    uint32_t flags = 0;
    // Accepted: the fields to expect.
    bool accepted = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    Bytes data;
};

const char* ReadContainer(const ContainerCase& c, std::span<const uint8_t> bytes, TextureData& out)
{
    switch (c.container) {
    case Container::DXT:
        return TextureContainers::ReadDXT(bytes, c.kind, c.flags, out);
    case Container::ETC:
        return TextureContainers::ReadETC(bytes, c.kind, out);
    case Container::UNCOMPRESSED:
        return TextureContainers::ReadUncompressed(bytes, c.kind, out);
    case Container::SPRITE:
        return TextureContainers::ReadRAWSprite(bytes, out);
    }
    return "?";
}

ContainerCase Accepted(const char* name, Container container, Bytes bytes, TextureKind kind, uint32_t flags,
                       uint32_t width, uint32_t height, uint32_t levels, Bytes data)
{
    return {name, container, std::move(bytes), kind, flags, true, width, height, levels, std::move(data)};
}

ContainerCase Refused(const char* name, Container container, Bytes bytes, TextureKind kind = TEXTURE_KIND_2D,
                      uint32_t flags = 0)
{
    return {name, container, std::move(bytes), kind, flags, false, 0, 0, 0, {}};
}

DDSLayout Dds(uint32_t width, uint32_t height, uint32_t levels, const char* fourCC)
{
    DDSLayout layout;
    layout.width = width;
    layout.height = height;
    layout.levels = levels;
    layout.fourCC = fourCC;
    return layout;
}

KTXLayout Ktx(uint32_t width, uint32_t height, uint32_t levels, uint8_t faces)
{
    KTXLayout layout;
    layout.width = width;
    layout.height = height;
    layout.levels = levels;
    layout.faces = faces;
    return layout;
}

UncompressedLayout Raw(uint32_t width, uint32_t height, uint8_t levels, uint32_t faces = 1)
{
    UncompressedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.levels = levels;
    layout.faces = faces;
    return layout;
}

template <class Layout>
Layout With(Layout layout, const std::function<void(Layout&)>& change)
{
    change(layout);
    return layout;
}

std::vector<ContainerCase> Cases()
{
    constexpr uint32_t DXT1 = render::HAL_FORMAT_DXT1;
    constexpr uint32_t DXT5 = render::HAL_FORMAT_DXT5;
    const auto D = Container::DXT;
    const auto E = Container::ETC;
    const auto U = Container::UNCOMPRESSED;
    std::vector<ContainerCase> cases;
    // DXT.
    cases.push_back(Accepted("dxt1", D, WriteDXTContainer(Dds(16, 16, 1, "DXT1")), TEXTURE_KIND_2D, DXT1, 16, 16, 1,
                             DDSBlocks(Dds(16, 16, 1, "DXT1"))));
    cases.push_back(Accepted("dxt5 chain", D, WriteDXTContainer(Dds(16, 16, 5, "DXT5")), TEXTURE_KIND_2D, DXT5, 16, 16,
                             5, DDSBlocks(Dds(16, 16, 5, "DXT5"))));
    cases.push_back(Accepted("dxt1 srgb", D, WriteDXTContainer(Dds(8, 8, 1, "DXT1")), TEXTURE_KIND_2D, DXT1 | 0x80, 8,
                             8, 1, DDSBlocks(Dds(8, 8, 1, "DXT1"))));
    cases.push_back(Accepted("dxt non-square", D, WriteDXTContainer(Dds(32, 8, 2, "DXT5")), TEXTURE_KIND_2D, DXT5, 32,
                             8, 2, DDSBlocks(Dds(32, 8, 2, "DXT5"))));
    const DDSLayout dxtCube = With<DDSLayout>(Dds(8, 8, 2, "DXT1"), [](DDSLayout& l) { l.faces = 6; });
    cases.push_back(Accepted("dxt cube", D, WriteDXTContainer(dxtCube), TEXTURE_KIND_CUBE, DXT1, 8, 8, 2,
                             DDSBlocks(dxtCube)));
    cases.push_back(Refused("dxt cube of one face", D, WriteDXTContainer(Dds(8, 8, 2, "DXT1")), TEXTURE_KIND_CUBE,
                            DXT1));
    cases.push_back(Refused("fourcc DXT0", D, WriteDXTContainer(Dds(16, 16, 1, "DXT0")), TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("fourcc DXT3", D, WriteDXTContainer(Dds(16, 16, 1, "DXT3")), TEXTURE_KIND_2D, DXT5));
    cases.push_back(Refused("fourcc ETC2", D, WriteDXTContainer(Dds(16, 16, 1, "ETC2")), TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("DXT1 asked as DXT5", D, WriteDXTContainer(Dds(16, 16, 1, "DXT1")), TEXTURE_KIND_2D, DXT5));
    cases.push_back(Refused("DXT5 asked as DXT1", D, WriteDXTContainer(Dds(16, 16, 1, "DXT5")), TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt count 0", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) { l.count = 0; })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt count 2", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) { l.count = 2; })),
                            TEXTURE_KIND_2D, DXT1));
    // 128 bytes of blocks: sizes 127 and 0 wrap below the header.
    cases.push_back(Refused("dds size 127", D, WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) {
                                l.sizeDelta = -129;
                            })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dds size 0", D, WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) {
                                l.sizeDelta = -256;
                            })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dds size past the file", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) { l.sizeDelta = 1; })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dds size 0xFFFFFFFF", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"),
                                                              [](auto& l) { l.sizeDelta = 0xFFFFFFFFll - 256; })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt blocks short of the levels", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 5, "DXT1"),
                                                              [](auto& l) { l.missingBytes = 8; })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt width 0", D, WriteDXTContainer(Dds(0, 16, 1, "DXT1")), TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt height 0", D, WriteDXTContainer(Dds(16, 0, 1, "DXT1")), TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt width 65536", D,
                            WriteDXTContainer(With<DDSLayout>(Dds(16, 16, 1, "DXT1"), [](auto& l) { l.width = 65536; })),
                            TEXTURE_KIND_2D, DXT1));
    cases.push_back(Refused("dxt levels past the chain", D, WriteDXTContainer(Dds(16, 16, 6, "DXT1")), TEXTURE_KIND_2D,
                            DXT1));
    // ETC.
    cases.push_back(Accepted("etc one face", E, WriteETCContainer(Ktx(16, 16, 1, 1)), TEXTURE_KIND_2D, 4, 16, 16, 1,
                             KTXImages(Ktx(16, 16, 1, 1))));
    cases.push_back(Accepted("etc chain", E, WriteETCContainer(Ktx(16, 8, 5, 1)), TEXTURE_KIND_2D, 4, 16, 8, 5,
                             KTXImages(Ktx(16, 8, 5, 1))));
    cases.push_back(Accepted("etc six faces", E, WriteETCContainer(Ktx(8, 8, 2, 6)), TEXTURE_KIND_2D, 4, 8, 8, 2,
                             KTXImages(Ktx(8, 8, 2, 6))));
    cases.push_back(Accepted("etc cube", E, WriteETCContainer(Ktx(8, 8, 4, 6)), TEXTURE_KIND_CUBE, 4, 8, 8, 4,
                             KTXImages(Ktx(8, 8, 4, 6))));
    const KTXLayout keyValues = With<KTXLayout>(Ktx(8, 8, 1, 6), [](auto& l) { l.keyValueBytes = 24; });
    cases.push_back(Accepted("etc key/value data", E, WriteETCContainer(keyValues), TEXTURE_KIND_2D, 4, 8, 8, 1,
                             KTXImages(keyValues)));
    cases.push_back(Refused("etc cube of one face", E, WriteETCContainer(Ktx(8, 8, 1, 1)), TEXTURE_KIND_CUBE, 4));
    cases.push_back(Refused("etc faces 0", E, WriteETCContainer(Ktx(8, 8, 1, 0)), TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("etc faces 2", E, WriteETCContainer(Ktx(8, 8, 1, 2)), TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx identifier", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 1), [](auto& l) { l.badIdentifier = true; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx big-endian", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 1), [](auto& l) { l.bigEndian = true; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx image size larger", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 1), [](auto& l) { l.imageSizeDelta = 16; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx image size smaller", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 2, 1),
                                                              [](auto& l) { l.imageSizeDelta = -16; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx image size 0xFFFFFFF0", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 1),
                                                              [](auto& l) { l.imageSizeDelta = 0xFFFFFFF0ll - 64; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx face size past the file", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 1), [](auto& l) { l.faceSizeDelta = 1; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx face size short of its images", E,
                            WriteETCContainer(With<KTXLayout>(Ktx(8, 8, 1, 6), [](auto& l) { l.faceSizeDelta = -1; })),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx key/value bytes past the face", E,
                            [] {
                                Bytes bytes = WriteETCContainer(Ktx(8, 8, 1, 1));
                                PutBig32At(bytes, 1 + 4 + 60, 1); // little-endian: 16 M
                                return bytes;
                            }(),
                            TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx width 0", E, WriteETCContainer(Ktx(0, 8, 1, 1)), TEXTURE_KIND_2D, 4));
    cases.push_back(Refused("ktx levels past the chain", E, WriteETCContainer(Ktx(8, 8, 5, 1)), TEXTURE_KIND_2D, 4));
    // Uncompressed.
    cases.push_back(Accepted("rgba", U, WriteUncompressedContainer(Raw(8, 8, 1)), TEXTURE_KIND_2D, 0x20, 8, 8, 1,
                             UncompressedTexels(Raw(8, 8, 1))));
    cases.push_back(Accepted("rgba chain", U, WriteUncompressedContainer(Raw(8, 8, 4)), TEXTURE_KIND_2D, 0x20, 8, 8, 4,
                             UncompressedTexels(Raw(8, 8, 4))));
    cases.push_back(Accepted("rgba cube: 24 bytes a texel position", U, WriteUncompressedContainer(Raw(4, 4, 3, 6)),
                             TEXTURE_KIND_CUBE, 0x20, 4, 4, 3, UncompressedTexels(Raw(4, 4, 3, 6))));
    cases.push_back(Accepted("rgba non-square", U, WriteUncompressedContainer(Raw(16, 4, 5)), TEXTURE_KIND_2D, 0x20,
                             16, 4, 5, UncompressedTexels(Raw(16, 4, 5))));
    // Holds what the width alone asks (4 x 4 x 4) for a 4 x 16 image.
    cases.push_back(Refused("rgba non-square by its width only", U,
                            WriteUncompressedContainer(With<UncompressedLayout>(Raw(4, 16, 1),
                                                                                [](auto& l) { l.missingBytes = 192; }))));
    cases.push_back(Refused("rgba cube with one face", U, WriteUncompressedContainer(Raw(4, 4, 1)), TEXTURE_KIND_CUBE));
    cases.push_back(Refused("rgba cube one byte short", U,
                            WriteUncompressedContainer(With<UncompressedLayout>(Raw(4, 4, 1, 6),
                                                                                [](auto& l) { l.missingBytes = 1; })),
                            TEXTURE_KIND_CUBE));
    cases.push_back(Refused("rgba cube non-square", U, WriteUncompressedContainer(Raw(8, 4, 1, 6)), TEXTURE_KIND_CUBE));
    cases.push_back(Refused("rgba levels 0", U, WriteUncompressedContainer(Raw(8, 8, 0))));
    cases.push_back(Refused("rgba levels past the chain", U, WriteUncompressedContainer(Raw(8, 8, 5))));
    cases.push_back(Refused("rgba width 0", U, WriteUncompressedContainer(Raw(0, 8, 1))));
    cases.push_back(Refused("rgba width 0x80000000", U, [] {
        Bytes bytes = WriteUncompressedContainer(Raw(8, 8, 1));
        PutBig32At(bytes, 1, 0x80000000u);
        return bytes;
    }()));
    // RAW sprites.
    cases.push_back(Accepted("sprite", Container::SPRITE, WriteRAWSpriteFile(6, 5), TEXTURE_KIND_SPRITE, 0x20, 6, 5,
                             1, {}));
    cases.push_back(Refused("sprite garbage", Container::SPRITE, PatternBytes(40, 3), TEXTURE_KIND_SPRITE));
    return cases;
}

TEST(TextureContainersTest, EachContainerWholeAndBroken)
{
    for (const ContainerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TextureData out;
        const char* pReason = ReadContainer(c, c.bytes, out);
        if (!c.accepted) {
            EXPECT_NE(pReason, nullptr);
            EXPECT_TRUE(out.rgbData.empty());
            continue;
        }
        ASSERT_EQ(pReason, nullptr) << pReason;
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.dataMipLevels, c.levels);
        EXPECT_EQ(out.byteLength, out.rgbData.size());
        if (c.container == Container::SPRITE) {
            EXPECT_EQ(out.byteLength, c.width * c.height * 4);
        } else {
            EXPECT_EQ(Bytes(out.rgbData.begin(), out.rgbData.end()), c.data);
        }
    }
}

// A whole file cut anywhere, through every field, is refused.
TEST(TextureContainersTest, EveryCutIsRefused)
{
    // The sprite decoder's own warnings, one a cut, are not looked at.
    const WarningChannel::Sink previous = g_imageWarnings.SetSink([](const char*) {});
    for (const ContainerCase& c : Cases()) {
        if (!c.accepted) {
            continue;
        }
        SCOPED_TRACE(c.name);
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            TextureData out;
            const std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + int64_t(length));
            EXPECT_NE(ReadContainer(c, cut, out), nullptr) << "cut at " << length;
        }
    }
    g_imageWarnings.SetSink(previous);
}

TEST(TextureContainersTest, SpriteTexelsAreItsRGBAPixels)
{
    TextureData out;
    ASSERT_EQ(TextureContainers::ReadRAWSprite(WriteRAWSpriteFile(4, 2), out), nullptr);
    // Pixel (1, 1): red 80, green 80, blue 0x80, opaque.
    const uint8_t* pPixel = out.rgbData.data() + (1 * 4 + 1) * 4;
    EXPECT_EQ(pPixel[0], 80);
    EXPECT_EQ(pPixel[1], 80);
    EXPECT_EQ(pPixel[2], 0x80);
    EXPECT_EQ(pPixel[3], 255);
}

TEST(TextureContainersTest, VolumeLayouts)
{
    struct VolumeCase {
        uint32_t width;
        uint32_t height;
        uint32_t slices; // 0: refused
    };
    const VolumeCase cases[] = {
        {16, 4, 4}, {1, 1, 1}, {64, 8, 8}, {4096, 64, 64},
        {0, 0, 0},  // no slices
        {4, 0, 0},  // no height
        {2, 4, 0},  // narrower than a slice
        {6, 4, 0},  // one and a half slices
        {8, 2, 0},  // 4 slices of 2 x 2: width not 4^2
        {12, 4, 0}, // 3 slices of 4 x 4
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        uint32_t slices = 99;
        const char* pReason = TextureContainers::CheckVolume(c.width, c.height, slices);
        EXPECT_EQ(pReason == nullptr, c.slices != 0);
        EXPECT_EQ(slices, c.slices);
    }
}

TEST(TextureContainersTest, VolumeSlicesBecomeSliceMajor)
{
    // Three 3 x 3 slices side by side: texel (x, y, z) holds x, y, z, 7.
    constexpr uint32_t N = 3;
    std::vector<uint8_t> image(N * N * N * 4);
    for (uint32_t y = 0; y < N; ++y) {
        for (uint32_t column = 0; column < N * N; ++column) {
            uint8_t* pTexel = &image[(y * N * N + column) * 4];
            pTexel[0] = uint8_t(column % N);
            pTexel[1] = uint8_t(y);
            pTexel[2] = uint8_t(column / N);
            pTexel[3] = 7;
        }
    }
    TextureContainers::ReorderVolumeSlices(image.data(), N);
    for (uint32_t z = 0; z < N; ++z) {
        for (uint32_t y = 0; y < N; ++y) {
            for (uint32_t x = 0; x < N; ++x) {
                const uint8_t* pTexel = &image[(x + N * y + N * N * z) * 4];
                EXPECT_EQ(pTexel[0], x);
                EXPECT_EQ(pTexel[1], y);
                EXPECT_EQ(pTexel[2], z);
                EXPECT_EQ(pTexel[3], 7);
            }
        }
    }
}

} // namespace
