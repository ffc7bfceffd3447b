#pragma once
// What the GPU and its OpenGL ES driver can do: limits, feature flags from
// the API version and the extension string, outcomes of probe uploads and
// probe render targets, and the vendor and renderer quirks. Filled once on
// the main thread while the first render context initialises GL, read-only
// afterwards from any thread.
//
// The device creates its contexts as OpenGL ES 2.0 (the API version it is
// given is 2.0), so features that need ES 3 follow the extension string
// alone, and the version fields say 2.0 and GLSL 1.10 whatever the driver
// reports.

#include "libs/hal/render/TextureFormat.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class RenderDeviceCapsProbe;

struct RenderDeviceCaps {
    // Precision levels of GLSL declarations.
    static constexpr int32_t PRECISION_LOW = 0;
    static constexpr int32_t PRECISION_MEDIUM = 1;
    static constexpr int32_t PRECISION_HIGH = 2;

    // Fills the record from the vendor code, the renderer text and the
    // context's API version, asking `probe` for the rest. Once per device.
    void Init(int32_t vendorCode, std::string_view renderer, int32_t apiMajor, int32_t apiMinor,
              RenderDeviceCapsProbe& probe);

    // Hands "name", value and the separator "\t\t" of every field of the
    // OpenGL part to the line writer; the device's own writer is empty, so
    // the set-up prints nothing.
    using LineWriter = std::function<void(const char* name, const char* value, const char* separator)>;
    void Dump(const LineWriter& writer) const;
    // Every field, generic and OpenGL, one "name value" line each, in
    // declaration order.
    vmk::string Describe() const;

    // Generic part.
    vmk::string m_GLSLVersionString;
    int32_t m_MaxColourTargets = 0;
    int32_t m_MaxRenderbufferSize = 0;
    float m_MaxAnisotropy = 1.0f;
    int32_t m_MaxTextureSize = 0;
    int32_t m_MaxCubeMapTextureSize = 0;
    int32_t m_MaxTextureImageUnits = 0;
    int32_t m_MaxCombinedTextureImageUnits = 0;
    int32_t m_MaxVaryingVectors = 0;
    // Texture offsets in shaders need 2 or more; never raised here.
    int32_t m_TextureOffsetLevel = 0;
    int32_t m_MaxVertexAttribs = 0;
    int32_t m_MaxVertexUniformVectors = 0;
    int32_t m_MaxPixelUniformVectors = 0;
    int32_t m_MaxVertexOutputVectors = 0;
    int32_t m_MaxPixelInputVectors = 0;
    bool m_UniformBuffers = false;
    std::array<int32_t, 2> m_MaxViewportDims{0, 0};
    bool m_FragDepth = false;
    bool m_2DArrayTextures = false;
    bool m_SRGBTextures = false;
    bool m_DepthTextures = false;
    bool m_Depth32Textures = false;
    bool m_DepthStencilTextures = false;
    bool m_PackedDepthStencil = false;
    bool m_GLES3 = false;
    bool m_PackedFloatTextures = false;
    bool m_HalfFloatTextures = false;
    bool m_FloatTextures = false;
    bool m_NPOTTextures = false;
    bool m_PackedFloatRenderTargets = false;
    bool m_HalfFloatRenderTargets = false;
    bool m_FloatRenderTargets = false;
    bool m_SingleChannelRenderTargets = false;
    bool m_S3TCTextures = false;
    bool m_ETC2Textures = false;
    bool m_ETC2SubImageDoubleSize = false;
    bool m_ARMDriver = false;
    bool m_3DTextures = false;
    bool m_AnisotropicFiltering = false;
    bool m_MultisampleTextures = false;
    bool m_MultisampleTextureArrays = false;
    bool m_OcclusionQueries = false;
    bool m_StandardDerivatives = false;
    bool m_ShaderTextureLOD = false;
    bool m_ShaderTextureLODPixel = false;
    bool m_TextureGather = false;
    bool m_32BitIndices = false;
    bool m_MapBuffer = false;
    bool m_MapBufferRange = false;
    bool m_HardwarePCF = false;
    bool m_DepthBoundsTest = false;
    bool m_DepthClamp = false;
    bool m_SyncFenceObjectsSync = false;
    bool m_SyncFenceObjectsAsync = false;
    bool m_ShaderBinary = false;
    bool m_MultiContext = false;
    // Resources may be created on a secondary context.
    bool m_MultiContextResourceCreation = false;
    bool m_AsyncShaderPrograms = false;
    // Secondary contexts may compile shader stages.
    bool m_MultiContextShaderCompile = false;
    int32_t m_FeatureLevel = 1;
    // Set before initialisation to run without secondary contexts.
    bool m_DisableMultiContext = false;
    // Lowest precision per kind (float, int, sampler2D, sampler2DShadow,
    // sampler3D) in vertex and in pixel shaders.
    std::array<int32_t, 5> m_VertexPrecisionFloors{PRECISION_HIGH, PRECISION_HIGH, PRECISION_MEDIUM,
                                                   PRECISION_MEDIUM, PRECISION_MEDIUM};
    std::array<int32_t, 5> m_PixelPrecisionFloors{PRECISION_MEDIUM, PRECISION_MEDIUM, PRECISION_MEDIUM,
                                                  PRECISION_MEDIUM, PRECISION_MEDIUM};
    bool m_CapsInitialised = false;

