// Deferred texture uploads and sync fences on the headless driver. The
// device runs the forced OpenGL ES 2 profile, which reports neither
// pixel-unpack buffers nor sync objects; the driver's context is ES 3.2 and
// has both, so the deferred path is tested on a device posing as ES 3
// (injected capabilities), and the fallbacks on the device as it is.

#include "libs/hal/render/OGL/AsyncTexture2D_OGL.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/SyncFence.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render;
using namespace zun::render_testing;

class AsyncTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        Context().Lock();
        m_savedCaps = Caps();
        ASSERT_TRUE(Context().BeginFrame());
    }
    void TearDown() override
    {
        if (Context().GetImmediateContext().IsInsideBeginEnd()) {
            Context().EndFrame();
        }
        Caps() = m_savedCaps;
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }
    RenderDeviceCaps& Caps() { return m_fixture.m_device->EditDeviceCaps(); }
    void PoseAsES3()
    {
        Caps().m_GLPixelUnpackBufferObjects = true;
        Caps().m_MapBuffer = true;
        Caps().m_SyncFenceObjectsSync = true;
        Caps().m_SyncFenceObjectsAsync = true;
    }
    void EndFrame()
    {
        Context().EndFrame();
        m_fixture.m_device->CallEndFrameCallbacks();
        ASSERT_TRUE(Context().BeginFrame());
    }
    // Frame ends until the texture has no pending upload (a deadline in
    // frames: the driver signals fences as soon as its work is done).
    void EndFramesUntilUploaded(AsyncTexture2D& texture)
    {
        for (int frame = 0; frame < 200 && !texture.GetUploads().empty(); ++frame) {
            EndFrame();
        }
        ASSERT_TRUE(texture.GetUploads().empty());
    }

    static std::vector<uint8_t> Solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba)
    {
        std::vector<uint8_t> texels;
        for (uint32_t i = 0; i < width * height; ++i) {
            texels.insert(texels.end(), rgba.begin(), rgba.end());
        }
        return texels;
    }
    // A texel of mip 0 through a framebuffer.
    static std::array<uint8_t, 4> ReadTexel(const Texture& texture, int32_t x, int32_t y)
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.GetNativeTextureId(), 0);
        const std::array<uint8_t, 4> texel = ReadPixel(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &fbo);
        return texel;
    }
    bool Create(AsyncTexture2D& texture, uint32_t size, int32_t bufferFrames = 2)
    {
        TextureDesc desc;
        desc.m_Width = size;
        desc.m_Height = size;
        desc.m_Format = FORMAT_RGBA8;
        const std::vector<uint8_t> black = Solid(size, size, {0, 0, 0, 255});
        const void* pTexels = black.data();
        return texture.Create(desc, bufferFrames, &pTexels, black.size());
    }

    RenderFixture m_fixture;
    RenderDeviceCaps m_savedCaps;
};

using Rgba = std::array<uint8_t, 4>;

