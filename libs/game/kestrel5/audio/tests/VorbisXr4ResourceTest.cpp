// Sound resources loaded through a scripted provider: streamed ones one
// chunk an update, decoded ones on a renderer's decoders (the real worker
// decoding a real stream, or an idle worker whose messages the test hands
// in), and the files and decoders that leave a resource failed.

#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"

#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/tests/AudioTestSupport.h"
#include "libs/hal/audio/tests/RendererFixture.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "tests/support/content/OggFixtures.h"
#include "tests/support/content/SoundContentWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zun {
namespace {

using audio_test::WarningCollector;
using game::testing_config::ScriptedResourceProvider;
using testcontent::Bytes;
using testcontent::DecodeWholeOgg;
using testcontent::ReadOggFixture;
using testcontent::WriteZunaFile;

constexpr int32_t SOUND_ID = 40;

void PutWord(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(value >> shift));
    }
}

// A decoder message as the worker sends it.
vmk::shared_ptr<Packet> Block(uint32_t consumed, uint32_t frames, uint8_t channels, float value)
{
    Bytes bytes{20};
    PutWord(bytes, consumed);
    PutWord(bytes, frames);
    bytes.push_back(channels);
    PutWord(bytes, 22050);
    bytes.push_back(0);
    bytes.push_back(0);
    for (uint32_t k = 0; k < frames * channels; ++k) {
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return vmk::make_shared<Packet>(bytes.data(), bytes.size());
}

vmk::shared_ptr<Packet> Message(Bytes bytes)
{
    return vmk::make_shared<Packet>(bytes.data(), bytes.size());
}

// A worker that decodes nothing: the test plays its part.
class IdleWorker : public VorbisWorker {
public:
    void ProcessTask(const vmk::shared_ptr<Packet>&) override {}
    void OnUpdate(uint64_t, float) override {}
};

vmk::shared_ptr<VorbisWorker> MakeIdleWorker()
{
    return vmk::static_pointer_cast<VorbisWorker>(vmk::make_shared<IdleWorker>());
}

class VorbisXr4ResourceTest : public audio_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        TaskRunnerManager::Instance().RegisterTaskRunner("VorbisWorker", "tests", {});
        m_provider.SetIndex({});
        m_archive.m_archiveId = 41;
    }
    void TearDown() override
    {
        m_resource.reset();
        RendererFixture::TearDown();
        VorbisDecoder::SetWorkerFactory(nullptr);
        TaskRunnerManager::Instance().DispatchPostedMessages();
    }

    void StartRenderer(bool idleWorkers)
    {
        VorbisDecoder::SetWorkerFactory(idleWorkers ? &MakeIdleWorker : nullptr);
        ASSERT_TRUE(Start());
    }
    VorbisXr4Resource& Make(bool streamed)
    {
        m_resource = std::make_unique<VorbisXr4Resource>(streamed, &m_holder, &m_archive);
        m_resource->Init(&m_provider, SOUND_ID);
        return *m_resource;
    }
    // Delivers the decoders' messages as the mixer step does.
    void Deliver()
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        TaskRunnerManager::Instance().DispatchPostedMessages();
    }
    void Hand(VorbisXr4Resource& resource, const vmk::shared_ptr<Packet>& message)
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        resource.OnDecoderMessage(message);
    }
    static std::vector<float> Channel(const AudioBuffer& buffer, uint32_t channel)
    {
        std::vector<float> out(uint32_t(buffer.GetNumberSamplesCanBeRead(channel)));
        for (uint32_t i = 0; i < out.size(); ++i) {
            out[i] = buffer.GetSample(channel, i, false);
        }
        return out;
    }

    ScriptedResourceProvider m_provider;
    Xr4Archive m_archive;
    std::unique_ptr<VorbisXr4Resource> m_resource;
};

