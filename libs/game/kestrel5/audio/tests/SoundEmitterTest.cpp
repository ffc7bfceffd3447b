// Emitters, the manager's gates and its distance and pan, and the location
// sound rules, against a manager with a renderer on the capture sink (no
// mixing thread) and a scripted provider (resources stay loading: the
// emitters only need them to exist).

#include "libs/game/kestrel5/audio/SoundEmitter.h"

#include "libs/audio/SoundInstance.h"
#include "libs/game/kestrel5/audio/LocationSounds.h"
#include "libs/game/kestrel5/audio/SoundResourceManager.h"
#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/tests/RendererFixture.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace zun {
namespace {

using game::testing_config::ScriptedResourceProvider;

// An emitter at a position of the test's choosing.
class PlacedEmitter : public SoundEmitter, public SoundEntity {
public:
    const float* GetSoundPosition() const override { return m_position; }
    bool CanPlaySounds() const override { return m_canPlay; }
    SoundEmitter& GetSoundEmitter() override { return *this; }
    int32_t GetOwnerId() const override { return m_ownerId; }
    int32_t GetSoundKey() const override { return m_soundKey; }
    void Step() { UpdateSounds(); }

    float m_position[3] = {0.0f, 0.0f, 0.0f};
    bool m_canPlay = true;
    int32_t m_ownerId = -1;
    int32_t m_soundKey = 0;
};

class FixedListener : public SoundListener {
public:
    double GetYaw() const override { return m_yaw; }
    double m_yaw = 0.0;
};

std::atomic<float> g_sfxGain{1.0f};
std::atomic<float> g_ambientGain{1.0f};

class SoundEmitterTest : public audio_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        m_provider.SetIndex({});
        m_soundArchive.m_archiveId = 5;
        m_streamedArchive.m_archiveId = 6;
        g_sfxGain = 1.0f;
        g_ambientGain = 1.0f;
    }
    void TearDown() override
    {
        SoundResourceManager::Destroy();
        RendererFixture::TearDown();
    }

    SoundResourceManager& MakeManager(uint32_t poolCapacity = 64, bool withRenderer = true)
    {
        SoundResourceManager::Config config;
        config.m_pProvider = &m_provider;
        config.m_pSoundArchive = &m_soundArchive;
        config.m_pStreamedSoundArchive = &m_streamedArchive;
        config.m_poolCapacity = poolCapacity;
        SoundResourceManager& manager = SoundResourceManager::Create(config);
        if (withRenderer) {
            AudioRenderer::BussCallbacks callbacks;
            callbacks.m_sfx = [] { return g_sfxGain.load(); };
            callbacks.m_ambient = [] { return g_ambientGain.load(); };
            EXPECT_TRUE(AudioRenderer::Create(manager.GetRendererHolder(), audio_test::CLIENT_PARAMETERS, &callbacks));
        }
        return manager;
    }

    // A plain positional sound from `emitter`.
    static void Play(PlacedEmitter& emitter, int32_t soundId, int32_t soundType = 12, int32_t mode = 0,
                     int32_t ownerId = -1)
    {
        const float position[3] = {100.0f, 0.0f, 0.0f};
        emitter.PlaySound(soundId, 255, mode, 0, 5000, position, 0, 1, soundType, ownerId, 256);
    }
    static int32_t Used(const PlacedEmitter& emitter)
    {
        int32_t used = 0;
        for (uint32_t i = 0; i < SoundEmitter::SLOTS; ++i) {
            used += emitter.GetSlot(i) != nullptr ? 1 : 0;
        }
        return used;
    }

    ScriptedResourceProvider m_provider;
    Xr4Archive m_soundArchive;
    Xr4Archive m_streamedArchive;
};

TEST_F(SoundEmitterTest, WithoutAManagerNothingStarts)
{
    PlacedEmitter emitter;
    Play(emitter, 1);
    EXPECT_EQ(Used(emitter), 0);
    EXPECT_FALSE(emitter.Update());
    emitter.StopAllSounds();
    EXPECT_TRUE(emitter.CanPlaySounds());
    EXPECT_EQ(SoundEmitter().GetSoundPosition()[0], 0.0f);
}

