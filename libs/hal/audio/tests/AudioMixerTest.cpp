#include "libs/hal/audio/tests/RendererFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioBuss;
using zun::AudioMixer;
using zun::AudioRenderer;
using zun::AudioRenderer_OSX;
using zun::VoiceInstance;
using zun::VorbisDecoder;
using namespace zun::audio_test;

using AudioRendererTest = RendererFixture;

TEST_F(AudioRendererTest, WithoutCallbacksOnlyTheMasterBusExists)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Renderer().GetState(), AudioRenderer::RUNNING);
    EXPECT_TRUE(Renderer().IsStarted());
    EXPECT_EQ(Mixer().GetBussCount(), 1u);
    EXPECT_EQ(Mixer().GetWorker(), nullptr) << "no thread where MixerWorker is not registered";
    EXPECT_EQ(AudioRenderer::GetBussGain(m_holder, zun::MASTER), 1.0f);
    for (int32_t kind = 1; kind < zun::BUSS_KIND_COUNT; ++kind) {
        EXPECT_EQ(AudioRenderer::GetBussGain(m_holder, kind), 0.0f) << kind;
    }
    vmk::shared_ptr<AudioRenderer> empty;
    EXPECT_EQ(AudioRenderer::GetBussGain(empty, zun::MASTER), 0.0f);
    AudioRenderer::Destroy(empty);
    EXPECT_EQ(AudioRenderer::AcquireDecoderLocked(empty), nullptr);
}

TEST_F(AudioRendererTest, CallbacksBuildTheDefaultTreeAndSetVolumesEachStep)
{
    float levels[5] = {0.5f, 0.9f, 0.7f, 0.8f, 0.6f};
    AudioRenderer::BussCallbacks callbacks;
    callbacks.m_sfx = [&levels] { return levels[0]; };
    callbacks.m_music = [&levels] { return levels[1]; };
    callbacks.m_musicLogin = [&levels] { return levels[2]; };
    callbacks.m_ambient = [&levels] { return levels[3]; };
    callbacks.m_voiceover = [&levels] { return levels[4]; };
    ASSERT_TRUE(Start(&callbacks));
    EXPECT_EQ(Mixer().GetBussCount(), 16u);

    struct Expected {
        int32_t m_kind;
        int32_t m_parent;
        float m_baseGain;
    };
    for (const Expected& e : {Expected{zun::SFX, zun::MASTER, 0.2f}, Expected{zun::MUSIC, zun::MASTER, 1.0f},
                              Expected{zun::MUSIC_LOGIN, zun::MASTER, 1.0f}, Expected{zun::AMBIENT, zun::MASTER, 0.8f},
                              Expected{zun::VOICEOVER, zun::MASTER, 1.0f}, Expected{zun::SFX_SUB, zun::SFX, 1.0f},
                              Expected{zun::NPC_ANIMATION_SUB, zun::SFX, 1.0f},
                              Expected{zun::PLAYER_ANIMATION_SUB, zun::SFX, 1.0f},
                              Expected{zun::LOCATION_ANIMATION_SUB, zun::SFX, 1.0f},
                              Expected{zun::GENERAL_ANIMATION_SUB, zun::SFX, 1.0f},
                              Expected{zun::MUSIC_SUB, zun::MUSIC, 1.0f},
                              Expected{zun::LOCATIONS_SUB, zun::AMBIENT, 1.0f},
                              Expected{zun::LOCATION_GENERIC_SUB, zun::LOCATIONS_SUB, 1.0f},
                              Expected{zun::LOCATION_RANDOM_SUB, zun::LOCATIONS_SUB, 1.0f},
                              Expected{zun::DIALOG_SUB, zun::VOICEOVER, 1.0f}}) {
        const vmk::shared_ptr<AudioBuss> buss = Mixer().FindBuss(e.m_kind);
        ASSERT_NE(buss, nullptr) << e.m_kind;
        EXPECT_STREQ(buss->GetName(), zun::g_AudioBussNames[e.m_kind]);
        ASSERT_NE(buss->GetParent(), nullptr) << e.m_kind;
        EXPECT_EQ(buss->GetParent()->GetKind(), e.m_parent) << e.m_kind;
        EXPECT_EQ(buss->GetBaseGain(), e.m_baseGain) << e.m_kind;
        EXPECT_EQ(buss->GetBuffer(), nullptr);
    }

    // Volumes follow the callbacks once a step has run.
    EXPECT_EQ(AudioRenderer::GetBussGain(m_holder, zun::LOCATION_RANDOM_SUB), 1.0f);
    Step();
    EXPECT_FLOAT_EQ(AudioRenderer::GetBussGain(m_holder, zun::LOCATION_RANDOM_SUB), 0.8f);
    EXPECT_FLOAT_EQ(AudioRenderer::GetBussGain(m_holder, zun::DIALOG_SUB), 0.6f);
    levels[0] = 1.5f;
    levels[1] = NAN;
    Step();
    EXPECT_FLOAT_EQ(AudioRenderer::GetBussGain(m_holder, zun::NPC_ANIMATION_SUB), 1.0f);
    EXPECT_EQ(AudioRenderer::GetBussGain(m_holder, zun::MUSIC_SUB), 0.0f);

    // A kind that exists keeps its first bus and callback; a parent kind
    // that is missing makes a root.
    Mixer().AddBuss(zun::SFX, 22050, 2, zun::MUSIC, [] { return 0.1f; }, 0.5f);
    EXPECT_EQ(Mixer().GetBussCount(), 16u);
    Step();
    EXPECT_FLOAT_EQ(AudioRenderer::GetBussGain(m_holder, zun::SFX), 1.0f);
    EXPECT_EQ(Mixer().FindBuss(zun::SFX)->GetBaseGain(), 0.2f);
}