TEST_F(VorbisXr4ResourceTest, StreamedSoundsTakeOneChunkAnUpdate)
{
    StartRenderer(true);
    const Bytes data = ReadOggFixture("sweep");
    struct Case {
        std::vector<int32_t> m_chunkIds;
        int32_t m_readyAfter;
    };
    for (const Case& c : {Case{{SOUND_ID}, 1}, Case{{SOUND_ID, 101, 102, 103}, 3}}) {
        SCOPED_TRACE(c.m_chunkIds.size());
        // The stream cut into as many pieces as chunks, the first after
        // the header and table.
        const size_t n = c.m_chunkIds.size();
        std::vector<Bytes> pieces(n);
        for (size_t i = 0; i < n; ++i) {
            pieces[i].assign(data.begin() + long(data.size() * i / n), data.begin() + long(data.size() * (i + 1) / n));
        }
        m_provider.requests.clear();
        m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(30000, 22050, 1, c.m_chunkIds, pieces[0]),
                           {DataStatus::NOTLOADED, DataStatus::READY});
        for (size_t i = 1; i < n; ++i) {
            m_provider.SetFile(c.m_chunkIds[i], 0, pieces[i]);
        }
        VorbisXr4Resource& resource = Make(true);
        EXPECT_EQ(resource.GetKey(), SOUND_ID * 2 + 1);
        resource.Update(); // not there yet
        EXPECT_EQ(resource.GetState(), VorbisXr4Resource::LOADING);
        for (int32_t update = 1; update <= int32_t(n); ++update) {
            resource.Update();
            EXPECT_EQ(resource.IsReady(), update >= c.m_readyAfter) << update;
            EXPECT_EQ(resource.GetPackets()->empty(), update < c.m_readyAfter) << update;
        }
        EXPECT_EQ(resource.GetState(), VorbisXr4Resource::READY);
        EXPECT_TRUE(resource.IsAllRequested());
        EXPECT_EQ(resource.GetDataFormat(), &AudioFormats::ENCODED);
        Bytes joined;
        for (const auto& packet : *resource.GetPackets()) {
            joined.insert(joined.end(), packet->GetBytes(0), packet->GetBytes(0) + packet->GetNumberBytesWritten());
        }
        EXPECT_EQ(joined, data);
        // Chunk files are asked for in table order, from the streamed
        // sounds' archive, and nothing after the last.
        resource.Update();
        ASSERT_EQ(m_provider.requests.size(), n + 1);
        for (size_t i = 1; i <= n; ++i) {
            EXPECT_EQ(m_provider.requests[i].group, c.m_chunkIds[i - 1]);
            EXPECT_EQ(m_provider.requests[i].file, 0);
            EXPECT_EQ(m_provider.requests[i].archive, 41);
        }
    }
}

TEST_F(VorbisXr4ResourceTest, MemorySizeOfAStreamedSoundCountsItsAverageChunk)
{
    StartRenderer(true);
    VorbisXr4Resource unused(true, &m_holder, &m_archive);
    EXPECT_EQ(unused.GetMemorySize(), 0u);
    std::vector<int32_t> ids = {SOUND_ID, 101, 102, 103, 104, 105, 106, 107};
    m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(1, 22050, 1, ids, Bytes(1000, 7)));
    m_provider.SetFile(101, 0, Bytes(1001, 8));
    m_provider.SetFile(102, 0, {}, {DataStatus::NOTLOADED});
    VorbisXr4Resource& resource = Make(true);
    resource.Update();
    resource.Update();
    resource.Update();
    EXPECT_EQ(resource.GetChunksLoaded(), 2);
    EXPECT_EQ(resource.GetMemorySize(), 8000u);
}

TEST_F(VorbisXr4ResourceTest, AMissingFileFailsForGood)
{
    StartRenderer(true);
    for (bool streamed : {true, false}) {
        m_provider.requests.clear();
        VorbisXr4Resource& resource = Make(streamed);
        resource.Update();
        EXPECT_TRUE(resource.IsFailed());
        resource.Update();
        EXPECT_EQ(m_provider.requests.size(), 1u);
        EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 0);
    }
}