TEST_F(AsyncTextureTest, DeferredUpdatesReachTheTextureAfterTheirFramesAndTheNewestRegionWins)
{
    PoseAsES3();
    AsyncTexture2D texture;
    ASSERT_TRUE(Create(texture, 64, 2));
    const std::vector<uint8_t> red = Solid(16, 16, {255, 0, 0, 255});
    const std::vector<uint8_t> green = Solid(16, 16, {0, 255, 0, 255});
    const std::vector<uint8_t> blue = Solid(8, 8, {0, 0, 255, 255});
    texture.Update(0, 0, 0, 16, 16, FORMAT_RGBA8, red.data());
    texture.Update(0, 0, 0, 16, 16, FORMAT_RGBA8, green.data());
    texture.Update(0, 32, 32, 8, 8, FORMAT_RGBA8, blue.data(), AsyncUpdateType::ASYNC_NO_INVALIDATE);

    // One open upload of 512 x 512 texels holds all three regions.
    std::vector<AsyncTexture2D::UploadInfo> uploads = texture.GetUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].m_bufferSize, 512u * 512u * 4u);
    EXPECT_EQ(uploads[0].m_bufferOffset, 2u * 16u * 16u * 4u + 8u * 8u * 4u) << "the dropped region keeps its space";
    EXPECT_EQ(uploads[0].m_regions, 3u);
    EXPECT_EQ(uploads[0].m_validRegions, 2u);
    EXPECT_TRUE(uploads[0].m_mapped);
    EXPECT_EQ(ReadTexel(texture, 0, 0), (Rgba{0, 0, 0, 255})) << "nothing reaches the texture yet";

    EndFrame();
    uploads = texture.GetUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_FALSE(uploads[0].m_mapped) << "closed: unmapped behind a fence (released once the GPU passed it)";
    EXPECT_EQ(uploads[0].m_remainingFrames, 1);
    EXPECT_EQ(ReadTexel(texture, 0, 0), (Rgba{0, 0, 0, 255})) << "one frame end of two";

    // A new update opens a second upload: the first is closed.
    texture.Update(0, 48, 0, 8, 8, FORMAT_RGBA8, blue.data());
    EXPECT_EQ(texture.GetUploads().size(), 2u);

    EndFramesUntilUploaded(texture);
    EXPECT_EQ(ReadTexel(texture, 0, 0), (Rgba{0, 255, 0, 255})) << "the newer of the two";
    EXPECT_EQ(ReadTexel(texture, 15, 15), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(ReadTexel(texture, 35, 35), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(ReadTexel(texture, 50, 2), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(SyncFence::GetLiveCount(), 0);

    // The staging buffers went back to the pool, not to GL: the next upload
    // takes one once it has rested, and makes no new buffer.
    EXPECT_GE(BufferPool<PixelUnpackBuffer>::Instance().GetFreeCount(), 1u);
}

TEST_F(AsyncTextureTest, SynchronousAndLargeUpdatesGoAtOnceAndDropPendingOnes)
{
    PoseAsES3();
    AsyncTexture2D texture;
    ASSERT_TRUE(Create(texture, 2048, 1));
    const std::vector<uint8_t> red = Solid(16, 16, {255, 0, 0, 255});
    const std::vector<uint8_t> green = Solid(16, 16, {0, 255, 0, 255});
    texture.Update(0, 0, 0, 16, 16, FORMAT_RGBA8, red.data());
    texture.Update(0, 0, 0, 16, 16, FORMAT_RGBA8, green.data(), AsyncUpdateType::SYNC);
    EXPECT_EQ(ReadTexel(texture, 0, 0), (Rgba{0, 255, 0, 255})) << "at once";
    ASSERT_EQ(texture.GetUploads().size(), 1u);
    EXPECT_EQ(texture.GetUploads()[0].m_validRegions, 0u) << "the older deferred region is dropped";
    EndFramesUntilUploaded(texture);
    EXPECT_EQ(ReadTexel(texture, 0, 0), (Rgba{0, 255, 0, 255})) << "and does not land over the newer data";

    // Wider than 1024: synchronous.
    const std::vector<uint8_t> wide = Solid(1025, 1, {0, 0, 255, 255});
    texture.Update(0, 0, 100, 1025, 1, FORMAT_RGBA8, wide.data());
    EXPECT_TRUE(texture.GetUploads().empty());
    EXPECT_EQ(ReadTexel(texture, 1024, 100), (Rgba{0, 0, 255, 255}));

    // 1024 x 1024 opens an upload of exactly its size.
    const std::vector<uint8_t> large = Solid(1024, 1024, {255, 255, 0, 255});
    texture.Update(0, 1024, 1024, 1024, 1024, FORMAT_RGBA8, large.data());
    ASSERT_EQ(texture.GetUploads().size(), 1u);
    EXPECT_EQ(texture.GetUploads()[0].m_bufferSize, 4u << 20);
    EndFramesUntilUploaded(texture);
    EXPECT_EQ(ReadTexel(texture, 2047, 2047), (Rgba{255, 255, 0, 255}));

    EXPECT_DEATH(texture.Update(0, 0, 0, 1, 1, FORMAT_RGB8, red.data()),
                 "can only be updated with data of the same format it was created as");
}

TEST_F(AsyncTextureTest, WithoutES3EveryUpdateIsSynchronous)
{
    AsyncTexture2D texture;
    ASSERT_TRUE(Create(texture, 16));
    const std::vector<uint8_t> red = Solid(4, 4, {255, 0, 0, 255});
    texture.Update(0, 4, 4, 4, 4, FORMAT_RGBA8, red.data());
    EXPECT_TRUE(texture.GetUploads().empty());
    EXPECT_EQ(ReadTexel(texture, 5, 5), (Rgba{255, 0, 0, 255}));
}

TEST_F(AsyncTextureTest, ADeviceResetDropsPendingUploads)
{
    PoseAsES3();
    AsyncTexture2D texture;
    ASSERT_TRUE(Create(texture, 32));
    const std::vector<uint8_t> red = Solid(4, 4, {255, 0, 0, 255});
    texture.Update(0, 0, 0, 4, 4, FORMAT_RGBA8, red.data());
    texture.OnDeviceReset(true);
    EXPECT_EQ(texture.GetUploads().size(), 1u) << "after a reset there is nothing to drop";
    texture.OnDeviceReset(false);
    EXPECT_TRUE(texture.GetUploads().empty());
    texture.Destroy("");
    EXPECT_FALSE(texture.IsCreated());
}

TEST_F(AsyncTextureTest, FencesWithAndWithoutSyncObjects)
{
    // Without sync objects (this device): flush and finish.
    {
        SyncFence fence;
        EXPECT_TRUE(fence.IsSignalled()) << "even empty";
        EXPECT_TRUE(fence.Insert());
        EXPECT_TRUE(fence.IsCreated());
        fence.Wait();
        EXPECT_EQ(fence.ClientWait(0.0f), SyncFence::CONDITION_SATISFIED);
        fence.Release();
        EXPECT_FALSE(fence.IsCreated());
        EXPECT_TRUE(fence.Insert()) << "again after a release";
        EXPECT_DEATH(fence.Insert(), "m_GLSync == nullptr");
    }
    EXPECT_EQ(SyncFence::GetLiveCount(), 0);

    // With them: GL sync objects, counted while they live.
    PoseAsES3();
    SyncFence fence;
    EXPECT_TRUE(fence.Insert());
    EXPECT_EQ(SyncFence::GetLiveCount(), 1);
    fence.Wait();
    const uint32_t result = fence.ClientWait(10000.0f);
    EXPECT_TRUE(result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) << result;
    EXPECT_TRUE(fence.IsSignalled());
    fence.Release();
    EXPECT_EQ(SyncFence::GetLiveCount(), 0);
    SyncFence empty;
    EXPECT_DEATH(empty.IsSignalled(), "SyncFence_OGL.cpp");
    EXPECT_DEATH(empty.Wait(), "m_GLSync != nullptr");
}

} // namespace
