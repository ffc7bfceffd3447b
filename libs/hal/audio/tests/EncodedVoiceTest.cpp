// Encoded voices against a scripted decoder: each decoder's worker thread
// records the packets a voice submits and answers with the messages the test
// scripts, in the decoder's message format, built here byte by byte.

#include "libs/hal/audio/decoders/vorbis/VorbisDecoder.h"
#include "libs/hal/audio/tests/RendererFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioRenderer;
using zun::AudioRenderer_OSX;
using zun::EncodedPacketList;
using zun::Packet;
using zun::TaskRunnerManager;
using zun::VoiceInstance;
using zun::VorbisDecoder;
using zun::VorbisWorker;
using namespace zun::audio_test;
using Bytes = std::vector<uint8_t>;
using Messages = std::vector<vmk::shared_ptr<Packet>>;

void PutBigEndian(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

vmk::shared_ptr<Packet> MakeMessage(const Bytes& bytes)
{
    return vmk::make_shared<Packet>(bytes.data(), bytes.size());
}

// A decoded block: tag 20, consumed, frames, channels, rate, two zero bytes,
// then the frames' samples, channels interleaved.
Bytes BlockBytes(uint32_t consumed, uint32_t frames, uint8_t channels, uint32_t rate,
                 const std::vector<float>& channelValues)
{
    Bytes bytes{20};
    PutBigEndian(bytes, consumed);
    PutBigEndian(bytes, frames);
    bytes.push_back(channels);
    PutBigEndian(bytes, rate);
    bytes.push_back(0);
    bytes.push_back(0);
    for (uint32_t k = 0; k < frames; ++k) {
        for (uint32_t c = 0; c < channels; ++c) {
            const float value = channelValues[c % channelValues.size()];
            uint8_t raw[4];
            memcpy(raw, &value, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
    }
    return bytes;
}

vmk::shared_ptr<Packet> Block(uint32_t consumed, uint32_t frames, uint8_t channels, uint32_t rate,
                              const std::vector<float>& channelValues)
{
    return MakeMessage(BlockBytes(consumed, frames, channels, rate, channelValues));
}

vmk::shared_ptr<Packet> Progress(uint32_t consumed)
{
    Bytes bytes{2};
    PutBigEndian(bytes, consumed);
    return MakeMessage(bytes);
}

struct Received {
    uint8_t m_command;
    Bytes m_bytes;
};

using Script = std::function<Messages(const Received& packet, size_t index)>;

// What the workers were sent and how they answer; shared by every scripted
// worker of the process.
class ScriptedDecoding {
public:
    static ScriptedDecoding& Instance()
    {
        static ScriptedDecoding s_decoding;
        return s_decoding;
    }
    void Reset(Script script)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
        m_received.clear();
    }
    Messages Take(Received packet)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Messages answer = m_script ? m_script(packet, m_received.size()) : Messages{};
        m_received.push_back(std::move(packet));
        return answer;
    }
    void NoteAnswered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_answered;
        m_changed.notify_all();
    }
    bool WaitForAnswered(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_answered >= count; });
    }
    std::vector<Received> GetReceived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    void ResetAnswered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Script m_script;
    std::vector<Received> m_received;
    size_t m_answered = 0;
};

class ScriptedWorker : public VorbisWorker {
public:
    void ProcessTask(const vmk::shared_ptr<Packet>& packet) override
    {
        Received received{packet->GetData()[0], Bytes(packet->GetData() + 1, packet->GetData() + packet->GetSize())};
        for (vmk::shared_ptr<Packet>& message : ScriptedDecoding::Instance().Take(std::move(received))) {
            PostToManager(std::move(message));
        }
        ScriptedDecoding::Instance().NoteAnswered();
    }
};

vmk::shared_ptr<VorbisWorker> MakeScriptedWorker()
{
    return vmk::static_pointer_cast<VorbisWorker>(vmk::make_shared<ScriptedWorker>());
}

// Every packet answered with one stereo block of `frames` frames at 22050 Hz
// that accounts for all its bytes.
Script OneBlockPerPacket(uint32_t frames, float value = 0.25f)
{
    return [frames, value](const Received& packet, size_t) {
        return Messages{Block(uint32_t(packet.m_bytes.size()), frames, 2, 22050, {value})};
    };
}

class EncodedVoiceTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        TaskRunnerManager::Instance().RegisterTaskRunner("VorbisWorker", "tests", {});
        VorbisDecoder::SetWorkerFactory(&MakeScriptedWorker);
        ScriptedDecoding::Instance().Reset({});
        ScriptedDecoding::Instance().ResetAnswered();
    }
    void TearDown() override
    {
        RendererFixture::TearDown();
        VorbisDecoder::SetWorkerFactory(nullptr);
        TaskRunnerManager::Instance().DispatchPostedMessages();
    }

    void Restart()
    {
        ASSERT_TRUE(Start());
        m_submitted = 0;
        ScriptedDecoding::Instance().ResetAnswered();
    }

    VoiceInstance& PlayEncoded(uint32_t slot, const std::vector<Bytes>& pieces, int32_t loopCount = 0)
    {
        auto packets = vmk::make_shared<EncodedPacketList>();
        for (const Bytes& piece : pieces) {
            auto packet = vmk::make_shared<AudioBuffer>(uint32_t(piece.size()), zun::AudioFormats::ENCODED);
            packet->WriteBytes(piece.data(), 0, uint32_t(piece.size()));
            packets->push_back(packet);
        }
        VoiceInstance& voice = Mixer().GetVoice(slot);
        voice.SetEncodedPackets(packets);
        voice.SetLoopCount(loopCount);
        voice.SetOutputLink(Mixer().GetMasterBuss(), Mixer().GetMasterBuss());
        voice.SetState(VoiceInstance::PREPARED);
        voice.Play();
        return voice;
    }

    // One mixer step; a packet it submitted is answered before this returns,
    // so the next step sees the answer.
    void StepEncoded(const VoiceInstance& voice)
    {
        const int32_t before = voice.GetNextPacketIndex();
        Step();
        PlayBlocks(1);
        if (voice.GetNextPacketIndex() > before) {
            ++m_submitted;
        }
        ASSERT_TRUE(ScriptedDecoding::Instance().WaitForAnswered(m_submitted));
    }

    std::vector<uint8_t> Commands()
    {
        std::vector<uint8_t> commands;
        for (const Received& packet : ScriptedDecoding::Instance().GetReceived()) {
            commands.push_back(packet.m_command);
        }
        return commands;
    }

    size_t m_submitted = 0;
};

TEST_F(EncodedVoiceTest, DecodedBlocksArePannedResampledAndMixed)
{
    Restart();
    const Bytes first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Bytes second = {11, 12, 13, 14, 15, 16};
    ScriptedDecoding::Instance().Reset([](const Received& packet, size_t index) {
        if (index == 0) {
            // Progress reported in two parts.
            return Messages{Progress(4), Block(uint32_t(packet.m_bytes.size()) - 4, 100, 2, 22050, {0.25f, 0.1f})};
        }
        // Twice the mixer's rate: half as many frames.
        return Messages{Block(uint32_t(packet.m_bytes.size()), 100, 1, 44100, {-0.5f})};
    });
    VoiceInstance& voice = PlayEncoded(0, {first, second});
    StepEncoded(voice);
    ASSERT_EQ(voice.GetDecoder(), &Renderer().GetDecoder(0));
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 1);
    StepEncoded(voice);
    StepEncoded(voice);
    EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING);
    StepEncoded(voice);
    EXPECT_EQ(voice.GetState(), VoiceInstance::FINISHED);

    const std::vector<Received> received = ScriptedDecoding::Instance().GetReceived();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].m_command, VorbisWorker::COMMAND_STREAM_START);
    EXPECT_EQ(received[0].m_bytes, first);
    EXPECT_EQ(received[1].m_command, VorbisWorker::COMMAND_CONTINUATION);
    EXPECT_EQ(received[1].m_bytes, second);

    // What the device played: two blocks that are not silence.
    PlayBlocks(4);
    const vmk::vector<uint8_t>& captured = m_sink.GetCaptured();
    std::vector<int16_t> output(captured.size() / 2);
    memcpy(output.data(), captured.data(), output.size() * 2);
    std::vector<std::vector<int16_t>> blocks;
    for (size_t first = 0; first + 2048 <= output.size(); first += 2048) {
        std::vector<int16_t> block(output.begin() + long(first), output.begin() + long(first) + 2048);
        if (std::any_of(block.begin(), block.end(), [](int16_t sample) { return sample != 0; })) {
            blocks.push_back(std::move(block));
        }
    }
    ASSERT_EQ(blocks.size(), 2u);
    for (uint32_t k = 0; k < 1024; ++k) {
        ASSERT_NEAR(blocks[0][2 * k], k < 100 ? ExpectedSigned16(0.25f * 0.70710678f) : 0, 1) << k;
        ASSERT_NEAR(blocks[0][2 * k + 1], k < 100 ? ExpectedSigned16(0.1f * 0.70710678f) : 0, 1) << k;
        ASSERT_NEAR(blocks[1][2 * k], k < 50 ? ExpectedSigned16(-0.5f * 0.70710678f) : 0, 1) << k;
        ASSERT_NEAR(blocks[1][2 * k + 1], k < 50 ? ExpectedSigned16(-0.5f * 0.70710678f) : 0, 1) << k;
    }
}