TEST_F(VorbisXr4ResourceTest, MalformedFilesFailWithAWarningAndReturnTheDecoder)
{
    StartRenderer(true);
    WarningCollector warnings;
    const Bytes ogg = ReadOggFixture("short");
    Bytes badMagic = WriteZunaFile(1000, 22050, 1, {SOUND_ID}, ogg);
    badMagic[0] = 'X';
    Bytes tablePastEnd = WriteZunaFile(1000, 22050, 1, {SOUND_ID}, {});
    tablePastEnd[23] = 2;
    struct Case {
        const char* m_name;
        Bytes m_file;
        bool m_streamedToo;
    };
    const Case cases[] = {
        {"bad magic", badMagic, true},
        {"short header", Bytes(badMagic.begin(), badMagic.begin() + 20), true},
        {"no chunks", WriteZunaFile(1000, 22050, 1, {}, ogg), true},
        {"table past the end", tablePastEnd, true},
        {"no channels", WriteZunaFile(1000, 22050, 0, {SOUND_ID}, ogg), false},
        {"three channels", WriteZunaFile(1000, 22050, 3, {SOUND_ID}, ogg), false},
        {"no samples", WriteZunaFile(0, 22050, 1, {SOUND_ID}, ogg), false},
        {"too many samples", WriteZunaFile(VorbisXr4Resource::MAX_SAMPLE_COUNT + 1, 22050, 1, {SOUND_ID}, ogg),
         false},
        {"rate 0", WriteZunaFile(1000, 0, 1, {SOUND_ID}, ogg), false},
        {"no data", WriteZunaFile(1000, 22050, 1, {SOUND_ID}, {}), false},
    };
    for (const Case& c : cases) {
        for (bool streamed : {false, true}) {
            if (streamed && !c.m_streamedToo) {
                continue;
            }
            SCOPED_TRACE(std::string(c.m_name) + (streamed ? " streamed" : " decoded"));
            m_provider.SetFile(SOUND_ID, 0, c.m_file);
            VorbisXr4Resource& resource = Make(streamed);
            resource.Update();
            EXPECT_EQ(resource.GetState(), VorbisXr4Resource::MISSING);
            EXPECT_TRUE(resource.IsFailed());
            EXPECT_FALSE(resource.HoldsDecoder());
            EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 0);
            EXPECT_EQ(WarningCollector::Take().size(), 1u);
            EXPECT_TRUE(resource.GetPackets()->empty());
        }
    }
}

TEST_F(VorbisXr4ResourceTest, DecodedSoundEqualsTheWholeFileDecode)
{
    StartRenderer(false);
    const Bytes ogg = ReadOggFixture("burst");
    std::vector<float> reference;
    ASSERT_TRUE(DecodeWholeOgg(ogg, reference));
    ASSERT_GT(reference.size(), size_t(VorbisXr4Resource::READY_FRAMES));
    m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(uint32_t(reference.size()), 22050, 1, {SOUND_ID}, ogg));
    VorbisXr4Resource& resource = Make(false);
    EXPECT_EQ(resource.GetKey(), SOUND_ID * 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (resource.HoldsDecoder() || resource.GetState() != VorbisXr4Resource::READY) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "state " << resource.GetState();
        ASSERT_FALSE(resource.IsFailed());
        resource.Update();
        Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 0);
    EXPECT_EQ(resource.GetDataFormat(), &AudioFormats::FLOAT_32);
    ASSERT_EQ(resource.GetPackets()->size(), 1u);
    const AudioBuffer& buffer = *(*resource.GetPackets())[0];
    EXPECT_EQ(Channel(buffer, 0), reference);
    EXPECT_EQ(resource.GetMemorySize(), reference.size() * 4);
}

