#include "libs/hal/render/OGL/RenderDeviceCapsProbe.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zun;

// A driver made of tables: limits, strings, the compressed formats that
// upload and the formats that make complete render targets.
class FakeProbe final : public RenderDeviceCapsProbe {
public:
    void GetIntegers(uint32_t name, int32_t* pValues, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            const auto found = m_integers.find(name);
            pValues[i] = found != m_integers.end() ? found->second + static_cast<int32_t>(i) : 0;
        }
    }
    float GetFloat(uint32_t name) override { return name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT ? 16.0f : 0.0f; }
    const char* GetString(uint32_t name) override
    {
        if (name == GL_EXTENSIONS) {
            return m_extensions.c_str();
        }
        return name == GL_SHADING_LANGUAGE_VERSION ? m_glslVersion : nullptr;
    }
    bool CompressedImage(uint32_t glFormat, uint32_t, uint32_t, uint32_t) override
    {
        m_uploads.push_back(glFormat);
        return m_uploadable.count(glFormat) != 0;
    }
    bool CompressedSubImage(uint32_t glFormat, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t subByteCount) override
    {
        if (m_uploadable.count(glFormat) == 0) {
            return false;
        }
        return subByteCount == (m_subImageNeedsDoubleSize ? 32u : 16u);
    }
    bool RenderTarget(render::TextureFormat format) override
    {
        m_targetsAsked.push_back(format);
        return m_renderable.count(format) != 0;
    }

    std::map<uint32_t, int32_t> m_integers{{GL_MAX_TEXTURE_SIZE, 4096}, {GL_MAX_TEXTURE_IMAGE_UNITS, 16},
                                           {GL_MAX_VIEWPORT_DIMS, 4096}, {GL_MAX_VARYING_VECTORS, 8}};
    std::string m_extensions;
    const char* m_glslVersion = "OpenGL ES GLSL ES 1.00";
    std::set<uint32_t> m_uploadable;
    bool m_subImageNeedsDoubleSize = false;
    std::set<render::TextureFormat> m_renderable;
    std::vector<uint32_t> m_uploads;
    std::vector<render::TextureFormat> m_targetsAsked;
};

struct Driver {
    int32_t vendor = -1;
    std::string renderer = "Test renderer";
    int32_t major = 2;
    int32_t minor = 0;
};

RenderDeviceCaps Init(FakeProbe& probe, const Driver& driver = Driver(), bool disableMultiContext = false)
{
    RenderDeviceCaps caps;
    caps.m_DisableMultiContext = disableMultiContext;
    caps.Init(driver.vendor, driver.renderer, driver.major, driver.minor, probe);
    return caps;
}

TEST(RenderDeviceCapsTest, VendorCodesFollowTheFirstMatchingRule)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"Qualcomm", 4},
        {"ARM", 5},
        {"Qualcomm and ARM", 4},
        {"Broadcom", 6},
        {"Vivante Corporation", 7},
        {"Imagination Technologies", 3},
        {"Apple Inc.", 0},
        {"ATI Technologies Inc.", 0},
        {"NVIDIA Corporation", 2},
        {"Intel Open Source Technology Center", 1},
        {"arm", -1},
        {"Mesa/X.org", -1},
        {"", -1},
    };
    for (const auto& [vendor, code] : cases) {
        EXPECT_EQ(RenderDevice::GetGPUVendorCode(vendor), code) << vendor;
    }
    for (int32_t code = -1; code <= 7; ++code) {
        EXPECT_EQ(RenderDevice::IsMobileGPUVendorCode(code), code >= 3 && code <= 6) << code;
    }
}

