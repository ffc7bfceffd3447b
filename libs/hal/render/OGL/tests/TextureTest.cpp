// Textures on the headless driver: every format that uploads here drawn as
// a textured quad against its reference image, mip counts, region updates
// (from this thread and queued from another), the sampler cache with slot
// overrides, the compressed update rules, cube and volume textures, and the
// texture creation helpers.

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/Texture3D.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/hal/render/VertexBuffer.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render;
using namespace zun::render_testing;

constexpr VertexElementDesc QUAD_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
};

constexpr const char* QUAD_VERTEX_BODY = "attribute vec2 aPosition;\n"
                                         "varying vec2 vTexCoord;\n"
                                         "void main() {\n"
                                         "  vTexCoord = aPosition * 0.5 + 0.5;\n"
                                         "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
                                         "}\n";
constexpr const char* QUAD_PIXEL_BODY = "varying vec2 vTexCoord;\n"
                                        "uniform sampler2D uTexture;\n"
                                        "void main() { gl_FragColor = texture2D(uTexture, vTexCoord); }\n";

uint16_t ToHalf(float value)
{
    // Values of the test images only: 0 and normal numbers in [2^-14, 2].
    if (value == 0.0f) {
        return 0;
    }
    int exponent = 0;
    const float mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    const auto bits = static_cast<uint16_t>(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f));
    return static_cast<uint16_t>(((exponent - 1 + 15) << 10) | bits);
}

