#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace zun::platform;

AudioStreamDescription StereoSixteenBits()
{
    AudioStreamDescription format;
    format.m_SampleRate = 22050.0;
    format.m_FormatID = AUDIO_FORMAT_LINEAR_PCM;
    format.m_FormatFlags = AUDIO_FORMAT_FLAG_IS_SIGNED_INTEGER | AUDIO_FORMAT_FLAG_IS_PACKED;
    format.m_BytesPerPacket = 4;
    format.m_FramesPerPacket = 1;
    format.m_BytesPerFrame = 4;
    format.m_ChannelsPerFrame = 2;
    format.m_BitsPerChannel = 16;
    return format;
}

// Records the buffers handed back; re-enqueues them when asked to.
struct Owner {
    std::vector<AudioQueueBuffer*> m_played;
    bool m_requeue = false;

    static void Callback(void* pUserData, AudioQueue* pQueue, AudioQueueBuffer* pBuffer)
    {
        auto* pOwner = static_cast<Owner*>(pUserData);
        pOwner->m_played.push_back(pBuffer);
        if (pOwner->m_requeue) {
            AudioQueueEnqueueBuffer(pQueue, pBuffer);
        }
    }
};

class AudioQueueTest : public testing::Test {
protected:
    void SetUp() override { m_sink.Install(); }
    void TearDown() override
    {
        if (m_pQueue != nullptr) {
            EXPECT_EQ(AudioQueueDispose(m_pQueue, true), AUDIO_QUEUE_OK);
        }
        m_sink.Uninstall();
    }

    AudioQueueBuffer* Buffer(uint32_t capacity, uint8_t fill, uint32_t size)
    {
        AudioQueueBuffer* pBuffer = nullptr;
        EXPECT_EQ(AudioQueueAllocateBuffer(m_pQueue, capacity, &pBuffer), AUDIO_QUEUE_OK);
        memset(pBuffer->m_pAudioData, fill, capacity);
        pBuffer->m_AudioDataByteSize = size;
        return pBuffer;
    }

    std::vector<uint8_t> Captured(size_t from) const
    {
        return std::vector<uint8_t>(m_sink.GetCaptured().begin() + long(from), m_sink.GetCaptured().end());
    }

    AudioCaptureSink m_sink;
    Owner m_owner;
    AudioQueue* m_pQueue = nullptr;
};

TEST_F(AudioQueueTest, OnlySixteenBitSignedPcmIsAccepted)
{
    struct Case {
        const char* m_name;
        void (*m_change)(AudioStreamDescription&);
    };
    const Case cases[] = {
        {"Float", [](AudioStreamDescription& f) { f.m_FormatFlags = AUDIO_FORMAT_FLAG_IS_PACKED | 1; }},
        {"EightBits", [](AudioStreamDescription& f) { f.m_BitsPerChannel = 8; }},
        {"ThreeChannels", [](AudioStreamDescription& f) { f.m_ChannelsPerFrame = 3; }},
        {"FrameSize", [](AudioStreamDescription& f) { f.m_BytesPerFrame = 8; }},
        {"NoRate", [](AudioStreamDescription& f) { f.m_SampleRate = 0.0; }},
        {"OtherFormat", [](AudioStreamDescription& f) { f.m_FormatID = 7; }},
    };
    for (const Case& c : cases) {
        AudioStreamDescription format = StereoSixteenBits();
        c.m_change(format);
        AudioQueue* pQueue = reinterpret_cast<AudioQueue*>(1);
        EXPECT_EQ(AudioQueueNewOutput(format, &Owner::Callback, &m_owner, &pQueue), AUDIO_QUEUE_UNSUPPORTED_FORMAT)
            << c.m_name;
        EXPECT_EQ(pQueue, nullptr) << c.m_name;
    }
    EXPECT_FALSE(m_sink.IsAttached());
    m_sink.FailNextOpen();
    EXPECT_EQ(AudioQueueNewOutput(StereoSixteenBits(), &Owner::Callback, &m_owner, &m_pQueue), AUDIO_QUEUE_NO_DEVICE);
    EXPECT_EQ(AudioQueueNewOutput(StereoSixteenBits(), nullptr, &m_owner, &m_pQueue), AUDIO_QUEUE_INVALID_ARGUMENT);
    ASSERT_EQ(AudioQueueNewOutput(StereoSixteenBits(), &Owner::Callback, &m_owner, &m_pQueue), AUDIO_QUEUE_OK);
    EXPECT_TRUE(m_sink.IsAttached());
}

