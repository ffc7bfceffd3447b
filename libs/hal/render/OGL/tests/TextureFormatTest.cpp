#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace zun::render;

struct FormatRow {
    int32_t format;
    uint32_t bits;
    uint32_t depthBits;
    int32_t srgbTwin;
    GLTextureFormat gl;
};

// The OpenGL ES values written out as numbers, apart from the headers.
const std::array<FormatRow, NUM_FORMATS> FORMAT_TABLE = {{
    {0, 0, 0, 0, {0, 0, 0, 0}},
    {1, 128, 0, 0, {0x1908, 0x1908, 0x1406, 0}},
    {2, 96, 0, 0, {0x1907, 0x1907, 0x1406, 0}},
    {3, 64, 0, 0, {0x1908, 0x1908, 0x8D61, 0x881A}},
    {4, 48, 0, 0, {0x1907, 0x1907, 0x8D61, 0x881A}},
    {5, 64, 0, 0, {0x190A, 0x190A, 0x1406, 0}},
    {6, 32, 0, 0, {0x8C3A, 0x1907, 0x8C3B, 0}},
    {7, 32, 0, 8, {0x1908, 0x1908, 0x1401, 0x8058}},
    {8, 32, 0, 0, {0x8C42, 0x8C42, 0x1401, 0x8C43}},
    {9, 32, 0, 0, {0x190A, 0x190A, 0x8D61, 0x822F}},
    {10, 32, 32, 0, {0x8CAC, 0x1902, 0x1406, 0x8CAC}},
    {11, 32, 0, 0, {0x1906, 0x1906, 0x1406, 0}},
    {12, 32, 32, 0, {0x1902, 0x1902, 0x1405, 0x81A7}},
    {13, 32, 0, 0, {0x1906, 0x1906, 0x1405, 0}},
    {14, 32, 24, 0, {0x84F9, 0x84F9, 0x84FA, 0x88F0}},
    {15, 32, 24, 0, {0x84F9, 0x84F9, 0x84FA, 0x88F0}},
    {16, 24, 0, 17, {0x1907, 0x1907, 0x1401, 0x8051}},
    {17, 24, 0, 0, {0x8C40, 0x8C40, 0x1401, 0x8C43}},
    {18, 24, 0, 0, {0x1907, 0x1907, 0x8363, 0x8D62}},
    {19, 16, 0, 0, {0x1908, 0x1908, 0x8033, 0x8056}},
    {20, 16, 0, 0, {0x190A, 0x190A, 0x1401, 0}},
    {21, 16, 0, 0, {0x1906, 0x1906, 0x8D61, 0}},
    {22, 16, 16, 0, {0x1902, 0x1902, 0x1403, 0x81A5}},
    {23, 8, 0, 0, {0x1909, 0x1909, 0x1401, 0}},
    {24, 8, 0, 0, {0x1906, 0x1906, 0x1401, 0}},
    {25, 4, 0, 26, {0x83F1, 0x1907, 0x1401, 0}},
    {26, 4, 0, 0, {0x8C4D, 0x1907, 0x1401, 0}},
    {27, 8, 0, 28, {0x83F3, 0x1908, 0x1401, 0}},
    {28, 8, 0, 0, {0x8C4F, 0x1908, 0x1401, 0}},
    {29, 16, 0, 0, {0x1908, 0x1908, 0x8034, 0x8057}},
    {30, 32, 0, 0, {0x1908, 0x80E1, 0x1401, 0}},
    {31, 8, 0, 32, {0x9278, 0x1908, 0x1401, 0}},
    {32, 8, 0, 0, {0x9279, 0x1908, 0x1401, 0}},
}};

TEST(TextureFormatTest, EveryFormatHasItsBitsDepthTwinAndOpenGLESValues)
{
    for (const FormatRow& row : FORMAT_TABLE) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(GetGLFormat(row.format), row.gl);
        EXPECT_EQ(GetFormatDepthBits(row.format), row.depthBits);
        EXPECT_EQ(GetSRGBFormat(row.format), row.srgbTwin);
        const bool compressed = row.format == 25 || row.format == 26 || row.format == 27 || row.format == 28 ||
                                row.format == 31 || row.format == 32;
        EXPECT_EQ(IsCompressedFormat(row.format), compressed);
        EXPECT_EQ(IsETC2Format(row.format), row.format == 31 || row.format == 32);
        if (row.format == FORMAT_UNKNOWN) {
            continue;
        }
        EXPECT_EQ(GetFormatBitCount(row.format), row.bits);
        if (row.bits % 8 == 0) {
            EXPECT_EQ(GetFormatByteCount(row.format), row.bits / 8);
        }
    }
}

TEST(TextureFormatTest, FormatsOutsideTheTableAreFatal)
{
    EXPECT_DEATH(GetFormatBitCount(0), "render::GetFormatBitCount - Unknown texture format \\(0\\)");
    EXPECT_DEATH(GetFormatBitCount(33), "render::GetFormatBitCount - Unknown texture format \\(33\\)");
    EXPECT_DEATH(GetFormatByteCount(FORMAT_DXT1),
                 "Attempted to retrieve byte count for a format bit count \\(4\\) that is not divisible by 8");
    EXPECT_DEATH(GetGLFormat(33), "outside range");
    EXPECT_DEATH(GetGLFormat(-1), "outside range");
}