TEST(RenderDeviceCapsTest, ExtensionsMatchOnlyAsWholeWords)
{
    const char* extensions = "GL_OES_depth_texture_cube_map GL_XOES_depth_texture GL_KHR_debug";
    EXPECT_FALSE(HasGLExtension(extensions, "GL_OES_depth_texture"));
    EXPECT_TRUE(HasGLExtension(extensions, "GL_OES_depth_texture_cube_map"));
    EXPECT_TRUE(HasGLExtension(extensions, "GL_KHR_debug"));
    EXPECT_FALSE(HasGLExtension(extensions, "GL_KHR"));
    EXPECT_FALSE(HasGLExtension(extensions, ""));
    EXPECT_FALSE(HasGLExtension(nullptr, "GL_KHR_debug"));

    FakeProbe probe;
    probe.m_extensions = extensions;
    EXPECT_FALSE(Init(probe).m_DepthTextures);
    probe.m_extensions = "GL_OES_depth_texture";
    EXPECT_TRUE(Init(probe).m_DepthTextures);
}

TEST(RenderDeviceCapsTest, AnOpenGLES2DriverIsDescribedByItsExtensionsAndFixedVersions)
{
    FakeProbe probe;
    probe.m_extensions = "GL_OES_texture_float GL_OES_texture_half_float GL_OES_vertex_array_object "
                         "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_EXT_texture_filter_anisotropic "
                         "GL_EXT_depth_clamp GL_KHR_debug";
    probe.m_integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 64;
    probe.m_renderable = {render::FORMAT_RGBA16F};
    const RenderDeviceCaps caps = Init(probe);

    EXPECT_EQ(caps.m_MaxTextureImageUnits, 32) << "clamped";
    EXPECT_EQ(caps.m_MaxTextureSize, 4096);
    EXPECT_EQ(caps.m_MaxViewportDims, (std::array<int32_t, 2>{4096, 4097}));
    EXPECT_EQ(caps.m_MaxVertexOutputVectors, 8);
    EXPECT_EQ(caps.m_MaxAnisotropy, 16.0f);
    EXPECT_EQ(caps.m_MaxColourTargets, 1);
    EXPECT_EQ(caps.m_GLVerMajor, 2);
    EXPECT_EQ(caps.m_GLVerMinor, 0);
    EXPECT_EQ(caps.m_GLSLVerMajor, 1);
    EXPECT_EQ(caps.m_GLSLVerMinor, 10);
    EXPECT_EQ(caps.m_GLSLVersionString, "OpenGL ES GLSL ES 1.00");
    EXPECT_EQ(caps.m_FeatureLevel, 3);
    EXPECT_TRUE(caps.m_CapsInitialised);
    EXPECT_FALSE(caps.m_GLES3);
    EXPECT_TRUE(caps.m_FloatTextures && caps.m_HalfFloatTextures && caps.m_DepthTextures);
    EXPECT_TRUE(caps.m_PackedDepthStencil);
    EXPECT_FALSE(caps.m_DepthStencilTextures);
    EXPECT_TRUE(caps.m_GLVertexArrayObjects && caps.m_GLUseVertexArrayObjects);
    EXPECT_TRUE(caps.m_DepthClamp && caps.m_GLDebugOutput && caps.m_AnisotropicFiltering);
    EXPECT_TRUE(caps.m_GLDepthTextureLoad && caps.m_GLDepthTextureLinear);
    EXPECT_FALSE(caps.m_SyncFenceObjectsSync || caps.m_UniformBuffers || caps.m_GLPixelUnpackBufferObjects);
    EXPECT_TRUE(caps.m_GLContextAboveES1);

    // Render-target tests: float, half float, then single channel (no
    // packed float textures to test).
    EXPECT_EQ(probe.m_targetsAsked, (std::vector<render::TextureFormat>{render::FORMAT_RGBA32F, render::FORMAT_RGBA16F,
                                                                         render::FORMAT_A8}));
    EXPECT_FALSE(caps.m_FloatRenderTargets);
    EXPECT_TRUE(caps.m_HalfFloatRenderTargets);
    EXPECT_FALSE(caps.m_SingleChannelRenderTargets);
    EXPECT_EQ(GetSingleChannelTextureFormat(caps), render::FORMAT_RGB565);
    EXPECT_TRUE(probe.m_uploads.empty()) << "no compressed formats listed";
    EXPECT_FALSE(HasCompressedTextureSupport(caps));
}