TEST_F(AudioRendererTest, BusWithoutItsParentKindIsARoot)
{
    ASSERT_TRUE(Start());
    Mixer().AddBuss(zun::SFX_SUB, 22050, 2, zun::SFX, [] { return 0.4f; }, 1.0f);
    Step();
    EXPECT_EQ(Mixer().FindBuss(zun::SFX_SUB)->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(AudioRenderer::GetBussGain(m_holder, zun::SFX_SUB), 0.4f);
}

TEST_F(AudioRendererTest, DecodersAreClaimedLowestIndexFirst)
{
    ASSERT_TRUE(Start());
    std::vector<VorbisDecoder*> claimed;
    for (uint32_t i = 0; i < AudioRenderer::DECODER_COUNT; ++i) {
        claimed.push_back(AudioRenderer::AcquireDecoderLocked(m_holder));
        EXPECT_EQ(claimed.back(), &Renderer().GetDecoder(i));
    }
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 6);
    EXPECT_EQ(AudioRenderer::AcquireDecoderLocked(m_holder), nullptr) << "a seventh claim";
    AudioRenderer::ReleaseDecoderLocked(m_holder, claimed[4]);
    AudioRenderer::ReleaseDecoderLocked(m_holder, claimed[2]);
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 4);
    EXPECT_EQ(AudioRenderer::AcquireDecoderLocked(m_holder), claimed[2]);
    EXPECT_EQ(AudioRenderer::AcquireDecoderLocked(m_holder), claimed[4]);
    AudioRenderer::ReleaseDecoderLocked(m_holder, nullptr);
    EXPECT_EQ(Renderer().GetNumberDecodersInUse(), 6);
    // This client registers no "VorbisWorker": the decoders have no thread.
    EXPECT_FALSE(claimed[0]->HasWorker());
}

TEST_F(AudioRendererTest, ReleasingAForeignDecoderOrAfterShutdownIsFatal)
{
    ASSERT_TRUE(Start());
    VorbisDecoder* pDecoder = AudioRenderer::AcquireDecoderLocked(m_holder);
    EXPECT_DEATH(Renderer().ReleaseDecoder(pDecoder + 6), "");
    Renderer().Shutdown();
    EXPECT_DEATH(Renderer().ReleaseDecoder(pDecoder), "READY_TO_SHUTDOWN");
}

TEST_F(AudioRendererTest, ANewRendererShutsTheHeldOneDown)
{
    ASSERT_TRUE(Start());
    vmk::shared_ptr<AudioRenderer> first = m_holder;
    ASSERT_TRUE(Start());
    EXPECT_NE(m_holder, first);
    EXPECT_EQ(first->GetState(), AudioRenderer::SHUTDOWN);
    EXPECT_EQ(first->GetMixer(), nullptr);
    EXPECT_TRUE(m_sink.IsAttached());
}

