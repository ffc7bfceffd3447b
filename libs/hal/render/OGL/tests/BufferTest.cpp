// GL buffers on the headless driver: creation with their GPU-memory
// records, maps and updates within the store (and refusals outside it),
// orphaning, moves, updates from other threads, and the pooled buffers.

#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/PixelUnpackBuffer.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

std::vector<uint8_t> Ramp(size_t size, uint8_t start = 0)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        Context().Lock();
    }
    void TearDown() override { Context().Unlock(); }

    RenderContext& Context() { return m_fixture.Context(); }
    RenderDevice& Device() { return *m_fixture.m_device; }

    // The store's size and bytes as GL has them.
    static GLint StoreSize(GLenum target, uint32_t name)
    {
        GLint size = 0;
        glBindBuffer(target, name);
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        glBindBuffer(target, 0);
        return size;
    }
    std::vector<uint8_t> ReadBack(VertexBuffer& buffer, uint32_t size)
    {
        const MappedBuffer mapping = buffer.Map(LOCK_TYPE_READ, 0, size);
        EXPECT_NE(mapping.m_pData, nullptr);
        std::vector<uint8_t> bytes(size);
        if (mapping.m_pData != nullptr) {
            memcpy(bytes.data(), mapping.m_pData, size);
        }
        EXPECT_TRUE(buffer.Unmap());
        return bytes;
    }

    RenderFixture m_fixture;
};