TEST(RenderDeviceCapsTest, TheOpenGLES3PathsFollowTheAPIVersionButTheVersionsStayFixed)
{
    FakeProbe probe;
    probe.m_glslVersion = "OpenGL ES GLSL ES 3.20";
    const RenderDeviceCaps caps = Init(probe, Driver{-1, "Test", 3, 2});
    EXPECT_TRUE(caps.m_GLES3 && caps.m_UniformBuffers && caps.m_SyncFenceObjectsSync && caps.m_MultisampleTextures);
    EXPECT_TRUE(caps.m_GLCopyImage && caps.m_GLCopyImageRenderTargetsMultisample);
    EXPECT_FALSE(caps.m_2DArrayTextures) << "GLSL 1.10 has no array samplers";
    EXPECT_FALSE(caps.m_MultisampleTextureArrays);
    EXPECT_EQ(caps.m_GLVerMajor, 2);
    EXPECT_EQ(caps.m_GLSLVerMinor, 10);
    EXPECT_EQ(caps.m_GLSLVersionString, "OpenGL ES GLSL ES 3.20");
}

TEST(RenderDeviceCapsTest, SeveralContextsUnlessSwitchedOff)
{
    FakeProbe probe;
    probe.m_extensions = "GL_OES_get_program_binary";
    const RenderDeviceCaps es2 = Init(probe);
    EXPECT_TRUE(es2.m_MultiContext && es2.m_MultiContextResourceCreation && es2.m_MultiContextShaderCompile);
    EXPECT_FALSE(es2.m_AsyncShaderPrograms) << "needs sync objects";
    EXPECT_TRUE(es2.m_ShaderBinary);
    const RenderDeviceCaps es3 = Init(probe, Driver{-1, "Test", 3, 0});
    EXPECT_TRUE(es3.m_AsyncShaderPrograms);

    const RenderDeviceCaps off = Init(probe, Driver{-1, "Test", 3, 0}, true);
    EXPECT_FALSE(off.m_MultiContext || off.m_MultiContextResourceCreation || off.m_MultiContextShaderCompile);
    EXPECT_FALSE(off.m_AsyncShaderPrograms || off.m_ShaderBinary);
    EXPECT_TRUE(off.m_DisableMultiContext);
}