// Sixty playing voices of distinct gains, some of sound types 10 and 11.
TEST_F(AudioRendererTest, RankingLimitsWhatIsHeard)
{
    ASSERT_TRUE(Start());
    auto source = MakeFloatBuffer(64, 22050, {Ramp(64, 0.0f, 0.0f)});
    struct Case {
        const char* m_name;
        std::vector<uint32_t> m_exemptSlots; // sound type 10 or 11
    };
    for (const Case& c : {Case{"AllLimited", {}}, Case{"SomeExempt", {0, 2, 58, 59}}}) {
        Start();
        // Slot i has gain 0.9 - 0.01 i: slot order is loudness order.
        for (uint32_t i = 0; i < 60; ++i) {
            const bool exempt = std::count(c.m_exemptSlots.begin(), c.m_exemptSlots.end(), i) > 0;
            PlayPcm(i, source, 0.9f - 0.01f * float(i), 0.0f, -1, exempt ? 10 + int32_t(i % 2) : 12);
        }
        // The first step computes the gains; the ranking is due on the second.
        Step(0.5f);
        Step(0.5f);
        for (uint32_t i = 0; i < 60; ++i) {
            const VoiceInstance& voice = Mixer().GetVoice(i);
            const bool exempt = std::count(c.m_exemptSlots.begin(), c.m_exemptSlots.end(), i) > 0;
            const uint32_t number = i + 1;
            if (exempt) {
                EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING) << c.m_name << " " << i;
                EXPECT_FALSE(voice.IsMuted()) << c.m_name << " " << i;
            } else if (number >= 58) {
                EXPECT_EQ(voice.GetState(), VoiceInstance::HELD) << c.m_name << " " << i;
            } else {
                EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING) << c.m_name << " " << i;
                EXPECT_EQ(voice.IsMuted(), number >= 56) << c.m_name << " " << i;
            }
        }
        // A held voice is not advanced until Play resumes it.
        VoiceInstance& held = Mixer().GetVoice(57);
        ASSERT_EQ(held.GetState(), VoiceInstance::HELD);
        held.GetPcmSource()->SetPosition(10);
        Step(0.1f);
        EXPECT_EQ(held.GetPcmSource()->GetPosition(), 10);
        held.Play();
        EXPECT_EQ(held.GetState(), VoiceInstance::PLAYING);
        Step(0.1f);
        EXPECT_EQ(held.GetPcmSource()->GetPosition(), 64);
    }
}

TEST_F(AudioRendererTest, AQuietVoiceStaysMutedUntilTheNextRanking)
{
    ASSERT_TRUE(Start());
    auto source = MakeFloatBuffer(4096, 22050, {Ramp(4096, 0.5f, 0.0f)});
    VoiceInstance& voice = PlayPcm(0, source, 0.005f, -1.0f, -1);
    Step(0.25f);
    EXPECT_TRUE(voice.IsMuted());
    const int32_t consumed = voice.GetPcmSource()->GetPosition();
    EXPECT_GT(consumed, 0) << "a muted voice is still advanced";
    voice.SetGain(1.0f);
    Step(0.25f);
    Step(0.25f);
    EXPECT_TRUE(voice.IsMuted());
    // Everything rendered so far is silence.
    for (uint32_t ring = 0; ring < 3; ++ring) {
        const AudioBuffer* pRing = AudioRenderer_OSX::GetOutputRing(ring);
        for (uint32_t k = 0; k < 2048; ++k) {
            ASSERT_EQ(pRing->GetChannelData16(0)[k], 0) << ring;
        }
    }
    Step(0.25f);
    EXPECT_FALSE(voice.IsMuted());
}