    // OpenGL part.
    int32_t m_GLVerMajor = 0;
    int32_t m_GLVerMinor = 0;
    int32_t m_GLSLVerMajor = 0;
    int32_t m_GLSLVerMinor = 0;
    bool m_GLDebugOutput = false;
    bool m_GLDebugObjectLabels = false;
    bool m_GLFramebufferObject = false;
    bool m_GLFramebufferObjectExt = false;
    bool m_GLSeamlessCubeMapFiltering = false;
    bool m_GLVertexArrayObjects = false;
    bool m_GLUseVertexArrayObjects = false;
    bool m_GLMultiTextureBind = false;
    bool m_GLPixelBufferObjects = false;
    bool m_GLPixelUnpackBufferObjects = false;
    bool m_GLBufferStorage = false;
    bool m_GLIntelMapTexture = false;
    bool m_GLTextureBarrier = false;
    bool m_GLInvalidateSubData = false;
    bool m_GLInvalidateFrameBuffer = false;
    bool m_GLImmutableTextureStorage = false;
    bool m_GLImmutableTextureStorageMultisample = false;
    bool m_GLDepthTextureLoad = false;
    bool m_GLDepthTextureLinear = false;
    bool m_GLFloatTextureCopy = false;
    bool m_GLFloatIntReinterpretCast = false;
    bool m_GLHalfFloatUintUnpack = false;
    bool m_GLCopyImage = false;
    bool m_GLCopyImageRenderTargets = false;
    bool m_GLCopyImageRenderTargetsMultisample = false;
    bool m_GLImageLoadStore = false;
    bool m_GLParallelShaderCompile = false;
    bool m_GLPreferBufferOrphaning = false;
    bool m_GLPrefer64x64TextureUpdate = false;
    bool m_GLHardwareQueries = false;
    bool m_GLHardwareTimeQueries = false;
    bool m_GLContextAboveES1 = false;

private:
    // The flags of the API version and the extension string, with the
    // compressed-format probes.
    void InitExtensions(int32_t vendorCode, std::string_view renderer, int32_t apiMajor, int32_t apiMinor,
                        RenderDeviceCapsProbe& probe);
    // Which float and single-channel formats make complete render targets.
    void TestRenderTargetFormats(int32_t vendorCode, std::string_view renderer, RenderDeviceCapsProbe& probe);
};

// Whether `name` is one of the blank-separated words of an extension
// string (the whole word; a null string has none).
bool HasGLExtension(const char* extensions, std::string_view name);
// The same for the current context's GL_EXTENSIONS.
bool HasGLExtension(std::string_view name);
// S3TC or ETC2 textures.
bool HasCompressedTextureSupport(const RenderDeviceCaps& caps);
bool HasCompressedTextureSupport();
// FORMAT_A8 where single-channel render targets work, else FORMAT_RGB565.
render::TextureFormat GetSingleChannelTextureFormat(const RenderDeviceCaps& caps);
render::TextureFormat GetSingleChannelTextureFormat();

} // namespace zun