TEST(RenderDeviceCapsTest, CompressedFormatProbes)
{
    const std::string s3tcListed =
        "GL_EXT_texture_compression_dxt1 GL_ANGLE_texture_compression_dxt3 GL_ANGLE_texture_compression_dxt5";
    struct Case {
        const char* name;
        std::string extensions;
        Driver driver;
        std::set<uint32_t> uploadable;
        bool doubleSize;
        bool s3tc, etc2, etc2Double, srgb;
    };
    const std::set<uint32_t> dxt = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    std::set<uint32_t> dxtSrgb = dxt;
    dxtSrgb.insert({GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT});
    const std::set<uint32_t> etc2 = {GL_COMPRESSED_RGBA8_ETC2_EAC};
    std::set<uint32_t> etc2Srgb = etc2;
    etc2Srgb.insert(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC);
    std::set<uint32_t> everything = dxtSrgb;
    everything.insert(etc2Srgb.begin(), etc2Srgb.end());
    const Driver es3{-1, "Test", 3, 0};
    const std::vector<Case> cases = {
        {"DXT listed by three names, uploads work", s3tcListed, Driver(), dxt, false, true, false, false, false},
        {"only two of the three names", "GL_EXT_texture_compression_dxt1 GL_ANGLE_texture_compression_dxt3",
         Driver(), dxt, false, false, false, false, false},
        {"listed, but DXT5 fails", "GL_OES_texture_compression_S3TC", Driver(),
         {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}, false, false, false, false, false},
        {"sRGB DXT fails on ES 3", s3tcListed, es3, dxt, false, true, false, false, false},
        {"sRGB DXT works on ES 3", s3tcListed, es3, dxtSrgb, false, true, false, false, true},
        {"ETC2 by extension", "GL_OES_compressed_ETC2_RGBA8_texture", Driver(), etc2, false, false, true, false,
         false},
        {"ETC2 needing double-size updates", "", es3, etc2Srgb, true, false, true, true, true},
        {"ETC2 without sRGB", "", es3, etc2, false, false, true, false, false},
        {"ETC2 wins over S3TC", s3tcListed, es3, everything, false, false, true, false, true},
        {"ETC2 listed but failing", "GL_OES_compressed_ETC2_RGBA8_texture", Driver(), {}, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        FakeProbe probe;
        probe.m_extensions = c.extensions;
        probe.m_uploadable = c.uploadable;
        probe.m_subImageNeedsDoubleSize = c.doubleSize;
        const RenderDeviceCaps caps = Init(probe, c.driver);
        EXPECT_EQ(caps.m_S3TCTextures, c.s3tc) << c.name;
        EXPECT_EQ(caps.m_ETC2Textures, c.etc2) << c.name;
        EXPECT_EQ(caps.m_ETC2SubImageDoubleSize, c.etc2Double) << c.name;
        EXPECT_EQ(caps.m_SRGBTextures, c.srgb) << c.name;
        EXPECT_EQ(HasCompressedTextureSupport(caps), c.s3tc || c.etc2) << c.name;
    }
}

TEST(RenderDeviceCapsTest, VendorAndRendererQuirks)
{
    struct Case {
        const char* name;
        Driver driver;
        std::string extensions;
        std::function<void(const RenderDeviceCaps&, const FakeProbe&)> check;
    };
    const std::string lod = "GL_OES_texture_3D GL_EXT_shader_texture_lod GL_EXT_copy_image GL_EXT_sRGB";
    const std::vector<Case> cases = {
        {"vendor 0 with an HD 4 renderer skips the packed-float target test", Driver{0, "Radeon HD 4850", 3, 0}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe& probe) {
             EXPECT_TRUE(caps.m_PackedFloatTextures);
             EXPECT_FALSE(caps.m_PackedFloatRenderTargets);
             EXPECT_EQ(std::count(probe.m_targetsAsked.begin(), probe.m_targetsAsked.end(),
                                  render::FORMAT_R11G11B10F),
                       0);
         }},
        {"another vendor with that renderer tests it", Driver{2, "Radeon HD 4850", 3, 0}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe&) { EXPECT_TRUE(caps.m_PackedFloatRenderTargets); }},
        {"vendor 1 has no 3D textures and no pixel-shader LOD", Driver{1, "Test", 2, 0}, lod,
         [](const RenderDeviceCaps& caps, const FakeProbe&) {
             EXPECT_FALSE(caps.m_3DTextures);
             EXPECT_TRUE(caps.m_ShaderTextureLOD);
             EXPECT_FALSE(caps.m_ShaderTextureLODPixel);
         }},
        {"others keep both", Driver{2, "Test", 2, 0}, lod,
         [](const RenderDeviceCaps& caps, const FakeProbe&) {
             EXPECT_TRUE(caps.m_3DTextures && caps.m_ShaderTextureLODPixel);
             EXPECT_TRUE(caps.m_GLCopyImageRenderTargetsMultisample);
             EXPECT_TRUE(caps.m_SRGBTextures);
             EXPECT_FALSE(caps.m_ARMDriver || caps.m_GLPreferBufferOrphaning || caps.m_GLPrefer64x64TextureUpdate);
         }},
        {"vendor 4 needs ES 3.1 for uniform buffers", Driver{4, "Test", 3, 0}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe&) {
             EXPECT_FALSE(caps.m_UniformBuffers);
             EXPECT_TRUE(caps.m_GLPrefer64x64TextureUpdate);
         }},
        {"and has them on ES 3.1", Driver{4, "Test", 3, 1}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe&) { EXPECT_TRUE(caps.m_UniformBuffers); }},
        {"vendor 5 never has sRGB textures", Driver{5, "Test", 3, 0}, lod,
         [](const RenderDeviceCaps& caps, const FakeProbe&) {
             EXPECT_TRUE(caps.m_ARMDriver && caps.m_GLPreferBufferOrphaning);
             EXPECT_FALSE(caps.m_SRGBTextures);
         }},
        {"mobile vendors copy no multisampled targets", Driver{3, "Test", 2, 0}, lod,
         [](const RenderDeviceCaps& caps, const FakeProbe&) {
             EXPECT_TRUE(caps.m_GLCopyImageRenderTargets);
             EXPECT_FALSE(caps.m_GLCopyImageRenderTargetsMultisample);
         }},
        {"vendor 7 is not mobile", Driver{7, "Test", 2, 0}, lod,
         [](const RenderDeviceCaps& caps, const FakeProbe&) { EXPECT_TRUE(caps.m_GLCopyImageRenderTargetsMultisample); }},
        {"Mali-T880 has no multisample textures", Driver{5, "Mali-T880 MP12", 3, 2}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe&) { EXPECT_FALSE(caps.m_MultisampleTextures); }},
        {"Mali-T860 has them", Driver{5, "Mali-T860 MP2", 3, 2}, "",
         [](const RenderDeviceCaps& caps, const FakeProbe&) { EXPECT_TRUE(caps.m_MultisampleTextures); }},
    };
    for (const Case& c : cases) {
        FakeProbe probe;
        probe.m_extensions = c.extensions;
        probe.m_renderable = {render::FORMAT_R11G11B10F, render::FORMAT_A8};
        SCOPED_TRACE(c.name);
        c.check(Init(probe, c.driver), probe);
    }
}