TEST_F(VorbisXr4ResourceTest, DecodedSoundIsReadyPastItsFirstFramesAndShortDecodesEndInSilence)
{
    StartRenderer(true);
    const Bytes data(500, 0x11);
    const Bytes file = WriteZunaFile(20000, 22050, 2, {SOUND_ID}, data);
    m_provider.SetFile(SOUND_ID, 0, file);
    VorbisXr4Resource& resource = Make(false);
    resource.Update();
    ASSERT_EQ(resource.GetState(), VorbisXr4Resource::DECODING);
    EXPECT_TRUE(resource.HoldsDecoder());
    EXPECT_EQ(resource.GetConsumed(), 32u);
    struct Step {
        vmk::shared_ptr<Packet> m_message;
        bool m_ready;
    };
    const Step steps[] = {
        {Block(100, 7000, 2, 0.5f), false},
        {Block(100, 7336, 2, 0.25f), false}, // 14336: not more than enough
        {Block(0, 1, 2, 0.125f), true},
        {Message({7}), true}, // a tag no one acts on
        {Message({2, 0, 0, 0, 100}), true},
    };
    for (const Step& step : steps) {
        Hand(resource, step.m_message);
        resource.Update();
        EXPECT_EQ(resource.IsReady(), step.m_ready);
        EXPECT_TRUE(resource.HoldsDecoder());
    }
    // The decoder accounts for the last bytes without the frames: the rest
    // is silence.
    Hand(resource, Message({2, 0, 0, 0, 200}));
    resource.Update();
    EXPECT_FALSE(resource.HoldsDecoder());
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 0);
    EXPECT_EQ(resource.GetState(), VorbisXr4Resource::READY);
    const AudioBuffer& buffer = *(*resource.GetPackets())[0];
    for (uint32_t channel : {0u, 1u}) {
        const std::vector<float> samples = Channel(buffer, channel);
        ASSERT_EQ(samples.size(), 20000u);
        EXPECT_EQ(samples[6999], 0.5f);
        EXPECT_EQ(samples[7000], 0.25f);
        EXPECT_EQ(samples[14336], 0.125f);
        EXPECT_EQ(samples[14337], 0.0f);
        EXPECT_EQ(samples[19999], 0.0f);
    }
    // Frames past the length are dropped.
    VorbisXr4Resource& small = Make(false);
    m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(10, 22050, 1, {SOUND_ID}, data));
    small.Update();
    Hand(small, Block(600, 25, 1, 0.5f));
    small.Update();
    EXPECT_EQ((*small.GetPackets())[0]->GetNumberSamplesCanBeRead(0), 10);
    EXPECT_FALSE(small.HoldsDecoder());
}

TEST_F(VorbisXr4ResourceTest, DecoderFailuresEndTheWait)
{
    StartRenderer(true);
    WarningCollector warnings;
    m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(20000, 22050, 1, {SOUND_ID}, Bytes(100, 1)));
    struct Case {
        const char* m_name;
        vmk::shared_ptr<Packet> m_message; // null: none (a stalled decoder)
    };
    const Case cases[] = {
        {"channels unlike the header", Block(10, 5, 2, 0.5f)},
        {"stream failed", Message({3})},
        {"a block cut short", Message({20, 0, 0, 0, 1, 0, 0, 0, 9, 1, 0, 0, 86, 34, 0, 0})},
        {"stalled", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        VorbisXr4Resource& resource = Make(false);
        resource.SetStallUpdates(5);
        resource.Update();
        ASSERT_TRUE(resource.HoldsDecoder());
        if (c.m_message) {
            Hand(resource, c.m_message);
            resource.Update();
        } else {
            for (int i = 0; i < 4; ++i) {
                resource.Update();
                ASSERT_FALSE(resource.IsFailed()) << i;
            }
            resource.Update();
        }
        EXPECT_TRUE(resource.IsFailed());
        EXPECT_FALSE(resource.HoldsDecoder());
        EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 0);
        EXPECT_EQ(WarningCollector::Take().size(), 1u);
        // Later messages change nothing.
        Hand(resource, Block(10, 5, 1, 0.5f));
        resource.Update();
        EXPECT_TRUE(resource.IsFailed());
    }
}

TEST_F(VorbisXr4ResourceTest, DecodedSoundWaitsForAFreeDecoder)
{
    StartRenderer(true);
    m_provider.SetFile(SOUND_ID, 0, WriteZunaFile(20000, 22050, 1, {SOUND_ID}, Bytes(100, 1)));
    std::vector<VorbisDecoder*> claimed;
    for (uint32_t i = 0; i < AudioRenderer::DECODER_COUNT; ++i) {
        claimed.push_back(AudioRenderer::AcquireDecoderLocked(m_holder));
    }
    VorbisXr4Resource& resource = Make(false);
    resource.Update();
    resource.Update();
    EXPECT_EQ(resource.GetState(), VorbisXr4Resource::LOADING);
    EXPECT_FALSE(resource.HoldsDecoder());
    AudioRenderer::ReleaseDecoderLocked(m_holder, claimed.back());
    claimed.pop_back();
    resource.Update();
    EXPECT_EQ(resource.GetState(), VorbisXr4Resource::DECODING);
    // Let go while decoding: the decoder goes back.
    m_resource.reset();
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), int32_t(AudioRenderer::DECODER_COUNT - 1));
    for (VorbisDecoder* pDecoder : claimed) {
        AudioRenderer::ReleaseDecoderLocked(m_holder, pDecoder);
    }
}

} // namespace
} // namespace zun