// A 4 x 4 image: per texel four channel values in [0, 1] that differ by
// position, so a mix-up of rows, columns or channels shows.
float Channel(uint32_t x, uint32_t y, uint32_t c)
{
    static const float LEVELS[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    switch (c) {
    case 0:
        return LEVELS[x];
    case 1:
        return LEVELS[y];
    case 2:
        return LEVELS[(x + y) % 4];
    default:
        return LEVELS[3 - (x * y) % 4];
    }
}

uint32_t ChannelCount(uint32_t glFormat)
{
    switch (glFormat) {
    case GL_RGBA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// Texels of the 4 x 4 image in the format's GL upload layout.
std::vector<uint8_t> MakeTexels(TextureFormat format)
{
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const auto q = [&](uint32_t c, float scale) {
                return static_cast<uint32_t>(std::lround(Channel(x, y, c) * scale));
            };
            switch (format) {
            case FORMAT_RGB565: {
                const auto v = static_cast<uint16_t>((q(0, 31) << 11) | (q(1, 63) << 5) | q(2, 31));
                put(&v, 2);
                break;
            }
            case FORMAT_RGBA4: {
                const auto v = static_cast<uint16_t>((q(0, 15) << 12) | (q(1, 15) << 8) | (q(2, 15) << 4) | q(3, 15));
                put(&v, 2);
                break;
            }
            case FORMAT_RGB5A1: {
                const auto v = static_cast<uint16_t>((q(0, 31) << 11) | (q(1, 31) << 6) | (q(2, 31) << 1) | q(3, 1));
                put(&v, 2);
                break;
            }
            default: {
                const GLTextureFormat& gl = GetGLFormat(format);
                const uint32_t channels = ChannelCount(gl.m_Format);
                for (uint32_t c = 0; c < channels; ++c) {
                    // Single channels take the alpha pattern for alpha
                    // formats, the red one otherwise.
                    const uint32_t source = gl.m_Format == GL_ALPHA ? 3 : (channels == 2 && c == 1 ? 3 : c);
                    const float value = Channel(x, y, source);
                    if (gl.m_Type == GL_FLOAT) {
                        put(&value, 4);
                    } else if (gl.m_Type == GL_HALF_FLOAT_OES) {
                        const uint16_t half = ToHalf(value);
                        put(&half, 2);
                    } else {
                        const auto byte = static_cast<uint8_t>(std::lround(value * 255.0f));
                        put(&byte, 1);
                    }
                }
            }
            }
        }
    }
    return bytes;
}

// One 4 x 4 block: red at the left half, blue at the right (colour
// endpoints in 5-6-5, two-bit indices per texel, rows from the top).
std::vector<uint8_t> MakeDXT1Block()
{
    const uint16_t red = 0xF800;
    const uint16_t blue = 0x001F;
    std::vector<uint8_t> block(8);
    std::memcpy(&block[0], &red, 2);
    std::memcpy(&block[2], &blue, 2);
    // Index 0 for x < 2, 1 for x >= 2: 0b01010000 per row.
    for (int row = 0; row < 4; ++row) {
        block[4 + row] = 0x50;
    }
    return block;
}

std::vector<uint8_t> MakeDXT5Block()
{
    // Alpha: endpoints 255 and 0, every index 0 (opaque); then the colour
    // block of DXT1.
    std::vector<uint8_t> block = {255, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> colour = MakeDXT1Block();
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
        const std::string vertex = ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, {}).c_str() +
                                   std::string(QUAD_VERTEX_BODY);
        const std::string pixel = ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, {}).c_str() +
                                  std::string(QUAD_PIXEL_BODY);
        m_program = std::make_unique<ShaderProgram>("texture");
        ASSERT_TRUE(m_program->Create(vertex.c_str(), pixel.c_str(), QUAD_ELEMENTS, 1, 0));
        static const float QUAD[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        m_quad = std::make_unique<VertexBuffer>();
        ASSERT_TRUE(m_quad->Create(sizeof(QUAD), 0, QUAD));
        ASSERT_TRUE(Context().BeginFrame());
    }
    void TearDown() override
    {
        if (Immediate().IsInsideBeginEnd()) {
            Context().EndFrame();
        }
        m_quad = nullptr;
        m_program = nullptr;
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }
    ImmediateRenderContext& Immediate() { return m_fixture.Immediate(); }
    const RenderDeviceCaps& Caps() { return m_fixture.m_device->GetDeviceCaps(); }

    // The texture over the whole drawable, point-sampled through the
    // pipeline's texture binding (slot 0).
    void DrawTexture(const Texture& texture)
    {
        const Vector4 grey(0.5f, 0.5f, 0.5f, 1.0f);
        Context().SetRenderTargets(nullptr);
        Context().ClearColour(&grey, 1);
        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = &m_noCulling;
        pipeline.m_pDepthStencilState =
            &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        pipeline.AddTextureSampler(0, &texture, m_program->GetUniformLocation("uTexture"),
                                   &m_fixture.m_states->GetSamplerState(CommonRenderStates::SAMPLER_POINT_CLAMP));
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        state.GetInputAssemblerState().SetVertexBuffer(&m_program->GetVertexDeclaration(), m_quad.get());
        ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    }
    golden::Image ReadDrawable()
    {
        return golden::ReadFramebuffer(0, 0, m_fixture.m_desc.m_Width, m_fixture.m_desc.m_Height);
    }
    // The drawn texel (x, y) of a 4 x 4 texture, rows from the bottom.
    std::array<uint8_t, 4> TexelOnScreen(uint32_t x, uint32_t y)
    {
        return ReadPixel(static_cast<int32_t>((x * 2 + 1) * m_fixture.m_desc.m_Width / 8),
                         static_cast<int32_t>((y * 2 + 1) * m_fixture.m_desc.m_Height / 8));
    }

    static TextureDesc Desc(uint32_t width, uint32_t height, TextureFormat format)
    {
        TextureDesc desc;
        desc.m_Width = width;
        desc.m_Height = height;
        desc.m_Format = format;
        return desc;
    }
    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    RenderFixture m_fixture;
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<VertexBuffer> m_quad;
    RasterState m_noCulling{NoCullingDesc()};
    GLCallRecorder m_recorder;
};

struct FormatCase {
    TextureFormat m_format;
    const char* m_name;
    // Whether this device uploads the format; false rows say why not.
    std::function<bool(const RenderDeviceCaps&)> m_uploads;
};

