#include "libs/audio/SoundInstance.h"
#include "libs/hal/audio/VoiceInstance.h"

#include <gtest/gtest.h>

namespace zun {
// The engine's sound resource; only shared here.
class VorbisXr4Resource {};
} // namespace zun

namespace {

using zun::SoundInstance;
using zun::VoiceInstance;

TEST(SoundInstanceTest, ResourceIsTakenOnlyBeforeItIsSet)
{
    SoundInstance instance;
    EXPECT_EQ(instance.GetState(), SoundInstance::NEW);
    auto first = vmk::make_shared<zun::VorbisXr4Resource>();
    instance.SetResource(first);
    EXPECT_EQ(instance.GetState(), SoundInstance::RESOURCE_SET);
    instance.SetResource(vmk::make_shared<zun::VorbisXr4Resource>());
    EXPECT_EQ(instance.GetResource(), first);
    instance.SetState(SoundInstance::PLAYING);
    instance.SetResource(nullptr);
    EXPECT_EQ(instance.GetResource(), first);
    EXPECT_EQ(instance.GetState(), SoundInstance::PLAYING);
}

TEST(SoundInstanceTest, PlayStartsTheVoiceOnlyWhenItIsReady)
{
    VoiceInstance voice;
    SoundInstance instance;
    instance.SetOriginalGain(0.25f);
    instance.SetVoice(&voice);
    voice.SetLoopCount(3);
    voice.SetState(VoiceInstance::PREPARED);

    instance.SetStartHold(1);
    instance.Play();
    EXPECT_FALSE(instance.IsStarted());
    instance.SetStartHold(0);
    instance.SetHeld(true);
    instance.Play();
    EXPECT_FALSE(instance.IsStarted());
    instance.SetHeld(false);

    // Not ready yet: only marked started.
    instance.Play();
    EXPECT_TRUE(instance.IsStarted());
    EXPECT_EQ(instance.GetState(), SoundInstance::NEW);
    EXPECT_EQ(voice.GetState(), VoiceInstance::PREPARED);

    instance.SetState(SoundInstance::VOICE_READY);
    instance.Play();
    EXPECT_EQ(instance.GetState(), SoundInstance::PLAYING);
    EXPECT_EQ(voice.GetState(), VoiceInstance::PLAYING);
    EXPECT_EQ(voice.GetLoopsLeft(), 3);
    EXPECT_DEATH(instance.SetOriginalGain(0.5f), "OriginalGain should be set before starting the SoundInstance.");
}

TEST(SoundInstanceTest, StopFadesOrStops)
{
    VoiceInstance voice;
    struct Case {
        const char* m_name;
        int32_t m_state;
        bool m_withVoice;
        float m_fade;
        int32_t m_expectedState;
        float m_expectedFade; // fade duration afterwards
    };
    for (const Case& c : {Case{"NoVoice", SoundInstance::PLAYING, false, 0.5f, SoundInstance::STOPPED, 0.0f},
                          Case{"Fades", SoundInstance::PLAYING, true, 0.5f, SoundInstance::FADING_OUT, 0.5f},
                          Case{"StopsAtOnce", SoundInstance::PLAYING, true, 0.0f, SoundInstance::STOPPED, 0.0f},
                          Case{"EmittersStateOne", 1, true, 0.0f, 1, 0.0f},
                          Case{"EmittersStateSeven", 7, true, 0.5f, 7, 0.0f}}) {
        SoundInstance instance;
        instance.SetState(c.m_state);
        instance.SetVoice(c.m_withVoice ? &voice : nullptr);
        instance.SetGain(0.8f);
        instance.Stop(c.m_fade);
        EXPECT_EQ(instance.GetState(), c.m_expectedState) << c.m_name;
        EXPECT_EQ(instance.GetFadeDuration(), c.m_expectedFade) << c.m_name;
    }

    SoundInstance instance;
    instance.SetVoice(&voice);
    instance.SetState(SoundInstance::PLAYING);
    instance.SetGain(0.8f);
    instance.Stop(0.5f);
    EXPECT_EQ(instance.GetFadeStartGain(), 0.8f);
    EXPECT_EQ(instance.GetFadeTargetGain(), 0.0f);
    EXPECT_EQ(instance.GetFadeTimeLeft(), 0.5f);
    // A fade under way is not restarted; no fade stops it at once.
    instance.SetFadeTimeLeft(0.2f);
    instance.SetGain(0.3f);
    instance.Stop(0.5f);
    EXPECT_EQ(instance.GetState(), SoundInstance::FADING_OUT);
    EXPECT_EQ(instance.GetFadeTimeLeft(), 0.2f);
    EXPECT_EQ(instance.GetFadeStartGain(), 0.8f);
    instance.Stop(0.0f);
    EXPECT_EQ(instance.GetState(), SoundInstance::STOPPED);
}

} // namespace