TEST_F(BufferTest, BuffersRecordTheirMemoryFromCreationToDestruction)
{
    const uint64_t before = Device().GetTotalGPUMemory();
    const std::vector<uint8_t> data = Ramp(64);
    VertexBuffer vertices;
    ASSERT_TRUE(vertices.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    IndexBuffer indices;
    ASSERT_TRUE(indices.Create(30, 0, data.data(), GL_UNSIGNED_SHORT));
    EXPECT_EQ(indices.GetCount(), 15u);
    EXPECT_EQ(indices.GetFormat(), GL_UNSIGNED_SHORT);
    EXPECT_EQ(Device().GetTotalGPUMemory(), before + 94);
    EXPECT_EQ(StoreSize(GL_ARRAY_BUFFER, vertices.GetNativeBuffer()), 64);
    EXPECT_EQ(ReadBack(vertices, 64), data);
    EXPECT_TRUE(Context().IsResourceAlive(vertices));

    const uint32_t name = vertices.GetNativeBuffer();
    vertices.Destroy();
    EXPECT_FALSE(vertices.IsCreated());
    EXPECT_EQ(vertices.GetSizeInBytes(), 0u);
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    EXPECT_FALSE(Context().IsResourceAlive(vertices));
    indices.Destroy();
    EXPECT_EQ(indices.GetFormat(), -1);
    EXPECT_EQ(Device().GetTotalGPUMemory(), before);
    // Nothing left to destroy: only the sizes are zeroed again.
    vertices.Destroy();
    EXPECT_EQ(Device().GetTotalGPUMemory(), before);
}

// A map request on a 64-byte buffer and where its pointer lands (-1: none).
struct MapCase {
    uint32_t m_offset;
    uint32_t m_size;
    int32_t m_landsAt;
};

TEST_F(BufferTest, MapsWithinTheStoreLandAtTheirOffsetAndOthersMapNothing)
{
    const std::vector<uint8_t> data = Ramp(64);
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    const MapCase cases[] = {
        {0, 0, 0}, {16, 0, 16}, {16, 48, 16}, {64, 0, 64}, {65, 0, -1}, {16, 49, -1}, {0xFFFFFFF0u, 32, -1},
    };
    for (const MapCase& item : cases) {
        SCOPED_TRACE(testing::Message() << item.m_offset << " + " << item.m_size);
        const MappedBuffer mapping = buffer.Map(LOCK_TYPE_READ, item.m_offset, item.m_size);
        if (item.m_landsAt < 0) {
            EXPECT_EQ(mapping.m_pData, nullptr);
            EXPECT_FALSE(buffer.IsMapped());
            continue;
        }
        ASSERT_NE(mapping.m_pData, nullptr);
        EXPECT_FALSE(mapping.m_owned);
        if (item.m_landsAt < 64) {
            EXPECT_EQ(*static_cast<const uint8_t*>(mapping.m_pData), item.m_landsAt);
        }
        EXPECT_TRUE(buffer.Unmap());
    }
}

TEST_F(BufferTest, OrphaningRespecifiesTheWholePhysicalStore)
{
    PooledBuffer<VertexBuffer> buffer;
    const std::vector<uint8_t> data = Ramp(128);
    ASSERT_TRUE(buffer.Acquire(128, BUFFER_FLAG_DYNAMIC, data.data()));
    // A smaller owner of the same store: maps reach the physical size.
    buffer.SetSizeInBytes(64);
    MappedBuffer mapping = buffer.Map(LOCK_TYPE_WRITE_DISCARD, 0, 0);
    ASSERT_NE(mapping.m_pData, nullptr);
    memset(mapping.m_pData, 7, 64);
    ASSERT_TRUE(buffer.Unmap());
    EXPECT_EQ(StoreSize(GL_ARRAY_BUFFER, buffer.GetNativeBuffer()), 128);
    mapping = buffer.Map(LOCK_TYPE_WRITE, 64, 64);
    EXPECT_NE(mapping.m_pData, nullptr) << "up to the physical size";
    ASSERT_TRUE(buffer.Unmap());
    EXPECT_DEATH(buffer.Map(LOCK_TYPE_WRITE_DISCARD, 16, 0), "Orphaning a buffer but not mapping it from offset 0");

    // A discarding update re-specifies the store and writes its own bytes.
    const std::vector<uint8_t> fresh = Ramp(32, 100);
    ASSERT_TRUE(buffer.Update(0, 32, fresh.data(), BUFFER_UPDATE_DISCARD));
    EXPECT_EQ(StoreSize(GL_ARRAY_BUFFER, buffer.GetNativeBuffer()), 128);
    const std::vector<uint8_t> back = ReadBack(buffer, 32);
    EXPECT_EQ(back, fresh);
    EXPECT_DEATH(buffer.Update(4, 8, fresh.data(), BUFFER_UPDATE_DISCARD),
                 "Orphaning a buffer but not updating it from offset 0");
}

TEST_F(BufferTest, UpdatesOutsideTheStoreWriteNothing)
{
    RenderWarningsRecorder warnings;
    const std::vector<uint8_t> data = Ramp(64);
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    const std::vector<uint8_t> patch(16, 0xAB);
    EXPECT_TRUE(buffer.Update(48, 16, patch.data(), BUFFER_UPDATE_WRITE));
    EXPECT_FALSE(buffer.Update(49, 16, patch.data(), BUFFER_UPDATE_WRITE));
    EXPECT_FALSE(buffer.Update(0xFFFFFFF8u, 16, patch.data(), BUFFER_UPDATE_WRITE));
    EXPECT_EQ(warnings.Messages().size(), 2u);
    std::vector<uint8_t> expected = data;
    std::fill(expected.begin() + 48, expected.end(), 0xAB);
    EXPECT_EQ(ReadBack(buffer, 64), expected);
}

TEST_F(BufferTest, UpdatesFromAnotherThreadRunAtTheDrainWhileTheBufferLives)
{
    const std::vector<uint8_t> data(64, 0);
    VertexBuffer kept;
    VertexBuffer destroyed;
    ASSERT_TRUE(kept.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    ASSERT_TRUE(destroyed.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    std::thread worker([&] {
        std::vector<uint8_t> patch(8, 0x5A);
        EXPECT_TRUE(kept.Update(8, 8, patch.data(), BUFFER_UPDATE_WRITE));
        EXPECT_TRUE(destroyed.Update(8, 8, patch.data(), BUFFER_UPDATE_WRITE));
        // The caller's bytes may change at once: the queue holds a copy.
        std::fill(patch.begin(), patch.end(), 0);
    });
    worker.join();
    EXPECT_EQ(ReadBack(kept, 64), data) << "nothing before the drain";
    destroyed.Destroy();
    EXPECT_EQ(Context().ExecutePendingCommands(), 2u);
    std::vector<uint8_t> expected = data;
    std::fill(expected.begin() + 8, expected.begin() + 16, 0x5A);
    EXPECT_EQ(ReadBack(kept, 64), expected);
}

TEST_F(BufferTest, AMoveHandsOverTheGLBufferAndItsRecordWithoutGLCalls)
{
    const std::vector<uint8_t> data = Ramp(32);
    VertexBuffer source;
    ASSERT_TRUE(source.Create(32, BUFFER_FLAG_DYNAMIC, data.data()));
    const uint32_t name = source.GetNativeBuffer();
    const uint64_t total = Device().GetTotalGPUMemory();
    GLCallRecorder recorder;
    VertexBuffer target(std::move(source));
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_EQ(target.GetNativeBuffer(), name);
    EXPECT_EQ(target.GetSizeInBytes(), 32u);
    EXPECT_FALSE(source.IsCreated());
    EXPECT_EQ(source.GetSizeInBytes(), 0u);
    EXPECT_FALSE(Context().IsResourceAlive(source));
    EXPECT_TRUE(Context().IsResourceAlive(target));
    EXPECT_EQ(Device().GetTotalGPUMemory(), total);
    source.Destroy();
    EXPECT_EQ(Device().GetTotalGPUMemory(), total) << "the record moved with the buffer";
    EXPECT_DEATH(target = VertexBuffer(), "m_GLBuffer == 0");
}

TEST_F(BufferTest, MisusedBuffersAreFatal)
{
    const std::vector<uint8_t> data = Ramp(16);
    VertexBuffer staticBuffer;
    ASSERT_TRUE(staticBuffer.Create(16, 0, data.data()));
    EXPECT_DEATH(VertexBuffer().Create(0, 0, nullptr), "Attempting to create a  of size 0 bytes");
    EXPECT_DEATH(staticBuffer.Create(16, 0, nullptr), "Call Destroy\\(\\) before calling Create\\(\\) again");
    EXPECT_DEATH(staticBuffer.Map(LOCK_TYPE_WRITE, 0, 0), "Attempting to write to a static buffer");
    EXPECT_DEATH(staticBuffer.Update(0, 4, data.data(), BUFFER_UPDATE_WRITE), "IsDynamic\\(\\)");
    VertexBuffer dynamicBuffer;
    ASSERT_TRUE(dynamicBuffer.Create(16, BUFFER_FLAG_DYNAMIC, data.data()));
    EXPECT_DEATH(dynamicBuffer.Map(4, 0, 0), "Unsupported access type");
    ASSERT_NE(staticBuffer.Map(LOCK_TYPE_READ, 0, 0).m_pData, nullptr);
    EXPECT_DEATH(staticBuffer.Destroy(), "Destroying  while mapped");
    EXPECT_DEATH(staticBuffer.Map(LOCK_TYPE_READ, 0, 0), "m_mapped == false");
    ASSERT_TRUE(staticBuffer.Unmap());

    VertexBuffer persistent;
    ASSERT_TRUE(persistent.Create(16, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    EXPECT_DEATH(persistent.Destroy(), "Attempting to destroy persistent buffer");
    persistent.SetFlags(BUFFER_FLAG_DYNAMIC);
}

TEST_F(BufferTest, PixelUnpackBuffersNeedTheCapabilityAndOnlyWrite)
{
    const std::vector<uint8_t> data = Ramp(64);
    EXPECT_DEATH(PixelUnpackBuffer().Create(64, BUFFER_FLAG_DYNAMIC, data.data()), "m_GLPixelUnpackBufferObjects");
    // The driver has them; the forced OpenGL ES 2.0 profile reports them
    // off.
    Device().EditDeviceCaps().m_GLPixelUnpackBufferObjects = true;
    PixelUnpackBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, BUFFER_FLAG_DYNAMIC, data.data()));
    EXPECT_TRUE(buffer.Bind());
    buffer.Unbind();
    EXPECT_DEATH(buffer.Map(LOCK_TYPE_READ, 0, 0), "lockType != LOCK_TYPE_READ && lockType != LOCK_TYPE_READ_WRITE");
    const MappedBuffer mapping = buffer.Map(LOCK_TYPE_WRITE_DISCARD, 0, 0);
    ASSERT_NE(mapping.m_pData, nullptr);
    EXPECT_TRUE(buffer.Unmap());
    buffer.Destroy();
}

// The pooled buffers need frames to pass: the render-thread context counts
// the frames it begins.
class PooledBufferTest : public BufferTest {
protected:
    void RunFrames(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_TRUE(Context().BeginFrame());
            Context().EndFrame();
        }
    }
};

TEST_F(PooledBufferTest, AReturnedBufferRestsThreeFramesBeforeItServesAgain)
{
    const std::vector<uint8_t> data = Ramp(100);
    PooledBuffer<VertexBuffer> first;
    ASSERT_TRUE(first.Acquire(100, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    const uint32_t name = first.GetNativeBuffer();
    first.ReturnToPool();
    EXPECT_FALSE(first.IsCreated());
    EXPECT_EQ(BufferPool<VertexBuffer>::Instance().GetFreeCount(), 1u);

    PooledBuffer<VertexBuffer> second;
    ASSERT_TRUE(second.Acquire(80, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    EXPECT_NE(second.GetNativeBuffer(), name) << "the GPU may still read the returned one";
    RunFrames(4);
    PooledBuffer<VertexBuffer> third;
    ASSERT_TRUE(third.Acquire(80, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    EXPECT_EQ(third.GetNativeBuffer(), name);
    EXPECT_EQ(third.GetSizeInBytes(), 80u);
    EXPECT_EQ(third.GetPhysicalSizeInBytes(), 100u);
    EXPECT_EQ(ReadBack(third, 80), std::vector<uint8_t>(data.begin(), data.begin() + 80));
    EXPECT_EQ(BufferPool<VertexBuffer>::Instance().GetFreeCount(), 0u);
}

// What comes back to the pool: only persistent, dynamic, unmapped, valid
// buffers.
TEST_F(PooledBufferTest, OnlyReusableBuffersGoBackAndRequestsTakeOnlyCloseSizes)
{
    const std::vector<uint8_t> data = Ramp(100);
    const struct {
        const char* m_name;
        uint32_t m_flags;
        bool m_pooled;
    } cases[] = {
        {"persistent and dynamic", BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, true},
        {"not persistent", BUFFER_FLAG_DYNAMIC, false},
        {"static", BUFFER_FLAG_PERSISTENT, false},
        {"invalid", BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT | BUFFER_FLAG_INVALID, false},
    };
    BufferPool<VertexBuffer>& pool = BufferPool<VertexBuffer>::Instance();
    for (const auto& item : cases) {
        SCOPED_TRACE(item.m_name);
        const uint64_t memory = Device().GetTotalGPUMemory();
        {
            PooledBuffer<VertexBuffer> buffer;
            ASSERT_TRUE(buffer.Acquire(100, item.m_flags, data.data()));
        }
        EXPECT_EQ(pool.GetFreeCount(), item.m_pooled ? 1u : 0u);
        EXPECT_EQ(Device().GetTotalGPUMemory(), memory + (item.m_pooled ? 100u : 0u));
        pool.Clear();
    }

    PooledBuffer<VertexBuffer> big;
    ASSERT_TRUE(big.Acquire(100, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    big.ReturnToPool();
    RunFrames(4);
    PooledBuffer<VertexBuffer> small;
    ASSERT_TRUE(small.Acquire(64, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    EXPECT_EQ(small.GetPhysicalSizeInBytes(), 64u) << "64 x 1.55 does not reach 100";
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    PooledBuffer<VertexBuffer> close;
    ASSERT_TRUE(close.Acquire(65, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, data.data()));
    EXPECT_EQ(close.GetPhysicalSizeInBytes(), 100u);
}

TEST_F(PooledBufferTest, ADynamicBufferStopsMakingBuffersOnceItsFramesRotate)
{
    const std::vector<uint8_t> data = Ramp(48);
    DynamicBuffer stream;
    GLCallRecorder recorder;
    std::vector<size_t> madePerFrame;
    for (int frame = 0; frame < 8; ++frame) {
        ASSERT_TRUE(Context().BeginFrame());
        for (int draw = 0; draw < 3; ++draw) {
            stream.Next(Context());
            ASSERT_TRUE(stream.SetData(data.data(), 48));
            EXPECT_EQ(stream.GetCurrent().GetSizeInBytes(), 48u);
        }
        Context().EndFrame();
        const std::vector<std::string> calls = recorder.Take();
        madePerFrame.push_back(static_cast<size_t>(std::count(calls.begin(), calls.end(), "glGenBuffers")));
    }
    EXPECT_EQ(stream.GetBufferCount(), 3u);
    EXPECT_EQ(madePerFrame[0], 3u);
    // Buffers returned in frame n serve again from frame n + 4 on.
    EXPECT_EQ(std::vector<size_t>(madePerFrame.begin() + 5, madePerFrame.end()), std::vector<size_t>(3, 0));
}

} // namespace