TEST_F(TextureTest, EveryFormatThatUploadsDrawsAsItsReference)
{
    const auto always = [](const RenderDeviceCaps&) { return true; };
    const std::vector<FormatCase> cases = {
        {FORMAT_RGBA32F, "rgba32f", [](const RenderDeviceCaps& c) { return c.m_FloatTextures; }},
        {FORMAT_RGB32F, "rgb32f", [](const RenderDeviceCaps& c) { return c.m_FloatTextures; }},
        {FORMAT_RGBA16F, "rgba16f", [](const RenderDeviceCaps& c) { return c.m_HalfFloatTextures; }},
        {FORMAT_RGB16F, "rgb16f", [](const RenderDeviceCaps& c) { return c.m_HalfFloatTextures; }},
        {FORMAT_LA32F, "la32f", [](const RenderDeviceCaps& c) { return c.m_FloatTextures; }},
        {FORMAT_R11G11B10F, "r11g11b10f", [](const RenderDeviceCaps& c) { return c.m_PackedFloatTextures; }},
        {FORMAT_RGBA8, "rgba8", always},
        {FORMAT_SRGBA8, "srgba8", [](const RenderDeviceCaps& c) { return c.m_SRGBTextures; }},
        {FORMAT_LA16F, "la16f", [](const RenderDeviceCaps& c) { return c.m_HalfFloatTextures; }},
        {FORMAT_A32F, "a32f", [](const RenderDeviceCaps& c) { return c.m_FloatTextures; }},
        {FORMAT_RGB8, "rgb8", always},
        {FORMAT_SRGB8, "srgb8", [](const RenderDeviceCaps& c) { return c.m_SRGBTextures; }},
        {FORMAT_RGB565, "rgb565", always},
        {FORMAT_RGBA4, "rgba4", always},
        {FORMAT_LA8, "la8", always},
        {FORMAT_A16F, "a16f", [](const RenderDeviceCaps& c) { return c.m_HalfFloatTextures; }},
        {FORMAT_L8, "l8", always},
        {FORMAT_A8, "a8", always},
        {FORMAT_DXT1, "dxt1", [](const RenderDeviceCaps& c) { return c.m_S3TCTextures; }},
        {FORMAT_DXT5, "dxt5", [](const RenderDeviceCaps& c) { return c.m_S3TCTextures; }},
        {FORMAT_RGB5A1, "rgb5a1", always},
        // Not here: the depth formats (sampled only as render targets), the
        // 32-bit unsigned alpha format (no OpenGL ES 2 upload; the driver
        // refuses it), BGRA texels (needs the BGRA upload extension, which
        // this device does not list) and ETC2 (its probe stays off).
    };
    uint32_t drawn = 0;
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.m_name);
        if (!row.m_uploads(Caps())) {
            continue;
        }
        const std::vector<uint8_t> texels = row.m_format == FORMAT_DXT1   ? MakeDXT1Block()
                                            : row.m_format == FORMAT_DXT5 ? MakeDXT5Block()
                                                                          : MakeTexels(row.m_format);
        ASSERT_EQ(texels.size(), GetTextureUploadSize(4, 4, row.m_format, 0));
        Texture2D texture;
        const void* pTexels = texels.data();
        ASSERT_TRUE(texture.Create(Desc(4, 4, row.m_format), &pTexels, texels.size()));
        DrawTexture(texture);
        EXPECT_TRUE(golden::MatchesGolden(std::string("render/texture-") + row.m_name, ReadDrawable()));
        ++drawn;
    }
    EXPECT_GE(drawn, 9u) << "the ES 2 core formats upload on every device";
}