TEST_F(AudioRendererTest, PcmVoicesPlayAsOftenAsTheirLoopCountSays)
{
    ASSERT_TRUE(Start());
    struct Case {
        int32_t m_loopCount;
        int m_finishedAfterStep; // 0: still playing after 30 steps
    };
    auto source = MakeFloatBuffer(100, 22050, {Ramp(100, 0.1f, 0.0f)});
    for (const Case& c : {Case{0, 2}, Case{2, 4}, Case{-1, 0}}) {
        Start();
        VoiceInstance& voice = PlayPcm(0, source, 1.0f, 0.0f, c.m_loopCount);
        int finishedAt = 0;
        int passes = 0;
        for (int step = 1; step <= 30 && finishedAt == 0; ++step) {
            Step();
            PlayBlocks(1);
            passes += voice.GetPcmSource()->GetPosition() == 100;
            if (voice.GetState() == VoiceInstance::FINISHED) {
                finishedAt = step;
                EXPECT_TRUE(voice.IsEnding());
            }
        }
        EXPECT_EQ(finishedAt, c.m_finishedAfterStep) << c.m_loopCount;
        EXPECT_EQ(passes, c.m_loopCount < 0 ? 30 : c.m_loopCount + 1) << c.m_loopCount;
    }
}

TEST_F(AudioRendererTest, VoicesMixWithTheirGainsBusAndPan)
{
    AudioRenderer::BussCallbacks callbacks;
    callbacks.m_sfx = [] { return 0.5f; };
    ASSERT_TRUE(Start(&callbacks));
    Step();
    auto source = MakeFloatBuffer(64, 22050, {Ramp(64, 0.8f, 0.0f), Ramp(64, 0.4f, 0.0f)});
    VoiceInstance& voice = PlayPcm(3, source, 0.5f, 0.5f, 0, 12, zun::SFX);
    voice.SetSecondGain(0.75f);
    Step();
    // The bus's base gain (0.2) counts for loudness, its volume for the mix.
    EXPECT_FLOAT_EQ(voice.GetEffectiveGain(), 0.5f * 0.75f * 0.2f);
    const float mixGain = 0.5f * 0.5f * 0.75f;
    const float theta = 0.5f * float(M_PI / 4) + float(M_PI / 4);
    const AudioBuffer* pRing = AudioRenderer_OSX::GetOutputRing(1);
    ASSERT_EQ(pRing->GetNumberSamplesCanBeRead(0), 1024);
    for (uint32_t k = 0; k < 64; ++k) {
        EXPECT_NEAR(pRing->GetChannelData16(0)[2 * k], ExpectedSigned16(0.8f * mixGain * std::cos(theta)), 1);
        EXPECT_NEAR(pRing->GetChannelData16(0)[2 * k + 1], ExpectedSigned16(0.4f * mixGain * std::sin(theta)), 1);
    }
    EXPECT_EQ(pRing->GetChannelData16(0)[2 * 64], 0);

    // A disabled link takes nothing.
    auto second = MakeFloatBuffer(64, 22050, {Ramp(64, 0.8f, 0.0f)});
    VoiceInstance& silent = PlayPcm(4, second);
    silent.SetLinkDisabled(true);
    Step();
    EXPECT_EQ(silent.GetPcmSource()->GetPosition(), 0);
}

// A renderer whose state the test can set.
class StateRenderer : public AudioRenderer_OSX {
public:
    using AudioRenderer::SetState;
};

TEST_F(AudioRendererTest, ARendererThatDoesNotRunMixesNothing)
{
    auto renderer = vmk::make_shared<StateRenderer>();
    m_holder = vmk::static_pointer_cast<AudioRenderer>(renderer);
    ASSERT_TRUE(renderer->Init(m_holder, CLIENT_PARAMETERS));
    auto source = MakeFloatBuffer(64, 22050, {Ramp(64, 0.8f, 0.0f)});
    VoiceInstance& voice = PlayPcm(0, source);
    renderer->SetState(AudioRenderer::NOT_STARTED);
    Step();
    EXPECT_EQ(voice.GetPcmSource()->GetPosition(), 0);
    EXPECT_EQ(AudioRenderer_OSX::GetOutputRing(0)->GetNumberSamplesCanBeRead(0), 0);
    renderer->SetState(AudioRenderer::RUNNING);
    Step();
    EXPECT_EQ(voice.GetPcmSource()->GetPosition(), 64);
    EXPECT_EQ(AudioRenderer_OSX::GetOutputRing(0)->GetNumberSamplesCanBeRead(0), 1024);
}

} // namespace