TEST_F(SoundEmitterTest, StartSoundPassesItsTestsInOrder)
{
    struct Case {
        const char* m_name;
        bool m_enabled;
        int32_t m_soundType;
        int32_t m_mode;
        float m_x;
        int32_t m_ownerId;
        bool m_started;
    };
    // Listener at the origin, current owner 9, current type-10 id 10 and
    // type-11 id 11; sound id 10 throughout; range end 2000.
    const Case cases[] = {
        {"plain", true, 12, 0, 1000.0f, -1, true},
        {"disabled", false, 12, 0, 1000.0f, -1, false},
        {"the current owner", true, 12, 0, 1000.0f, 9, true},
        {"another owner", true, 12, 0, 1000.0f, 8, false},
        {"just inside the range", true, 12, 0, 1999.9f, -1, true},
        {"at the range's end", true, 12, 0, 2000.0f, -1, false},
        {"far but not positional", true, 12, 4, 90000.0f, -1, true},
        {"the current type-10 sound", true, 10, 0, 0.0f, -1, false},
        {"the current type-11 id, type 10", true, 10, 0, 0.0f, -1, false},
        {"type 11 of another id", true, 11, 0, 0.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        SoundResourceManager& manager = MakeManager();
        manager.SetEnabled(c.m_enabled);
        manager.SetCurrentOwnerId(9);
        manager.SetCurrentSoundIds(10, 10);
        const float position[3] = {c.m_x, 0.0f, 0.0f};
        int owner = 0;
        SoundInstance* pInstance =
            manager.StartSound(&owner, c.m_soundType, 10, 0, 255, 1, c.m_mode, 0, 2000, position, c.m_ownerId, 256, false);
        EXPECT_EQ(pInstance != nullptr, c.m_started);
        EXPECT_EQ(manager.GetUsedInstanceCount(), c.m_started ? 1u : 0u);
        SoundResourceManager::Destroy();
    }
    // A type-10 sound that starts becomes the pending one; a full pool
    // starts nothing.
    SoundResourceManager& manager = MakeManager(2);
    const float position[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_NE(manager.StartSound(nullptr, 10, 33, 0, 255, 1, 0, 0, 2000, position, -1, 256, false), nullptr);
    EXPECT_EQ(manager.GetPendingType10SoundId(), 33);
    EXPECT_NE(manager.StartSound(nullptr, 12, 34, 0, 255, 1, 0, 0, 2000, position, -1, 256, false), nullptr);
    EXPECT_EQ(manager.StartSound(nullptr, 12, 35, 0, 255, 1, 0, 0, 2000, position, -1, 256, false), nullptr);
    SoundResourceManager::Destroy();
    // Streamed requests are gated on the bus's gain (and take the streamed
    // resource of the id).
    for (float gain : {0.0f, 1.0f}) {
        SoundResourceManager& streaming = MakeManager();
        g_sfxGain = gain;
        {
            std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
            streaming.GetRendererHolder()->GetMixer()->RefreshBussVolumes();
        }
        SoundInstance* pInstance = streaming.StartSound(nullptr, 12, 34, 0, 255, 1, 0, 0, 2000, position, -1, 256, true);
        ASSERT_EQ(pInstance != nullptr, gain > 0.0f);
        if (pInstance != nullptr) {
            EXPECT_TRUE(pInstance->GetResource()->IsStreamed());
            EXPECT_EQ(pInstance->GetResource()->GetKey(), 69);
            EXPECT_NE(streaming.GetResource(34, false), pInstance->GetResource());
        }
        SoundResourceManager::Destroy();
    }
}

TEST_F(SoundEmitterTest, NewInstancesTakeTheirValues)
{
    SoundResourceManager& manager = MakeManager();
    struct Case {
        int32_t m_volume;
        int32_t m_loops;
        int32_t m_pitch;
        int32_t m_mode;
        float m_gain;
        int32_t m_loopCount;
        int32_t m_expectedPitch;
        bool m_callback;
    };
    const Case cases[] = {
        {255, 1, 300, 0, 1.0f, 0, 300, true},   {300, 0, 0, 1, 1.0f, 0, 256, true},
        {128, 3, -5, 2, 128 * 0.003921569f, 2, 256, true},
        {-4, -1, 1, 3, 0.0f, -1, 1, false},     {255, 2, 256, 4, 1.0f, 1, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_volume);
        int owner = 0;
        const float position[3] = {10.0f, 50.0f, 20.0f};
        SoundInstance* pInstance = manager.StartSound(&owner, 12, 7, c.m_loops, c.m_volume, 3, c.m_mode, 100, 2000,
                                                      position, -1, c.m_pitch, false);
        ASSERT_NE(pInstance, nullptr);
        EXPECT_EQ(pInstance->GetOwner(), &owner);
        EXPECT_FLOAT_EQ(pInstance->GetOriginalGain(), c.m_gain);
        EXPECT_FLOAT_EQ(pInstance->GetSecondGain(), c.m_gain);
        EXPECT_EQ(pInstance->GetLoopCount(), c.m_loopCount);
        EXPECT_EQ(pInstance->GetPitch(), c.m_expectedPitch);
        EXPECT_EQ(bool(pInstance->GetUpdateCallback()), c.m_callback);
        EXPECT_EQ(pInstance->GetPosition()[1], 0.0f);
        EXPECT_EQ(pInstance->GetPosition()[2], 20.0f);
        EXPECT_EQ(pInstance->GetRangeStart(), 100.0f);
        EXPECT_EQ(pInstance->GetBussKind(), 3);
        EXPECT_FALSE(pInstance->IsStarted());
        ASSERT_TRUE(pInstance->GetResource());
        EXPECT_EQ(pInstance->GetResource()->GetId(), 7);
    }
    // One resource for all of them, still loading.
    EXPECT_EQ(manager.GetLoadingResourceCount(), 1u);
}

TEST_F(SoundEmitterTest, FiveSlotsFirstFreeFirst)
{
    SoundResourceManager& manager = MakeManager();
    PlacedEmitter emitter;
    for (int32_t id = 1; id <= 6; ++id) {
        Play(emitter, id);
    }
    EXPECT_EQ(Used(emitter), 5);
    EXPECT_EQ(emitter.FindSound(6), nullptr);
    ASSERT_NE(emitter.FindSound(3), nullptr);
    EXPECT_TRUE(emitter.FindSound(3)->IsStarted());
    EXPECT_EQ(emitter.FindSound(3), emitter.GetSlot(2));
    // A stopped sound leaves its slot at the next update; the next sound
    // takes the lowest free slot.
    emitter.GetSlot(1)->Stop(0.0f);
    emitter.Step();
    EXPECT_EQ(emitter.GetSlot(1), nullptr);
    Play(emitter, 7);
    EXPECT_EQ(emitter.FindSound(7), emitter.GetSlot(1));
    // The manager takes back stopped instances it was handed.
    EXPECT_EQ(manager.GetUsedInstanceCount(), 6u);
    manager.Update();
    EXPECT_EQ(manager.GetUsedInstanceCount(), 5u);
}

TEST_F(SoundEmitterTest, StopAllSoundsLeavesAmbientTypesPlaying)
{
    SoundResourceManager& manager = MakeManager();
    PlacedEmitter emitter;
    Play(emitter, 1, 5);
    Play(emitter, 2, 12);
    Play(emitter, 3, 14);
    SoundInstance* pType5 = emitter.FindSound(1);
    SoundInstance* pType12 = emitter.FindSound(2);
    SoundInstance* pType14 = emitter.FindSound(3);
    emitter.StopAllSounds();
    EXPECT_EQ(Used(emitter), 0);
    EXPECT_NE(pType5->GetState(), SoundInstance::STOPPED);
    EXPECT_NE(pType14->GetState(), SoundInstance::STOPPED);
    EXPECT_EQ(pType12->GetState(), SoundInstance::STOPPED);
    for (SoundInstance* pInstance : {pType5, pType12, pType14}) {
        EXPECT_EQ(pInstance->GetOwner(), &manager);
    }
    manager.Update();
    EXPECT_EQ(manager.GetUsedInstanceCount(), 2u);
}

TEST_F(SoundEmitterTest, UpdateFollowsTheEmitterAndStopsOtherOwners)
{
    SoundResourceManager& manager = MakeManager();
    manager.SetCurrentOwnerId(3);
    PlacedEmitter emitter;
    Play(emitter, 1, 12, 0);     // follows
    Play(emitter, 2, 12, 4);     // not positional
    Play(emitter, 3, 1, 0);      // type 1 stays
    Play(emitter, 4, 12, 0, 3);  // the current owner
    emitter.m_position[0] = 700.0f;
    emitter.m_position[1] = 80.0f;
    emitter.m_position[2] = -300.0f;
    EXPECT_TRUE(emitter.Update());
    EXPECT_EQ(emitter.FindSound(1)->GetPosition()[0], 700.0f);
    EXPECT_EQ(emitter.FindSound(1)->GetPosition()[1], 0.0f);
    EXPECT_EQ(emitter.FindSound(1)->GetPosition()[2], -300.0f);
    EXPECT_EQ(emitter.FindSound(4)->GetPosition()[0], 700.0f);
    EXPECT_EQ(emitter.FindSound(2)->GetPosition()[0], 100.0f);
    EXPECT_EQ(emitter.FindSound(3)->GetPosition()[0], 100.0f);
    // The owner changes: its sound stops, and goes at the update after.
    manager.SetCurrentOwnerId(5);
    SoundInstance* pOwned = emitter.FindSound(4);
    EXPECT_TRUE(emitter.Update());
    EXPECT_EQ(pOwned->GetState(), SoundInstance::STOPPED);
    EXPECT_EQ(emitter.FindSound(4), pOwned);
    EXPECT_TRUE(emitter.Update());
    EXPECT_EQ(emitter.FindSound(4), nullptr);
    EXPECT_EQ(Used(emitter), 3);
    // Without a renderer: everything is let go and the update says so.
    AudioRenderer::Destroy(manager.GetRendererHolder());
    EXPECT_FALSE(emitter.Update());
    EXPECT_EQ(Used(emitter), 0);
}

TEST_F(SoundEmitterTest, DistanceAttenuatesAndPans)
{
    SoundResourceManager& manager = MakeManager();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    SoundInstance* pInstance = manager.StartSound(nullptr, 12, 1, 0, 255, 1, 0, 1000, 3000, origin, -1, 256, false);
    ASSERT_NE(pInstance, nullptr);
    struct Distance {
        float m_x;
        float m_gain;
    };
    for (const Distance& c : {Distance{500.0f, 0.9f}, Distance{1000.0f, 0.9f}, Distance{2000.0f, 0.45f},
                              Distance{2999.0f, 0.9f / 2000.0f}, Distance{3000.0f, 0.0f}, Distance{-2000.0f, 0.45f}}) {
        SCOPED_TRACE(c.m_x);
        pInstance->SetPosition(c.m_x, 0.0f, 0.0f);
        manager.Update();
        EXPECT_NEAR(pInstance->GetSecondGain(), c.m_gain, 1e-6);
    }
    // Without a listener object the pan is centred.
    pInstance->SetPan(0.7f);
    pInstance->SetPosition(2000.0f, 0.0f, 0.0f);
    manager.Update();
    EXPECT_EQ(pInstance->GetPan(), 0.0f);

    FixedListener listener;
    manager.SetListener(&listener);
    struct Pan {
        const char* m_name;
        double m_yaw;
        float m_x;
        float m_z;
        int32_t m_mode;
        float m_pan;
    };
    const Pan pans[] = {
        {"far to the left: a = 0, w = 16384", 0.0, -5000.0f, 0.0f, 0, -1.0f},
        {"far to the right: a = 8192", 0.0, 5000.0f, 0.0f, 0, 1.0f},
        {"turned half round, at the listener: a = 4096, w = 8192", 3.14159265358979, 0.0f, 0.0f, 0, 0.0f},
        {"straight ahead", 0.0, 0.0f, 2000.0f, 0, 0.0f},
        {"close to the right pans less", 0.0, 500.0f, 0.0f, 0, 0.5f},
        {"mode 2 keeps its pan", 0.0, 5000.0f, 0.0f, 2, 0.25f},
    };
    for (const Pan& c : pans) {
        SCOPED_TRACE(c.m_name);
        SoundInstance* pSound = manager.StartSound(nullptr, 12, 2, 0, 255, 1, c.m_mode, 0, 100000, origin, -1, 256, false);
        ASSERT_NE(pSound, nullptr);
        listener.m_yaw = c.m_yaw;
        pSound->SetPan(0.25f);
        pSound->SetPosition(c.m_x, 0.0f, c.m_z);
        manager.Update();
        if (std::string(c.m_name).find("close") == 0) {
            EXPECT_GT(pSound->GetPan(), 0.0f);
            EXPECT_LT(pSound->GetPan(), 1.0f);
        } else {
            EXPECT_NEAR(pSound->GetPan(), c.m_pan, 1e-3);
        }
        pSound->Stop(0.0f);
        manager.HandBack(*pSound);
    }
}

TEST_F(SoundEmitterTest, EntitySoundsPassTheEntityGates)
{
    struct Case {
        const char* m_name;
        bool m_canPlay;
        int32_t m_ownerId;
        int32_t m_rangeTiles;
        int32_t m_soundKey; // 1: the first predicate holds, 2: the second
        float m_ambientGain;
        int32_t m_percent;
        bool m_started;
        float m_gain;
        int32_t m_mode;
    };
    const Case cases[] = {
        {"plain", true, -1, 4, 0, 1.0f, -1, true, 200 / 255.0f, 0},
        {"cannot play", false, -1, 4, 0, 1.0f, -1, false, 0.0f, 0},
        {"another owner", true, 8, 4, 0, 1.0f, -1, false, 0.0f, 0},
        {"no range", true, -1, 0, 0, 1.0f, -1, false, 0.0f, 0},
        {"no range, first predicate", true, -1, 0, 1, 0.0f, -1, true, 200 / 255.0f, 4},
        {"silent bus", true, -1, 4, 0, 0.0f, -1, false, 0.0f, 0},
        {"half volume", true, 7, 4, 0, 1.0f, 50, true, 100 / 255.0f, 0},
        {"second predicate keeps the volume", true, -1, 4, 2, 1.0f, 50, true, 200 / 255.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        SoundResourceManager& manager = MakeManager();
        manager.SetCurrentOwnerId(7);
        manager.SetKeyPredicates([](int32_t key) { return key == 1; }, [](int32_t key) { return key == 2; });
        g_ambientGain = c.m_ambientGain;
        {
            // Bus gains follow their callbacks at the mixer's refresh.
            std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
            manager.GetRendererHolder()->GetMixer()->RefreshBussVolumes();
        }
        PlacedEmitter entity;
        entity.m_canPlay = c.m_canPlay;
        entity.m_ownerId = c.m_ownerId;
        entity.m_soundKey = c.m_soundKey;
        const float position[3] = {300.0f, 0.0f, 0.0f};
        manager.PlayEntitySound(entity, 21, 1, 200, c.m_percent, 1, c.m_rangeTiles, position, 12, 256);
        SoundInstance* pInstance = entity.FindSound(21);
        ASSERT_EQ(pInstance != nullptr, c.m_started);
        if (pInstance != nullptr) {
            EXPECT_FLOAT_EQ(pInstance->GetOriginalGain(), c.m_gain);
            EXPECT_EQ(pInstance->GetMode(), c.m_mode);
            EXPECT_EQ(pInstance->GetRangeStart(), 0.0f);
            EXPECT_EQ(pInstance->GetRangeEnd(), float(c.m_rangeTiles * 512));
            EXPECT_EQ(pInstance->GetOwnerId(), c.m_ownerId);
        }
        entity.StopAllSounds();
        SoundResourceManager::Destroy();
    }
}

TEST_F(SoundEmitterTest, LocationLoopSoundStartsOnceAndFollowsTheType)
{
    PlacedEmitter location;
    LocationSoundData data;
    data.m_soundId = 7;
    data.m_volume = 200;
    data.m_rangeStartTiles = 2;
    data.m_rangeEndTiles = 5;
    data.m_pitchMin = 200;
    data.m_pitchMax = 300;
    EXPECT_FALSE(UpdateLocationLoopSound(location, &data, -1)) << "no manager";
    SoundResourceManager& manager = MakeManager();
    manager.SetCurrentOwnerId(4);
    ASSERT_TRUE(UpdateLocationLoopSound(location, &data, 4));
    SoundInstance* pLoop = location.FindSound(7);
    ASSERT_NE(pLoop, nullptr);
    EXPECT_EQ(pLoop->GetMode(), 1);
    EXPECT_EQ(pLoop->GetLoopCount(), -1);
    EXPECT_EQ(pLoop->GetBussKind(), 15);
    EXPECT_EQ(pLoop->GetSoundType(), 1);
    EXPECT_EQ(pLoop->GetOwnerId(), 4);
    EXPECT_EQ(pLoop->GetRangeStart(), 1024.0f);
    EXPECT_EQ(pLoop->GetRangeEnd(), 2560.0f);
    EXPECT_GE(pLoop->GetPitch(), 200);
    EXPECT_LT(pLoop->GetPitch(), 300);
    EXPECT_FLOAT_EQ(pLoop->GetOriginalGain(), 200 / 255.0f);
    // Playing: left alone.
    ASSERT_TRUE(UpdateLocationLoopSound(location, &data, 4));
    EXPECT_EQ(location.FindSound(7), pLoop);
    EXPECT_EQ(manager.GetUsedInstanceCount(), 1u);
    // Silenced: stopped, then started afresh.
    pLoop->SetSecondGain(0.0f);
    ASSERT_TRUE(UpdateLocationLoopSound(location, &data, 4));
    EXPECT_EQ(pLoop->GetState(), SoundInstance::STOPPED);
    ASSERT_TRUE(UpdateLocationLoopSound(location, &data, 4));
    ASSERT_NE(location.FindSound(7), nullptr);
    EXPECT_EQ(location.FindSound(7)->GetState(), SoundInstance::NEW + 2);
    // Another sound: the old loop goes; no sound: all loops go, others stay.
    const float position[3] = {0.0f, 0.0f, 0.0f};
    location.PlaySound(50, 255, 0, 0, 1000, position, 0, 1, 2, -1, 256);
    data.m_soundId = 8;
    ASSERT_TRUE(UpdateLocationLoopSound(location, &data, 4));
    EXPECT_EQ(location.FindSound(7), nullptr);
    EXPECT_NE(location.FindSound(8), nullptr);
    ASSERT_TRUE(UpdateLocationLoopSound(location, nullptr, 4));
    EXPECT_FALSE(location.HasSoundOfType(1));
    EXPECT_TRUE(location.HasSoundOfType(2));
}

TEST_F(SoundEmitterTest, RandomLocationSoundsWaitForTheirCountdown)
{
    MakeManager();
    PlacedEmitter location;
    LocationRandomSounds sounds;
    sounds.m_soundIds = {31, 32, 33};
    sounds.m_countdown = 1.0f;
    std::vector<int32_t> started;
    const auto start = [&](int32_t id) {
        started.push_back(id);
        const float position[3] = {0.0f, 0.0f, 0.0f};
        location.PlaySound(id, 255, 4, 0, 0, position, 0, 1, 2, -1, 256);
        return 2.0f;
    };
    UpdateLocationRandomSounds(location, sounds, 0.5f, start);
    EXPECT_TRUE(started.empty());
    UpdateLocationRandomSounds(location, sounds, 0.6f, start);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_GE(started[0], 31);
    EXPECT_LE(started[0], 33);
    EXPECT_FLOAT_EQ(sounds.m_countdown, 2.0f);
    // Due again, but a random sound still plays.
    UpdateLocationRandomSounds(location, sounds, 2.5f, start);
    EXPECT_EQ(started.size(), 1u);
    location.StopSoundsOfType(2, 0.0f);
    UpdateLocationRandomSounds(location, sounds, 0.0f, start);
    EXPECT_EQ(started.size(), 2u);
}

} // namespace
} // namespace zun