TEST_F(TextureTest, AMipChainWithoutDataIsGeneratedDownToOneTexel)
{
    TextureDesc desc = Desc(256, 64, FORMAT_RGBA8);
    desc.m_MipChain = true;
    Texture2D texture;
    const uint64_t before = m_fixture.m_device->GetGPUMemoryZoneMonitor().GetZoneObjectBytes("RootZone", "");
    m_recorder.Take();
    ASSERT_TRUE(texture.Create(desc, nullptr, 0));
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(texture.GetMipLevels(), 9u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glGenerateMipmap"), 1);
    EXPECT_EQ(m_fixture.m_device->GetGPUMemoryZoneMonitor().GetZoneObjectBytes("RootZone", "") - before,
              GetTextureSize(GL_TEXTURE_2D, 256, 64, 1, FORMAT_RGBA8, 9));

    // With data levels the chain is uploaded level by level instead.
    std::vector<uint8_t> levels(GetTextureSize(GL_TEXTURE_2D, 8, 8, 1, FORMAT_RGBA8, 4), 0x80);
    const void* pointers[4] = {&levels[0], &levels[256], &levels[256 + 64], &levels[256 + 64 + 16]};
    TextureDesc chain = Desc(8, 8, FORMAT_RGBA8);
    chain.m_MipChain = true;
    chain.m_DataMipLevels = 4;
    Texture2D uploaded;
    ASSERT_TRUE(uploaded.Create(chain, pointers, levels.size()));
    const std::vector<std::string> uploadCalls = m_recorder.Take();
    EXPECT_EQ(uploaded.GetMipLevels(), 4u);
    EXPECT_EQ(std::count(uploadCalls.begin(), uploadCalls.end(), "glTexImage2D"), 4);
    EXPECT_EQ(std::count(uploadCalls.begin(), uploadCalls.end(), "glGenerateMipmap"), 0);
}

TEST_F(TextureTest, RegionUpdatesReachTheTextureFromThisThreadAndFromAnother)
{
    const std::vector<uint8_t> red(4 * 4 * 4, 0);
    std::vector<uint8_t> texels = red;
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 255;
        texels[i + 3] = 255;
    }
    Texture2D texture;
    const void* pTexels = texels.data();
    ASSERT_TRUE(texture.Create(Desc(4, 4, FORMAT_RGBA8), &pTexels, texels.size()));

    const uint8_t green[2 * 2 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    texture.Update(0, 2, 2, 2, 2, FORMAT_RGBA8, green);

    // Another thread has no GL context: its update waits for the render
    // thread, with its own copy of the texels.
    std::thread worker([&texture]() {
        std::vector<uint8_t> blue = {0, 0, 255, 255};
        texture.Update(0, 0, 0, 1, 1, FORMAT_RGBA8, blue.data());
        std::fill(blue.begin(), blue.end(), 0);
    });
    worker.join();
    EXPECT_EQ(Context().ExecutePendingCommands(), 1u);

    DrawTexture(texture);
    EXPECT_EQ(TexelOnScreen(3, 3), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(TexelOnScreen(2, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(TexelOnScreen(1, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(TexelOnScreen(0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    // A queued update of a texture destroyed meanwhile is dropped.
    std::thread late([&texture]() {
        const uint8_t white[4] = {255, 255, 255, 255};
        texture.Update(0, 0, 0, 1, 1, FORMAT_RGBA8, white);
    });
    late.join();
    texture.Destroy("");
    EXPECT_EQ(Context().ExecutePendingCommands(), 1u);
}

TEST_F(TextureTest, SamplerStatesReachGLOnlyWhenTheyChangeAndSlotOverridesWin)
{
    Texture2D texture;
    ASSERT_TRUE(texture.Create(Desc(4, 4, FORMAT_RGBA8), nullptr, 0));
    SamplerStateDesc repeat;
    repeat.m_WrapS = GL_REPEAT;

    const auto parameterCalls = [this]() {
        const std::vector<std::string> calls = m_recorder.Take();
        return std::count(calls.begin(), calls.end(), "glTexParameteri");
    };
    m_recorder.Take();
    texture.SetSamplerState(repeat);
    EXPECT_GT(parameterCalls(), 0);
    texture.SetSamplerState(repeat);
    EXPECT_EQ(parameterCalls(), 0) << "an equal state is skipped";
    texture.SetSamplerState(repeat, true);
    EXPECT_GT(parameterCalls(), 0) << "a forced state is applied";

    // A slot's sampler overrides the texture's own until the slot lets go.
    SamplerStateDesc slot;
    slot.m_Filter = 8;
    texture.ApplySamplerOverride(&slot);
    EXPECT_TRUE(texture.IsSamplerOverridden());
    EXPECT_EQ(texture.GetSamplerState(), slot);
    m_recorder.Take();
    SamplerStateDesc own = repeat;
    own.m_WrapT = GL_MIRRORED_REPEAT;
    texture.SetSamplerState(own);
    EXPECT_EQ(parameterCalls(), 0) << "kept aside while overridden";
    EXPECT_EQ(texture.GetSamplerState(), slot);
    texture.ApplySamplerOverride(nullptr);
    EXPECT_GT(parameterCalls(), 0);
    EXPECT_FALSE(texture.IsSamplerOverridden());
    EXPECT_EQ(texture.GetSamplerState(), own) << "the state set meanwhile, not the one before the override";

    GLint wrapT = 0;
    glBindTexture(GL_TEXTURE_2D, texture.GetNativeTextureId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    Context().RestoreTextureBinding();
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);

    // A slot asking for the texture's own state after another slot's gets
    // it applied.
    texture.ApplySamplerOverride(&slot);
    texture.ApplySamplerOverride(&own);
    EXPECT_EQ(texture.GetSamplerState(), own);
    texture.ApplySamplerOverride(nullptr);
}

TEST_F(TextureTest, CompressedUpdatesFollowTheBlockRules)
{
    if (!Caps().m_S3TCTextures) {
        GTEST_SKIP() << "no S3TC textures";
    }
    Texture2D texture;
    ASSERT_TRUE(texture.Create(Desc(8, 8, FORMAT_DXT1), nullptr, 0));
    const std::vector<uint8_t> block = MakeDXT1Block();
    texture.Update(0, 4, 4, 4, 4, FORMAT_DXT1, block.data());
    // A 2 x 2 region (of a texture that small: GL wants regions below a
    // block to end at the texture's edge) takes one whole block.
    Texture2D small;
    ASSERT_TRUE(small.Create(Desc(2, 2, FORMAT_DXT1), nullptr, 0));
    small.Update(0, 0, 0, 2, 2, FORMAT_DXT1, block.data());
    EXPECT_DEATH(texture.Update(0, 2, 0, 4, 4, FORMAT_DXT1, block.data()), "x % 4 == 0 && y % 4 == 0");
    EXPECT_DEATH(texture.Update(0, 0, 0, 6, 4, FORMAT_DXT1, block.data()), "max\\(width, 4u\\) % 4 == 0");
}

TEST_F(TextureTest, ETC2SubImageSizesFollowTheDriverQuirk)
{
    struct Row {
        bool m_doubleSize;
        uint32_t m_y;
        uint32_t m_width;
        uint32_t m_height;
        int32_t m_size;
    };
    const Row rows[] = {
        {false, 4, 4, 4, 16},
        {true, 4, 4, 4, 32},  // measured as 4 x 8
        {true, 0, 8, 4, 32},  // at the top the quirk changes nothing
        {true, 8, 4, 4, 48},
    };
    RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
    const bool saved = caps.m_ETC2SubImageDoubleSize;
    for (const Row& row : rows) {
        caps.m_ETC2SubImageDoubleSize = row.m_doubleSize;
        EXPECT_EQ(Texture2D::GetSubImageDataSize(row.m_y, row.m_width, row.m_height, FORMAT_ETC2_RGBA8, 0), row.m_size)
            << "y " << row.m_y << " double " << row.m_doubleSize;
        EXPECT_EQ(Texture2D::GetSubImageDataSize(row.m_y, row.m_width, row.m_height, FORMAT_DXT5, 0),
                  static_cast<int32_t>(row.m_width * row.m_height))
            << "DXT5 never";
    }
    caps.m_ETC2SubImageDoubleSize = saved;
}

TEST_F(TextureTest, UpdatesOutsideTheTextureAreFatal)
{
    Texture2D texture;
    TextureDesc desc = Desc(8, 4, FORMAT_RGBA8);
    desc.m_MipChain = true;
    ASSERT_TRUE(texture.Create(desc, nullptr, 0));
    const std::vector<uint8_t> texels(8 * 4 * 4);
    EXPECT_DEATH(texture.Update(0, 4, 0, 5, 1, FORMAT_RGBA8, texels.data()), "outside mip 0");
    EXPECT_DEATH(texture.Update(1, 0, 0, 4, 3, FORMAT_RGBA8, texels.data()), "outside mip 1");
    EXPECT_DEATH(texture.Update(0, 0xFFFFFFF0u, 0, 0x20, 1, FORMAT_RGBA8, texels.data()), "outside mip 0");
    EXPECT_DEATH(texture.Update(0, 0, 0, 1, 1, FORMAT_RGBA8, nullptr), "pSrcTexelData");
    texture.Update(2, 1, 0, 1, 1, FORMAT_RGBA8, texels.data());
}

TEST_F(TextureTest, CubeAndVolumeTexturesAreCreatedWithTheirLevels)
{
    // Six faces of one colour each, two levels laid one after the other.
    std::array<std::vector<uint8_t>, 6> faces;
    std::array<const void*, 6> faceData{};
    for (uint32_t face = 0; face < 6; ++face) {
        faces[face].assign((4 * 4 + 2 * 2) * 4, static_cast<uint8_t>(40 * face));
        faceData[face] = faces[face].data();
    }
    auto cube = CreateHALTextureCube(4, 4, faceData, 2, faces[0].size(), true, HAL_FORMAT_RGBA8);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->GetType(), static_cast<int32_t>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cube->GetMipLevels(), 2u);
    EXPECT_TRUE(glIsTexture(cube->GetNativeTextureId()));

    if (Caps().m_3DTextures) {
        std::vector<uint8_t> volume(4 * 4 * 4 * 4, 0x40);
        auto texture3D = CreateHALTexture3D(4, 4, 4, volume.data(), 1, volume.size(), false, true, HAL_FORMAT_RGBA8);
        ASSERT_TRUE(texture3D);
        EXPECT_EQ(texture3D->GetType(), static_cast<int32_t>(GL_TEXTURE_3D));
        EXPECT_EQ(texture3D->GetDesc().m_ArraySize, 4u);
        EXPECT_EQ(texture3D->GetSamplerState().m_WrapR, static_cast<uint32_t>(GL_REPEAT));
    }
    const uint64_t before = m_fixture.m_device->GetTotalGPUMemory();
    cube->Destroy("");
    EXPECT_EQ(m_fixture.m_device->GetTotalGPUMemory(), before - GetTextureSize(GL_TEXTURE_CUBE_MAP, 4, 4, 1,
                                                                               FORMAT_RGBA8, 2));
}

TEST_F(TextureTest, HALTexturesTakeTheirFormatFromTheLowestFlagAndLayOutTheirLevels)
{
    struct Row {
        uint32_t m_flags;
        TextureFormat m_format;
    };
    const Row rows[] = {
        {HAL_FORMAT_RGBA8, FORMAT_RGBA8},
        {HAL_FORMAT_RGB8 | HAL_FORMAT_RGBA8, FORMAT_RGB8},
        {HAL_FORMAT_DXT1 | HAL_FORMAT_DXT5, FORMAT_DXT1},
        {HAL_FORMAT_ETC2 | HAL_FORMAT_RGBA8, FORMAT_ETC2_RGBA8},
        {HAL_FORMAT_SINGLE_CHANNEL, Caps().m_SingleChannelRenderTargets ? FORMAT_A8 : FORMAT_RGB565},
        {HAL_FORMAT_RGBA8 | HAL_FORMAT_SRGB, Caps().m_SRGBTextures ? FORMAT_SRGBA8 : FORMAT_RGBA8},
        {0x40, FORMAT_UNKNOWN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GetHALTextureFormat(row.m_flags), row.m_format) << "flags " << row.m_flags;
    }
    RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
    const bool savedSRGB = caps.m_SRGBTextures;
    caps.m_SRGBTextures = true;
    EXPECT_EQ(GetHALTextureFormat(HAL_FORMAT_DXT5 | HAL_FORMAT_SRGB), FORMAT_DXT5_SRGB);
    caps.m_SRGBTextures = savedSRGB;

    // Three levels of 4 x 4, 2 x 2 and 1 x 1 texels, one after the other:
    // red, green, blue.
    std::vector<uint8_t> data;
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (uint32_t level = 0; level < 3; ++level) {
        for (uint32_t texel = 0; texel < (16u >> (2 * level)); ++texel) {
            data.insert(data.end(), colours[level], colours[level] + 4);
        }
    }
    Texture2D texture;
    ASSERT_TRUE(CreateHALTexture2D(texture, 4, 4, data.data(), 3, data.size(), true, false, true, HAL_FORMAT_RGBA8));
    EXPECT_EQ(texture.GetMipLevels(), 3u);
    EXPECT_EQ(texture.GetSamplerState().m_WrapS, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(texture.GetSamplerState().m_Filter, 0u);
    // The 1 x 1 level holds blue: read it back through a framebuffer.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.GetNativeTextureId(), 2);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(ReadPixel(0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);

    Texture2D single;
    ASSERT_TRUE(CreateHALTexture2D(single, 4, 4, data.data(), 3, data.size(), false, true, false, HAL_FORMAT_RGBA8));
    EXPECT_EQ(single.GetMipLevels(), 1u) << "without mip levels only the first is used";
}

TEST_F(TextureTest, HALTextureMisuseIsFatal)
{
    const std::vector<uint8_t> data(4 * 4 * 4 + 2 * 2 * 4);
    Texture2D texture;
    EXPECT_DEATH(CreateHALTexture2D(texture, 4, 4, data.data(), 1, data.size(), false, false, false, 0x40),
                 "m_Format != render::FORMAT_UNKNOWN");
    EXPECT_DEATH(CreateHALTexture2D(texture, 4, 4, data.data(), 0, data.size(), true, false, false, HAL_FORMAT_RGBA8),
                 "dataMipLevels > 0");
    EXPECT_DEATH(CreateHALTexture2D(texture, 4, 4, data.data(), 3, data.size(), true, false, false, HAL_FORMAT_RGBA8),
                 "totalMipImageSize <= byteLength");
    EXPECT_DEATH(CreateHALTexture2D(texture, 4, 4, data.data(), 1, 32, false, false, false, HAL_FORMAT_RGBA8),
                 "bytes of texels for a 4 x 4 image");
    ASSERT_TRUE(CreateHALTexture2D(texture, 4, 4, data.data(), 1, data.size(), false, false, false, HAL_FORMAT_RGBA8));
    EXPECT_DEATH(CreateHALTexture2D(texture, 4, 4, data.data(), 1, data.size(), false, false, false, HAL_FORMAT_RGBA8),
                 "!textureOut.IsCreated\\(\\)");
}

TEST_F(TextureTest, TextureSlotsStopAtTheDevicesUnitCount)
{
    Texture2D texture;
    ASSERT_TRUE(texture.Create(Desc(1, 1, FORMAT_RGBA8), nullptr, 0));
    const auto units = static_cast<uint32_t>(Caps().m_MaxTextureImageUnits);
    Immediate().SetTexture(units - 2, &texture, -1, nullptr);
    EXPECT_EQ(Immediate().GetStateCache().m_GLTextures[units - 1], texture.GetNativeTextureId());
    EXPECT_DEATH(Immediate().SetTexture(units - 1, &texture, -1, nullptr),
                 "exceeds maximum textures slots of");
    // The device with fewer units than the cache has room for.
    RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
    const int32_t saved = caps.m_MaxTextureImageUnits;
    caps.m_MaxTextureImageUnits = 8;
    EXPECT_DEATH(Immediate().SetTexture(7, &texture, -1, nullptr), "exceeds maximum textures slots of 8");
    EXPECT_DEATH(Immediate().BindTexture(8, texture), "outside range 0 to 7");
    caps.m_MaxTextureImageUnits = saved;
}

} // namespace