TEST(RenderDeviceCapsTest, ADriverWithoutAShadingLanguageVersionIsFatal)
{
    FakeProbe probe;
    probe.m_glslVersion = nullptr;
    EXPECT_DEATH(Init(probe), "glslVersion != nullptr");
}

TEST(RenderDeviceCapsTest, MemoryClassesFromInstalledMemory)
{
    constexpr uint64_t MB = 1024 * 1024;
    struct Case {
        const char* name;
        uint64_t physicalMB;
        bool compressed;
        int32_t vendor;
        int32_t apiMajor;
        int32_t featureLevel;
        uint32_t gpuBudget, systemBudget;
        int32_t gpuClass, systemClass;
        bool low;
    };
    const std::vector<Case> cases = {
        {"2 GiB with compression", 2048, true, -1, 2, 3, 675, 1373, 1, 0, false},
        {"2 GiB without", 2048, false, -1, 2, 3, 270, 1373, 0, 0, false},
        {"a system budget of exactly 2048", 3056, true, -1, 2, 3, 1008, 2048, 1, 3, false},
        {"just below 2048", 3055, true, -1, 2, 3, 1008, 2047, 1, 1, false},
        {"8 GiB", 8192, true, 2, 2, 3, 2703, 5489, 4, 4, false},
        {"vendor 1 with a context", 8192, true, 1, 2, 3, 2703, 5489, 0, 4, true},
        {"vendor 1 without a context", 8192, true, 1, -1, 3, 2703, 5489, 4, 4, false},
        {"vendor 1 above API 3", 8192, true, 1, 4, 3, 2703, 5489, 4, 4, false},
        {"feature level 2", 8192, true, 2, 2, 2, 2703, 5489, 0, 4, true},
    };
    for (const Case& c : cases) {
        const RenderMemoryClasses classes =
            RenderDevice::ComputeMemoryClasses(c.physicalMB * MB + 12345, c.compressed, c.vendor, c.apiMajor,
                                               c.featureLevel);
        EXPECT_EQ(classes.m_PhysicalMemoryMB, c.physicalMB) << c.name;
        EXPECT_EQ(classes.m_GPUMemoryMB, 0u) << c.name;
        EXPECT_EQ(classes.m_GPUMemoryBudgetMB, c.gpuBudget) << c.name;
        EXPECT_EQ(classes.m_SystemMemoryBudgetMB, c.systemBudget) << c.name;
        EXPECT_EQ(classes.m_GPUMemoryClass, c.gpuClass) << c.name;
        EXPECT_EQ(classes.m_SystemMemoryClass, c.systemClass) << c.name;
        EXPECT_EQ(classes.m_LowMemoryDevice, c.low) << c.name;
    }
}

} // namespace