TEST_F(EncodedVoiceTest, WithEveryDecoderClaimedTheVoiceWaits)
{
    Restart();
    ScriptedDecoding::Instance().Reset(OneBlockPerPacket(10));
    std::vector<VorbisDecoder*> claimed;
    for (uint32_t i = 0; i < AudioRenderer::DECODER_COUNT; ++i) {
        claimed.push_back(AudioRenderer::AcquireDecoderLocked(m_holder));
    }
    VoiceInstance& voice = PlayEncoded(0, {{1, 2, 3}});
    for (int i = 0; i < 3; ++i) {
        StepEncoded(voice);
    }
    EXPECT_EQ(voice.GetDecoder(), nullptr);
    EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING);
    EXPECT_EQ(voice.GetNextPacketIndex(), 0);
    EXPECT_TRUE(Commands().empty());

    AudioRenderer::ReleaseDecoderLocked(m_holder, claimed[3]);
    StepEncoded(voice);
    EXPECT_EQ(voice.GetDecoder(), claimed[3]);
    EXPECT_EQ(Commands(), std::vector<uint8_t>{VorbisWorker::COMMAND_STREAM_START});
}

TEST_F(EncodedVoiceTest, LoopCountsReplayThePackets)
{
    struct Case {
        int32_t m_loopCount;
        std::vector<uint8_t> m_commands; // empty: still playing after every step
    };
    // Each loop sends the stream again from its header pages: a stream start.
    for (const Case& c : {Case{0, {0, 10}}, Case{2, {0, 10, 0, 10, 0, 10}}, Case{-1, {}}}) {
        Restart();
        ScriptedDecoding::Instance().Reset(OneBlockPerPacket(8));
        VoiceInstance& voice = PlayEncoded(0, {{1, 2, 3, 4}, {5, 6, 7, 8}}, c.m_loopCount);
        for (int step = 0; step < 60 && voice.GetState() == VoiceInstance::PLAYING; ++step) {
            StepEncoded(voice);
        }
        if (c.m_commands.empty()) {
            EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING);
            EXPECT_GE(Commands().size(), 20u);
        } else {
            EXPECT_EQ(voice.GetState(), VoiceInstance::FINISHED) << c.m_loopCount;
            EXPECT_EQ(Commands(), c.m_commands) << c.m_loopCount;
        }
        AudioRenderer::Destroy(m_holder);
    }
}

