#include "libs/hal/render/RenderDeviceCaps.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderDeviceCapsProbe.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zun {

namespace {

constexpr int32_t VENDOR_I = 1;
constexpr int32_t VENDOR_QUALCOMM = 4;
constexpr int32_t VENDOR_ARM = 5;
constexpr int32_t VENDOR_A = 0;

// Texture image units beyond this are not addressed by the state cache.
constexpr int32_t MAX_TEXTURE_UNITS = 32;

int32_t GetInteger(RenderDeviceCapsProbe& probe, uint32_t name)
{
    int32_t value = 0;
    probe.GetIntegers(name, &value, 1);
    return value;
}

bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// The S3TC probe: DXT1 and DXT5 blocks upload; the sRGB forms must too for
// the device to keep sRGB textures.
bool ProbeS3TC(RenderDeviceCapsProbe& probe, bool& srgbTextures)
{
    const bool dxt1 = probe.CompressedImage(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 8);
    const bool dxt5 = probe.CompressedImage(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 16);
    if (!dxt1 || !dxt5) {
        return false;
    }
    if (srgbTextures) {
        const bool srgb1 = probe.CompressedImage(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 4, 4, 8);
        const bool srgb5 = probe.CompressedImage(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 4, 4, 16);
        if (!srgb1 || !srgb5) {
            srgbTextures = false;
        }
    }
    return true;
}

// The ETC2 probe: a block uploads, and a block-sized update of a larger
// image works with the block's size, or (a driver fault) only with twice it.
bool ProbeETC2(RenderDeviceCapsProbe& probe, bool& srgbTextures, bool& subImageDoubleSize)
{
    if (!probe.CompressedImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 16)) {
        return false;
    }
    if (probe.CompressedSubImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 64, 0, 4, 4, 4, 16)) {
        subImageDoubleSize = false;
    } else if (probe.CompressedSubImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 8, 8, 64, 0, 4, 4, 4, 32)) {
        subImageDoubleSize = true;
    } else {
        return false;
    }
    if (srgbTextures && !probe.CompressedImage(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 4, 4, 16)) {
        srgbTextures = false;
    }
    return true;
}

} // namespace