TEST(TextureFormatTest, UncompressedImageAndTextureSizes)
{
    EXPECT_EQ(GetTextureDataSize(3, 5, FORMAT_RGBA8, 0), 60u);
    EXPECT_EQ(GetTextureDataSize(2, 2, FORMAT_RGB565, 0), 12u) << "counted as 24 bits";
    EXPECT_EQ(GetTextureDataSize(1, 1, FORMAT_RGBA32F, 0), 16u);
    EXPECT_DEATH(GetTextureDataSize(0, 4, FORMAT_RGBA8, 0), "width >= 1 && height >= 1");
    // What GL reads of a 5-6-5 image: 16 bits a texel, whatever the size
    // rules count (copies of caller texels take this size).
    EXPECT_EQ(GetTextureUploadSize(2, 2, FORMAT_RGB565, 0), 8u);
    EXPECT_EQ(GetTextureUploadSize(3, 5, FORMAT_RGBA8, 0), 60u);

    // Sizes of 4 GiB and more are counted, not wrapped to 0 (in 32 bits
    // 16384 x 16384 RGBA32F was 0), and no GL call is handed one.
    EXPECT_EQ(GetTextureDataSize(16384, 16384, FORMAT_RGBA32F, 0), uint64_t(1) << 32);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_2D, 16384, 16384, 1, FORMAT_RGBA32F, 2), (uint64_t(1) << 32) * 5 / 4);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_CUBE_MAP, 16384, 16384, 1, FORMAT_RGBA8, 1), uint64_t(6) << 30);
    EXPECT_EQ(GetTextureDataSizeForGL(8192, 8192, FORMAT_RGBA16F, 0), 512 << 20);
    EXPECT_DEATH(GetTextureDataSizeForGL(16384, 16384, FORMAT_RGBA16F, 0), "more than GL takes");

    // 256 x 64 RGBA8 with 9 levels: 256x64, 128x32, ..., 2x1, 1x1.
    uint64_t levels = 0;
    for (uint32_t mip = 0; mip < 9; ++mip) {
        levels += uint64_t(std::max(1u, 256u >> mip)) * std::max(1u, 64u >> mip) * 4;
    }
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_2D, 256, 64, 1, FORMAT_RGBA8, 9), levels);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_3D, 8, 8, 3, FORMAT_A8, 1), 192u);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_2D_ARRAY, 8, 8, 2, FORMAT_A8, 1), 128u);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_CUBE_MAP, 4, 4, 1, FORMAT_RGB8, 1), 288u);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_2D_MULTISAMPLE, 4, 4, 1, FORMAT_RGB8, 1), 0u);
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(GetCubeFaceTarget(face), 0x8515u + face);
    }
    EXPECT_DEATH(GetCubeFaceTarget(6), "outside range");
}

TEST(TextureFormatTest, VertexElementAndIndexSizes)
{
    const std::vector<uint32_t> sizes = {4, 8, 12, 16, 4, 1, 2, 3, 4, 1, 2, 3, 4, 2, 4, 6, 8,
                                         2, 4, 6, 8, 4, 4, 8, 4, 8, 4, 8, 36, 64, 4, 8, 12, 16};
    for (uint32_t code = 0; code < sizes.size(); ++code) {
        EXPECT_EQ(GetShaderInputFormatSize(code), sizes[code]) << code;
    }
    EXPECT_DEATH(GetShaderInputFormatSize(34), "outside range");
    EXPECT_EQ(GetIndexTypeSize(GL_UNSIGNED_BYTE), 1u);
    EXPECT_EQ(GetIndexTypeSize(GL_UNSIGNED_SHORT), 2u);
    EXPECT_EQ(GetIndexTypeSize(GL_UNSIGNED_INT), 4u);
    EXPECT_EQ(GetIndexTypeSize(-1), 0u);
    EXPECT_EQ(GetIndexTypeSize(12345), 2u);
}

TEST(TextureFormatTest, SamplerFilterModes)
{
    const GLSamplerFilter expected[] = {
        {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 0}, {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, 0},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, 0},  {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, 0},
        {GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, 0},  {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, 0},
        {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 0},   {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 0},
        {GL_LINEAR, GL_LINEAR, 0},
    };
    for (uint32_t mode = 0; mode < 9; ++mode) {
        EXPECT_EQ(GetSamplerFilter(mode), expected[mode]) << mode;
    }
    for (uint32_t mode = 9; mode < NUM_SAMPLER_FILTERS; ++mode) {
        GLSamplerFilter comparing = expected[mode - 9];
        comparing.m_CompareMode = GL_COMPARE_REF_TO_TEXTURE;
        EXPECT_EQ(GetSamplerFilter(mode), comparing) << mode;
    }
    EXPECT_DEATH(GetSamplerFilter(NUM_SAMPLER_FILTERS), "outside range");

    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_NEAREST_MIPMAP_LINEAR, 1), static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_NEAREST_MIPMAP_NEAREST, 1), static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_LINEAR_MIPMAP_NEAREST, 1), static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_LINEAR_MIPMAP_LINEAR, 1), static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_LINEAR_MIPMAP_LINEAR, 2), static_cast<uint32_t>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(AdjustMinFilterForMipLevels(GL_LINEAR, 1), static_cast<uint32_t>(GL_LINEAR));
    EXPECT_DEATH(AdjustMinFilterForMipLevels(GL_LINEAR, 0), "mipLevels >= 1");
}

} // namespace