TEST_F(EncodedVoiceTest, MoreThanFortyNineWaitingBlocksHoldBackTheNextPacket)
{
    Restart();
    ScriptedDecoding::Instance().Reset([](const Received& packet, size_t index) {
        Messages blocks;
        const uint32_t count = index == 0 ? 55 : 1;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t consumed = i + 1 == count ? uint32_t(packet.m_bytes.size()) : 0;
            blocks.push_back(Block(consumed, 4, 2, 22050, {0.1f}));
        }
        return blocks;
    });
    VoiceInstance& voice = PlayEncoded(0, {{1, 2}, {3, 4}});
    StepEncoded(voice);
    StepEncoded(voice);
    EXPECT_EQ(voice.GetQueuedBlockCount(), 54u);
    for (uint32_t queued = 53; queued >= 50; --queued) {
        StepEncoded(voice);
        EXPECT_EQ(voice.GetQueuedBlockCount(), queued);
        EXPECT_EQ(Commands().size(), 1u) << queued;
    }
    StepEncoded(voice);
    EXPECT_EQ(voice.GetQueuedBlockCount(), 49u);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0, 10}));
}

// Decoder output comes from content: a message that does not fit ends the
// voice with one warning, and nothing after it is taken.
TEST_F(EncodedVoiceTest, ABadMessageEndsTheVoice)
{
    WarningCollector warnings;
    struct Case {
        const char* m_name;
        Bytes m_message;
        const char* m_reason;
    };
    Bytes shortBlock = BlockBytes(3, 10, 2, 22050, {0.5f});
    shortBlock.resize(shortBlock.size() - 1);
    Bytes headerOnly = BlockBytes(3, 1, 2, 22050, {0.5f});
    headerOnly.resize(15);
    const Case cases[] = {
        {"ShortBlock", shortBlock, "shorter than its fields"},
        {"HeaderOnly", headerOnly, "shorter than its fields"},
        {"ShortProgress", {2, 0, 0, 3}, "shorter than its fields"},
        {"ThreeChannels", BlockBytes(3, 10, 3, 22050, {0.5f}), "channel count"},
        {"NoChannels", BlockBytes(3, 10, 0, 22050, {0.5f}), "channel count"},
        {"NoFrames", BlockBytes(3, 0, 2, 22050, {0.5f}), "without frames"},
        {"TooManyFrames", BlockBytes(3, 70000, 1, 22050, {0.5f}), "too many frames"},
        {"RateTooLow", BlockBytes(3, 10, 2, 1000, {0.5f}), "sample rate"},
        {"RateTooHigh", BlockBytes(3, 10, 2, 400000, {0.5f}), "sample rate"},
    };
    for (const Case& c : cases) {
        Restart();
        WarningCollector::Take();
        const Bytes message = c.m_message;
        ScriptedDecoding::Instance().Reset([message](const Received& packet, size_t) {
            return Messages{MakeMessage(message), Block(uint32_t(packet.m_bytes.size()), 10, 2, 22050, {0.5f})};
        });
        VoiceInstance& voice = PlayEncoded(0, {{1, 2, 3}, {4, 5}});
        StepEncoded(voice);
        StepEncoded(voice);
        EXPECT_EQ(voice.GetState(), VoiceInstance::FINISHED) << c.m_name;
        EXPECT_EQ(voice.GetQueuedBlockCount(), 0u) << c.m_name;
        StepEncoded(voice);
        const std::vector<std::string> messages = WarningCollector::Take();
        ASSERT_EQ(messages.size(), 1u) << c.m_name;
        EXPECT_NE(messages[0].find(c.m_reason), std::string::npos) << c.m_name << ": " << messages[0];
        EXPECT_EQ(Commands().size(), 1u) << c.m_name;
        AudioRenderer::Destroy(m_holder);
    }
}

TEST_F(EncodedVoiceTest, MessagesOfOtherTagsAreIgnored)
{
    WarningCollector warnings;
    Restart();
    ScriptedDecoding::Instance().Reset([](const Received& packet, size_t) {
        return Messages{MakeMessage({7, 1, 2}), Block(uint32_t(packet.m_bytes.size()), 10, 2, 22050, {0.5f})};
    });
    VoiceInstance& voice = PlayEncoded(0, {{1, 2, 3}});
    StepEncoded(voice);
    StepEncoded(voice);
    EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING);
    EXPECT_EQ(voice.GetDecoderProgress(), 3);
    EXPECT_TRUE(WarningCollector::Take().empty());
}

} // namespace