void RenderDeviceCaps::Init(int32_t vendorCode, std::string_view renderer, int32_t apiMajor, int32_t apiMinor,
                            RenderDeviceCapsProbe& probe)
{
    const char* extensions = probe.GetString(GL_EXTENSIONS);

    // Limits.
    m_MaxRenderbufferSize = GetInteger(probe, GL_MAX_RENDERBUFFER_SIZE);
    // Asking without the extension would be a GL error; the default stays.
    if (HasGLExtension(extensions, "GL_EXT_texture_filter_anisotropic")) {
        m_MaxAnisotropy = probe.GetFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    }
    m_MaxVertexAttribs = GetInteger(probe, GL_MAX_VERTEX_ATTRIBS);
    m_MaxTextureSize = GetInteger(probe, GL_MAX_TEXTURE_SIZE);
    m_MaxCubeMapTextureSize = GetInteger(probe, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    m_MaxTextureImageUnits = std::min(GetInteger(probe, GL_MAX_TEXTURE_IMAGE_UNITS), MAX_TEXTURE_UNITS);
    m_MaxCombinedTextureImageUnits = GetInteger(probe, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    probe.GetIntegers(GL_MAX_VIEWPORT_DIMS, m_MaxViewportDims.data(), 2);
    m_MaxVaryingVectors = GetInteger(probe, GL_MAX_VARYING_VECTORS);

    InitExtensions(vendorCode, renderer, apiMajor, apiMinor, probe);

    // Version rules: the contexts are used as OpenGL ES 2.0 with GLSL 1.10
    // whatever the driver offers.
    m_GLVerMajor = 2;
    m_GLVerMinor = 0;
    const char* glslVersion = probe.GetString(GL_SHADING_LANGUAGE_VERSION);
    ZUN_ASSERT_MSG(glslVersion != nullptr, "The driver has no shading language version");
    m_GLSLVersionString = glslVersion;
    m_GLSLVerMajor = 1;
    m_GLSLVerMinor = 10;
    if (vendorCode == VENDOR_I) {
        m_3DTextures = false;
        m_ShaderTextureLODPixel = false;
    }
    if (m_GLSLVerMajor * 100 + m_GLSLVerMinor < 130) {
        m_2DArrayTextures = false;
        m_MultisampleTextureArrays = false;
    }
    m_FeatureLevel = 3;
    if (m_DisableMultiContext) {
        m_ShaderBinary = false;
        m_MultiContext = false;
        m_AsyncShaderPrograms = false;
    }
    m_MultiContextResourceCreation = m_MultiContextResourceCreation && m_MultiContext;
    m_MultiContextShaderCompile = m_MultiContextShaderCompile && m_MultiContext;
    m_AsyncShaderPrograms =
        m_AsyncShaderPrograms && m_MultiContext && m_SyncFenceObjectsSync && m_MultiContextResourceCreation;
    ZUN_ASSERT(!m_SyncFenceObjectsAsync || m_SyncFenceObjectsSync);
    m_CapsInitialised = true;

    TestRenderTargetFormats(vendorCode, renderer, probe);

    // The device's log has no line writer.
    Dump(LineWriter());
}

void RenderDeviceCaps::InitExtensions(int32_t vendorCode, std::string_view renderer, int32_t apiMajor,
                                      int32_t apiMinor, RenderDeviceCapsProbe& probe)
{
    const bool es3 = apiMajor > 2;
    const bool es31 = es3 && apiMinor > 0;
    const bool es32 = es3 && apiMinor > 1;
    const char* extensions = probe.GetString(GL_EXTENSIONS);
    const auto ext = [extensions](std::string_view name) { return HasGLExtension(extensions, name); };

    m_MaxColourTargets = 1;
    m_MaxVertexUniformVectors = GetInteger(probe, GL_MAX_VERTEX_UNIFORM_VECTORS);
    m_MaxPixelUniformVectors = GetInteger(probe, GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    m_MaxVertexOutputVectors = GetInteger(probe, GL_MAX_VARYING_VECTORS);
    m_MaxPixelInputVectors = GetInteger(probe, GL_MAX_VARYING_VECTORS);
    m_GLFramebufferObject = true;
    m_GLFramebufferObjectExt = false;

    m_UniformBuffers = vendorCode == VENDOR_QUALCOMM ? es31 : es3;
    m_FragDepth = es3 || ext("GL_EXT_frag_depth");
    m_2DArrayTextures = es3;
    m_SRGBTextures = es3 || ext("GL_EXT_sRGB");
    m_DepthTextures = ext("GL_OES_depth_texture") || ext("GL_ANGLE_depth_texture") || es3 ||
                      ext("GL_WEBGL_depth_texture");
    m_Depth32Textures = m_DepthTextures && (ext("GL_OES_depth32") || ext("GL_WEBGL_depth_texture"));
    m_DepthStencilTextures = m_DepthTextures && (ext("GL_OES_depth_stencil") || ext("GL_ANGLE_depth_stencil") ||
                                                 ext("GL_WEBGL_depth_texture"))
                                 ? true
                                 : es3;
    m_PackedDepthStencil =
        m_DepthTextures && (ext("GL_OES_packed_depth_stencil") || ext("GL_WEBGL_depth_texture")) ? true : es3;
    m_GLES3 = es3;
    m_PackedFloatTextures = ext("GL_EXT_packed_float") || es3 || ext("WGL_EXT_pixel_format_packed_float");
    m_HalfFloatTextures = es3 || ext("GL_OES_texture_half_float");
    m_FloatTextures = es3 || ext("GL_OES_texture_float");
    m_NPOTTextures = es3 || ext("GL_OES_texture_npot");

    // Compressed-format probes.
    const bool s3tcListed =
        ext("GL_OES_texture_compression_S3TC") || ext("GL_EXT_texture_compression_dxt5") ||
        ext("WEBGL_compressed_texture_s3tc") || ext("GL_WEBGL_compressed_texture_s3tc") ||
        ext("WEBKIT_WEBGL_compressed_texture_s3tc") || ext("GL_WEBKIT_WEBGL_compressed_texture_s3tc") ||
        (ext("GL_EXT_texture_compression_dxt1") && ext("GL_ANGLE_texture_compression_dxt3") &&
         ext("GL_ANGLE_texture_compression_dxt5"));
    m_S3TCTextures = s3tcListed && ProbeS3TC(probe, m_SRGBTextures);
    m_ETC2SubImageDoubleSize = false;
    m_ETC2Textures = (es3 || ext("GL_OES_compressed_ETC2_RGBA8_texture")) &&
                     ProbeETC2(probe, m_SRGBTextures, m_ETC2SubImageDoubleSize);
    if (m_ETC2Textures) {
        m_S3TCTextures = false;
    }
    m_ARMDriver = vendorCode == VENDOR_ARM;
    if (m_ARMDriver) {
        m_SRGBTextures = false;
    }

    const bool maliT880 = renderer.size() > 8 && Contains(renderer, "Mali-T880");
    m_3DTextures = es3 || ext("GL_OES_texture_3D");
    m_AnisotropicFiltering = ext("GL_EXT_texture_filter_anisotropic");
    m_MultisampleTextures = es31 && !maliT880;
    m_MultisampleTextureArrays = (es32 || ext("GL_OES_texture_storage_multisample_2d_array")) && !maliT880;
    m_OcclusionQueries = es3 || ext("GL_EXT_occlusion_query_boolean");
    m_StandardDerivatives = es3 || ext("GL_OES_standard_derivatives");
    m_ShaderTextureLOD =
        ext("GL_ARB_shader_texture_lod") || ext("GL_ATI_shader_texture_lod") || es3 || ext("GL_EXT_shader_texture_lod");
    m_ShaderTextureLODPixel = m_ShaderTextureLOD;
    m_TextureGather = es31 || ext("GL_ARB_texture_gather");
    m_32BitIndices = es3 || ext("GL_OES_element_index_uint");
    m_MapBuffer = ext("GL_EXT_map_buffer") || ext("GL_OES_mapbuffer");
    m_MapBufferRange = false;
    m_HardwarePCF = es3 || ext("GL_EXT_shadow_samplers");
    m_DepthBoundsTest = ext("GL_EXT_depth_bounds_test");
    m_DepthClamp = ext("GL_ARB_depth_clamp") || ext("GL_NV_depth_clamp") || ext("GL_EXT_depth_clamp");
    m_SyncFenceObjectsSync = es3;
    m_SyncFenceObjectsAsync = es3;
    m_ShaderBinary = es3 || ext("GL_OES_get_program_binary");
    m_MultiContext = true;
    m_MultiContextResourceCreation = true;
    m_AsyncShaderPrograms = true;
    m_MultiContextShaderCompile = true;

    m_GLDebugOutput = ext("GL_KHR_debug");
    m_GLDebugObjectLabels = ext("GL_EXT_debug_label");
    m_GLSeamlessCubeMapFiltering = false;
    m_GLVertexArrayObjects = es3 || ext("GL_OES_vertex_array_object");
    m_GLUseVertexArrayObjects = m_GLVertexArrayObjects;
    m_GLMultiTextureBind = false;
    m_GLPixelBufferObjects = es3;
    m_GLPixelUnpackBufferObjects = es3;
    m_GLBufferStorage = false;
    m_GLIntelMapTexture = false;
    m_GLTextureBarrier = false;
    m_GLInvalidateSubData = ext("GL_ARB_invalidate_subdata");
    m_GLInvalidateFrameBuffer = es3 || ext("GL_ARB_invalidate_subdata");
    m_GLImmutableTextureStorage = es3;
    m_GLImmutableTextureStorageMultisample = es31 || ext("GL_OES_texture_storage_multisample_2d_array");
    m_GLDepthTextureLoad = es3 || ext("GL_OES_depth_texture");
    m_GLDepthTextureLinear = m_DepthTextures;
    m_GLFloatTextureCopy = false;
    m_GLFloatIntReinterpretCast = es3;
    m_GLHalfFloatUintUnpack = false;
    m_GLCopyImage = es32 || ext("GL_EXT_copy_image");
    m_GLCopyImageRenderTargets = m_GLCopyImage;
    m_GLCopyImageRenderTargetsMultisample =
        RenderDevice::IsMobileGPUVendorCode(vendorCode) ? false : m_GLCopyImageRenderTargets;
    m_GLImageLoadStore = false;
    m_GLParallelShaderCompile = false;
    m_GLPreferBufferOrphaning = vendorCode == VENDOR_ARM;
    m_GLPrefer64x64TextureUpdate = vendorCode == VENDOR_QUALCOMM;
    m_GLHardwareQueries = false;
    m_GLHardwareTimeQueries = false;
    m_GLContextAboveES1 = apiMajor > 1;

}

void RenderDeviceCaps::TestRenderTargetFormats(int32_t vendorCode, std::string_view renderer,
                                               RenderDeviceCapsProbe& probe)
{
    m_FloatRenderTargets = m_FloatTextures && probe.RenderTarget(render::FORMAT_RGBA32F);
    m_HalfFloatRenderTargets = m_HalfFloatTextures && probe.RenderTarget(render::FORMAT_RGBA16F);
    const bool hd4 = vendorCode == VENDOR_A && renderer.size() >= 4 && Contains(renderer, "HD 4");
    m_PackedFloatRenderTargets = m_PackedFloatTextures && !hd4 && probe.RenderTarget(render::FORMAT_R11G11B10F);
    m_SingleChannelRenderTargets = probe.RenderTarget(render::FORMAT_A8);

}

void RenderDeviceCaps::Dump(const LineWriter& writer) const
{
    if (!writer) {
        return;
    }
    char value[16];
    const auto integer = [&](const char* name, int32_t v) {
        snprintf(value, sizeof(value), "%d", v);
        writer(name, value, "\t\t");
    };
    const auto flag = [&](const char* name, bool v) { writer(name, v ? "true" : "false", "\t\t"); };
#define ZUN_DUMP_INT(field) integer(#field, field)
#define ZUN_DUMP_FLAG(field) flag(#field, field)
    ZUN_DUMP_INT(m_GLVerMajor);
    ZUN_DUMP_INT(m_GLVerMinor);
    ZUN_DUMP_INT(m_GLSLVerMajor);
    ZUN_DUMP_INT(m_GLSLVerMinor);
    ZUN_DUMP_FLAG(m_GLDebugOutput);
    ZUN_DUMP_FLAG(m_GLDebugObjectLabels);
    ZUN_DUMP_FLAG(m_GLFramebufferObject);
    ZUN_DUMP_FLAG(m_GLFramebufferObjectExt);
    ZUN_DUMP_FLAG(m_GLSeamlessCubeMapFiltering);
    ZUN_DUMP_FLAG(m_GLVertexArrayObjects);
    ZUN_DUMP_FLAG(m_GLUseVertexArrayObjects);
    ZUN_DUMP_FLAG(m_GLMultiTextureBind);
    ZUN_DUMP_FLAG(m_GLPixelBufferObjects);
    ZUN_DUMP_FLAG(m_GLPixelUnpackBufferObjects);
    ZUN_DUMP_FLAG(m_GLBufferStorage);
    ZUN_DUMP_FLAG(m_GLIntelMapTexture);
    ZUN_DUMP_FLAG(m_GLTextureBarrier);
    ZUN_DUMP_FLAG(m_GLInvalidateSubData);
    ZUN_DUMP_FLAG(m_GLInvalidateFrameBuffer);
    ZUN_DUMP_FLAG(m_GLImmutableTextureStorage);
    ZUN_DUMP_FLAG(m_GLImmutableTextureStorageMultisample);
    ZUN_DUMP_FLAG(m_GLDepthTextureLoad);
    ZUN_DUMP_FLAG(m_GLDepthTextureLinear);
    ZUN_DUMP_FLAG(m_GLFloatTextureCopy);
    ZUN_DUMP_FLAG(m_GLFloatIntReinterpretCast);
    ZUN_DUMP_FLAG(m_GLHalfFloatUintUnpack);
    ZUN_DUMP_FLAG(m_GLCopyImage);
    ZUN_DUMP_FLAG(m_GLCopyImageRenderTargets);
    ZUN_DUMP_FLAG(m_GLCopyImageRenderTargetsMultisample);
    ZUN_DUMP_FLAG(m_GLImageLoadStore);
    ZUN_DUMP_FLAG(m_GLParallelShaderCompile);
    ZUN_DUMP_FLAG(m_GLPreferBufferOrphaning);
    ZUN_DUMP_FLAG(m_GLPrefer64x64TextureUpdate);
    ZUN_DUMP_FLAG(m_GLHardwareQueries);
    ZUN_DUMP_FLAG(m_GLHardwareTimeQueries);
#undef ZUN_DUMP_INT
#undef ZUN_DUMP_FLAG
}

vmk::string RenderDeviceCaps::Describe() const
{
    vmk::string text;
    char line[160];
    const auto add = [&](const char* name, const char* format, auto value) {
        snprintf(line, sizeof(line), "%s ", name);
        text += line;
        snprintf(line, sizeof(line), format, value);
        text += line;
        text += '\n';
    };
#define ZUN_INT(field) add(#field, "%d", static_cast<int>(field))
#define ZUN_FLAG(field) add(#field, "%s", (field) ? "true" : "false")
#define ZUN_PAIR(field) add(#field, "%s", (std::to_string(field[0]) + " " + std::to_string(field[1])).c_str())
    add("m_GLSLVersionString", "%s", m_GLSLVersionString.c_str());
    ZUN_INT(m_MaxColourTargets);
    ZUN_INT(m_MaxRenderbufferSize);
    add("m_MaxAnisotropy", "%g", static_cast<double>(m_MaxAnisotropy));
    ZUN_INT(m_MaxTextureSize);
    ZUN_INT(m_MaxCubeMapTextureSize);
    ZUN_INT(m_MaxTextureImageUnits);
    ZUN_INT(m_MaxCombinedTextureImageUnits);
    ZUN_INT(m_MaxVaryingVectors);
    ZUN_INT(m_TextureOffsetLevel);
    ZUN_INT(m_MaxVertexAttribs);
    ZUN_INT(m_MaxVertexUniformVectors);
    ZUN_INT(m_MaxPixelUniformVectors);
    ZUN_INT(m_MaxVertexOutputVectors);
    ZUN_INT(m_MaxPixelInputVectors);
    ZUN_FLAG(m_UniformBuffers);
    ZUN_PAIR(m_MaxViewportDims);
    ZUN_FLAG(m_FragDepth);
    ZUN_FLAG(m_2DArrayTextures);
    ZUN_FLAG(m_SRGBTextures);
    ZUN_FLAG(m_DepthTextures);
    ZUN_FLAG(m_Depth32Textures);
    ZUN_FLAG(m_DepthStencilTextures);
    ZUN_FLAG(m_PackedDepthStencil);
    ZUN_FLAG(m_GLES3);
    ZUN_FLAG(m_PackedFloatTextures);
    ZUN_FLAG(m_HalfFloatTextures);
    ZUN_FLAG(m_FloatTextures);
    ZUN_FLAG(m_NPOTTextures);
    ZUN_FLAG(m_PackedFloatRenderTargets);
    ZUN_FLAG(m_HalfFloatRenderTargets);
    ZUN_FLAG(m_FloatRenderTargets);
    ZUN_FLAG(m_SingleChannelRenderTargets);
    ZUN_FLAG(m_S3TCTextures);
    ZUN_FLAG(m_ETC2Textures);
    ZUN_FLAG(m_ETC2SubImageDoubleSize);
    ZUN_FLAG(m_ARMDriver);
    ZUN_FLAG(m_3DTextures);
    ZUN_FLAG(m_AnisotropicFiltering);
    ZUN_FLAG(m_MultisampleTextures);
    ZUN_FLAG(m_MultisampleTextureArrays);
    ZUN_FLAG(m_OcclusionQueries);
    ZUN_FLAG(m_StandardDerivatives);
    ZUN_FLAG(m_ShaderTextureLOD);
    ZUN_FLAG(m_ShaderTextureLODPixel);
    ZUN_FLAG(m_TextureGather);
    ZUN_FLAG(m_32BitIndices);
    ZUN_FLAG(m_MapBuffer);
    ZUN_FLAG(m_MapBufferRange);
    ZUN_FLAG(m_HardwarePCF);
    ZUN_FLAG(m_DepthBoundsTest);
    ZUN_FLAG(m_DepthClamp);
    ZUN_FLAG(m_SyncFenceObjectsSync);
    ZUN_FLAG(m_SyncFenceObjectsAsync);
    ZUN_FLAG(m_ShaderBinary);
    ZUN_FLAG(m_MultiContext);
    ZUN_FLAG(m_MultiContextResourceCreation);
    ZUN_FLAG(m_AsyncShaderPrograms);
    ZUN_FLAG(m_MultiContextShaderCompile);
    ZUN_INT(m_FeatureLevel);
    ZUN_FLAG(m_DisableMultiContext);
    for (size_t i = 0; i < m_VertexPrecisionFloors.size(); ++i) {
        snprintf(line, sizeof(line), "m_VertexPrecisionFloors[%zu]", i);
        const std::string name(line);
        add(name.c_str(), "%d", m_VertexPrecisionFloors[i]);
    }
    for (size_t i = 0; i < m_PixelPrecisionFloors.size(); ++i) {
        snprintf(line, sizeof(line), "m_PixelPrecisionFloors[%zu]", i);
        const std::string name(line);
        add(name.c_str(), "%d", m_PixelPrecisionFloors[i]);
    }
    ZUN_FLAG(m_CapsInitialised);
#undef ZUN_INT
#undef ZUN_FLAG
#undef ZUN_PAIR
    Dump([&](const char* name, const char* value, const char*) {
        snprintf(line, sizeof(line), "%s %s\n", name, value);
        text += line;
    });
    snprintf(line, sizeof(line), "m_GLContextAboveES1 %s\n", m_GLContextAboveES1 ? "true" : "false");
    text += line;
    return text;
}

bool HasGLExtension(const char* extensions, std::string_view name)
{
    if (extensions == nullptr || name.empty()) {
        return false;
    }
    const std::string_view all(extensions);
    for (size_t start = 0; start < all.size();) {
        const size_t end = std::min(all.find(' ', start), all.size());
        if (all.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool HasGLExtension(std::string_view name)
{
    const char* extensions = reinterpret_cast<const char*>(ZUN_GL(glGetString(GL_EXTENSIONS)));
    CheckGLCall("glGetString GL_EXTENSIONS");
    return HasGLExtension(extensions, name);
}

bool HasCompressedTextureSupport(const RenderDeviceCaps& caps)
{
    return caps.m_S3TCTextures || caps.m_ETC2Textures;
}

bool HasCompressedTextureSupport()
{
    return HasCompressedTextureSupport(RenderDevice::Instance().GetDeviceCaps());
}

render::TextureFormat GetSingleChannelTextureFormat(const RenderDeviceCaps& caps)
{
    return caps.m_SingleChannelRenderTargets ? render::FORMAT_A8 : render::FORMAT_RGB565;
}

render::TextureFormat GetSingleChannelTextureFormat()
{
    return GetSingleChannelTextureFormat(RenderDevice::Instance().GetDeviceCaps());
}

} // namespace zun