TEST_F(AudioQueueTest, BuffersPlayInOrderAndComeBackOnceTheyHavePlayed)
{
    ASSERT_EQ(AudioQueueNewOutput(StereoSixteenBits(), &Owner::Callback, &m_owner, &m_pQueue), AUDIO_QUEUE_OK);
    AudioQueueBuffer* pFirst = Buffer(16, 0x11, 12);
    AudioQueueBuffer* pSecond = Buffer(16, 0x22, 16);
    ASSERT_EQ(AudioQueueEnqueueBuffer(m_pQueue, pFirst), AUDIO_QUEUE_OK);
    ASSERT_EQ(AudioQueueEnqueueBuffer(m_pQueue, pSecond), AUDIO_QUEUE_OK);
    EXPECT_EQ(m_sink.Play(8), 0u) << "not started";
    ASSERT_EQ(AudioQueueStart(m_pQueue), AUDIO_QUEUE_OK);

    EXPECT_EQ(m_sink.Play(8), 8u);
    EXPECT_TRUE(m_owner.m_played.empty());
    // Pausing keeps the place in the buffer.
    AudioQueuePause(m_pQueue);
    EXPECT_EQ(m_sink.Play(8), 0u);
    AudioQueueStart(m_pQueue);
    EXPECT_EQ(m_sink.Play(10), 10u);
    EXPECT_EQ(m_owner.m_played, std::vector<AudioQueueBuffer*>{pFirst});
    // Past the last buffer: silence.
    EXPECT_EQ(m_sink.Play(20), 20u);
    EXPECT_EQ(m_owner.m_played, (std::vector<AudioQueueBuffer*>{pFirst, pSecond}));
    std::vector<uint8_t> expected(12, 0x11);
    expected.insert(expected.end(), 16, 0x22);
    expected.insert(expected.end(), 10, 0x00);
    EXPECT_EQ(Captured(0), expected);
}

TEST_F(AudioQueueTest, BadBuffersAreRefusedAndStopDropsWhatIsQueued)
{
    ASSERT_EQ(AudioQueueNewOutput(StereoSixteenBits(), &Owner::Callback, &m_owner, &m_pQueue), AUDIO_QUEUE_OK);
    AudioQueueBuffer* pBuffer = Buffer(16, 0x33, 0);
    EXPECT_EQ(AudioQueueEnqueueBuffer(m_pQueue, pBuffer), AUDIO_QUEUE_INVALID_BUFFER) << "empty";
    pBuffer->m_AudioDataByteSize = 17;
    EXPECT_EQ(AudioQueueEnqueueBuffer(m_pQueue, pBuffer), AUDIO_QUEUE_INVALID_BUFFER) << "past its capacity";
    AudioQueueBuffer foreign;
    foreign.m_AudioDataBytesCapacity = 4;
    foreign.m_AudioDataByteSize = 4;
    EXPECT_EQ(AudioQueueEnqueueBuffer(m_pQueue, &foreign), AUDIO_QUEUE_INVALID_BUFFER);

    pBuffer->m_AudioDataByteSize = 16;
    m_owner.m_requeue = true;
    ASSERT_EQ(AudioQueueEnqueueBuffer(m_pQueue, pBuffer), AUDIO_QUEUE_OK);
    AudioQueueStart(m_pQueue);
    EXPECT_EQ(m_sink.Play(40), 40u);
    EXPECT_EQ(m_owner.m_played.size(), 2u);
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 1u);
    EXPECT_EQ(AudioQueueStop(m_pQueue, true), AUDIO_QUEUE_OK);
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 0u);
    EXPECT_FALSE(m_sink.IsPlaying());
    EXPECT_EQ(m_owner.m_played.size(), 2u);
}

} // namespace
