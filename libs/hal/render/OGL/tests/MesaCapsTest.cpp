#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderTypeUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

std::vector<std::string> g_messages;

void CollectGLError(const char* message)
{
    g_messages.push_back(message);
}

// Mesa 22.3 with llvmpipe: an OpenGL ES 3.2 driver used as OpenGL ES 2.0, so
// every ES 3 feature follows its extension, and Mesa's vendor text matches
// no quirk.
const char* const MESA_CAPS = R"(m_GLSLVersionString OpenGL ES GLSL ES 3.20
m_MaxColourTargets 1
m_MaxRenderbufferSize 16384
m_MaxAnisotropy 16
m_MaxTextureSize 16384
m_MaxCubeMapTextureSize 16384
m_MaxTextureImageUnits 32
m_MaxCombinedTextureImageUnits 192
m_MaxVaryingVectors 32
m_TextureOffsetLevel 0
m_MaxVertexAttribs 16
m_MaxVertexUniformVectors 4096
m_MaxPixelUniformVectors 4096
m_MaxVertexOutputVectors 32
m_MaxPixelInputVectors 32
m_UniformBuffers false
m_MaxViewportDims 16384 16384
m_FragDepth true
m_2DArrayTextures false
m_SRGBTextures false
m_DepthTextures true
m_Depth32Textures false
m_DepthStencilTextures false
m_PackedDepthStencil true
m_GLES3 false
m_PackedFloatTextures false
m_HalfFloatTextures true
m_FloatTextures true
m_NPOTTextures true
m_PackedFloatRenderTargets false
m_HalfFloatRenderTargets true
m_FloatRenderTargets false
m_SingleChannelRenderTargets false
m_S3TCTextures true
m_ETC2Textures false
m_ETC2SubImageDoubleSize false
m_ARMDriver false
m_3DTextures true
m_AnisotropicFiltering true
m_MultisampleTextures false
m_MultisampleTextureArrays false
m_OcclusionQueries true
m_StandardDerivatives true
m_ShaderTextureLOD false
m_ShaderTextureLODPixel false
m_TextureGather false
m_32BitIndices true
m_MapBuffer true
m_MapBufferRange false
m_HardwarePCF false
m_DepthBoundsTest false
m_DepthClamp true
m_SyncFenceObjectsSync false
m_SyncFenceObjectsAsync false
m_ShaderBinary true
m_MultiContext true
m_MultiContextResourceCreation true
m_AsyncShaderPrograms false
m_MultiContextShaderCompile true
m_FeatureLevel 3
m_DisableMultiContext false
m_VertexPrecisionFloors[0] 2
m_VertexPrecisionFloors[1] 2
m_VertexPrecisionFloors[2] 1
m_VertexPrecisionFloors[3] 1
m_VertexPrecisionFloors[4] 1
m_PixelPrecisionFloors[0] 1
m_PixelPrecisionFloors[1] 1
m_PixelPrecisionFloors[2] 1
m_PixelPrecisionFloors[3] 1
m_PixelPrecisionFloors[4] 1
m_CapsInitialised true
m_GLVerMajor 2
m_GLVerMinor 0
m_GLSLVerMajor 1
m_GLSLVerMinor 10
m_GLDebugOutput true
m_GLDebugObjectLabels true
m_GLFramebufferObject true
m_GLFramebufferObjectExt false
m_GLSeamlessCubeMapFiltering false
m_GLVertexArrayObjects true
m_GLUseVertexArrayObjects true
m_GLMultiTextureBind false
m_GLPixelBufferObjects false
m_GLPixelUnpackBufferObjects false
m_GLBufferStorage false
m_GLIntelMapTexture false
m_GLTextureBarrier false
m_GLInvalidateSubData false
m_GLInvalidateFrameBuffer false
m_GLImmutableTextureStorage false
m_GLImmutableTextureStorageMultisample true
m_GLDepthTextureLoad true
m_GLDepthTextureLinear true
m_GLFloatTextureCopy false
m_GLFloatIntReinterpretCast false
m_GLHalfFloatUintUnpack false
m_GLCopyImage true
m_GLCopyImageRenderTargets true
m_GLCopyImageRenderTargetsMultisample true
m_GLImageLoadStore false
m_GLParallelShaderCompile false
m_GLPreferBufferOrphaning false
m_GLPrefer64x64TextureUpdate false
m_GLHardwareQueries false
m_GLHardwareTimeQueries false
m_GLContextAboveES1 true
)";

TEST(MesaCapsTest, TheCapabilitiesOfThisMachinesMesa)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    const RenderDevice& device = *fixture.m_device;
    EXPECT_EQ(device.GetGLVendor(), "Mesa/X.org");
    EXPECT_EQ(device.GetGPUVendor(), -1) << "no quirk row fires for Mesa";
    EXPECT_EQ(device.GetDeviceCaps().Describe(), MESA_CAPS);
}

TEST(MesaCapsTest, GLErrorsReachTheDebugHandlerExceptInsideProbes)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    ASSERT_TRUE(fixture.m_device->GetDeviceCaps().m_GLDebugOutput);
    g_messages.clear();
    SetGLDebugMessageHandler(&CollectGLError);
    glEnable(0x1234);
    ASSERT_EQ(g_messages.size(), 1u) << "reported as the call is made";
    {
        GLExpectedErrorScope expected;
        glEnable(0x1234);
    }
    EXPECT_EQ(g_messages.size(), 1u);
    while (glGetError() != GL_NO_ERROR) {
    }
    SetGLDebugMessageHandler(&FailOnDriverError);
}

TEST(MesaCapsTest, CompressedImagesAreWholeBlocksWithinTheDeviceTextureSize)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    using namespace zun::render;
    EXPECT_EQ(GetTextureDataSize(4, 4, FORMAT_DXT1, 0), 8u);
    EXPECT_EQ(GetTextureDataSize(2, 1, FORMAT_DXT1, 0), 8u) << "a whole block";
    EXPECT_EQ(GetTextureDataSize(8, 8, FORMAT_DXT5, 0), 64u);
    EXPECT_EQ(GetTextureDataSize(16, 8, FORMAT_ETC2_RGBA8, 0), 128u);
    EXPECT_EQ(GetTextureSize(GL_TEXTURE_2D, 8, 8, 1, FORMAT_DXT1, 4), 32u + 8u + 8u + 8u);
    const uint32_t maxSize = static_cast<uint32_t>(fixture.m_device->GetDeviceCaps().m_MaxTextureSize);
    EXPECT_EQ(GetTextureDataSize(maxSize / 2, 4, FORMAT_DXT5, 1), maxSize / 2 * 4);
    EXPECT_DEATH(GetTextureDataSize(6, 4, FORMAT_DXT1, 0), "whole blocks");
    EXPECT_DEATH(GetTextureDataSize(maxSize, 4, FORMAT_DXT5, 1), "exceeds the texture size");
}

} // namespace
