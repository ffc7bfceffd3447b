// The sound-effect queue's tick step over effects of a test effect archive:
// when each plays, how often, how loud (the effect option and the distance),
// what waits for its file and what is dropped; the positional effects of
// animation frames; the song's return after a jingle.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/audio/ClientAudio.h"
#include "projects/etclient/tests/SoundEffectLog.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/SoundContentWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace zun::soundtest {
namespace {

constexpr int32_t FX_PLAIN = 10;
constexpr int32_t FX_QUIET_START = 11; // 40 ms of silence first
constexpr int32_t FX_LATE = 12;        // its group is not served

class EffectOptions final : public OptionStoreService {
public:
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    std::map<std::string, int32_t> m_values;
};

testcontent::Bytes Effect(uint16_t offsetMs)
{
    testcontent::FxToneDesc tone;
    tone.pitch.form = 1;
    tone.volume.form = 1;
    tone.volume.segments = {{65535, 50000}};
    tone.oscillators = {{100, 0, 0}};
    tone.duration = 100;
    tone.offset = offsetMs;
    testcontent::FxDesc fx;
    fx.tones[0] = tone;
    return testcontent::WriteFx(fx);
}

class SoundEffectsTest : public ::testing::Test {
protected:
    SoundEffectsTest()
    {
        ClientServices services;
        auto pAudio = vmk::make_unique<SoundEffectLog>();
        m_pAudio = pAudio.get();
        services.m_pAudio = std::move(pAudio);
        auto pOptions = vmk::make_unique<EffectOptions>();
        m_pOptions = pOptions.get();
        m_pOptions->m_values["WaveVolume"] = 100;
        services.m_pGameOptions = std::move(pOptions);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_effects.Add(FX_PLAIN, 0, Effect(0)).Add(FX_QUIET_START, 0, Effect(40)).Add(FX_LATE, 0, Effect(0));
        m_effects.HoldBack(FX_LATE);
        m_pClient->SetArchive(ClientAudio::SYNTHESISED_ARCHIVE, m_effects.OpenLoaded());
        auto pPlayer = vmk::make_shared<Player>();
        pPlayer->m_fineX = 40 * 128 + 64;
        pPlayer->m_fineZ = 40 * 128 + 64;
        m_pClient->GetEntities().SetLocalPlayer(pPlayer);
    }

    Client& C() { return *m_pClient; }
    // Ticks until the first effect starts; -1 when none does within `limit`.
    int32_t TicksUntilPlayed(int32_t limit)
    {
        for (int32_t tick = 1; tick <= limit; ++tick) {
            C().UpdateSoundEffects();
            if (!m_pAudio->m_started.empty()) {
                return tick;
            }
        }
        return -1;
    }

    testcontent::ConfigArchive m_effects;
    SoundEffectLog* m_pAudio = nullptr;
    EffectOptions* m_pOptions = nullptr;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(SoundEffectsTest, AnEffectPlaysWhenDueWithItsLoopsAndLeavesTheQueueATickLater)
{
    struct Case {
        const char* name;
        int32_t id, loops, delay;
        int32_t playedOnTick;
    };
    const Case cases[] = {
        {"delay 0: the next tick", FX_PLAIN, 1, 0, 1},
        {"delay 3", FX_PLAIN, 1, 3, 4},
        // The trimmed 40 ms are waited as two more ticks.
        {"leading silence", FX_QUIET_START, 1, 0, 3},
        {"three times", FX_PLAIN, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pAudio->m_started.clear();
        C().QueueSoundEffect(c.id, c.loops, c.delay);
        EXPECT_EQ(TicksUntilPlayed(10), c.playedOnTick);
        ASSERT_EQ(m_pAudio->m_started.size(), 1u);
        const LoggedStream& stream = *m_pAudio->m_started[0];
        EXPECT_EQ(stream.volume, 127);
        EXPECT_EQ(stream.loops, c.loops - 1);
        EXPECT_GT(stream.sampleLength, 0);
        EXPECT_EQ(C().GetSound().GetSoundEffects().m_count, 1);
        C().UpdateSoundEffects();
        EXPECT_EQ(C().GetSound().GetSoundEffects().m_count, 0);
        EXPECT_EQ(m_pAudio->m_started.size(), 1u);
    }
}

TEST_F(SoundEffectsTest, AnEffectWhoseFileNeverComesIsDroppedTenTicksPastItsTime)
{
    C().QueueSoundEffect(FX_LATE, 1, 0);
    C().QueueSoundEffect(FX_PLAIN, 1, 2);
    for (int32_t tick = 1; tick <= 10; ++tick) {
        C().UpdateSoundEffects();
    }
    // The late one still waits; the one behind it played and went.
    ASSERT_EQ(C().GetSound().GetSoundEffects().m_count, 1);
    EXPECT_EQ(C().GetSound().GetSoundEffects().m_ids[0], FX_LATE);
    EXPECT_EQ(m_pAudio->m_started.size(), 1u);
    C().UpdateSoundEffects();
    EXPECT_EQ(C().GetSound().GetSoundEffects().m_count, 0);
    EXPECT_EQ(m_pAudio->m_started.size(), 1u);
}

TEST_F(SoundEffectsTest, TheEffectVolumeAndTheDistanceSetHowLoudItPlays)
{
    struct Case {
        const char* name;
        int32_t waveVolume;
        int32_t tileX, range;
        int32_t volume; // -1: not played
    };
    const Case cases[] = {
        {"heard everywhere", 50, -1, 0, 63},
        {"range 5 from 3 tiles", 100, 43, 5, 127 * (640 - 256) / 640},
        {"on the player's tile", 100, 40, 5, 127},
        {"range 1 from 3 tiles: out of range", 100, 43, 1, -1},
        {"range 0 on the tile: silent", 100, 40, 0, -1},
        // Queued earlier, the option went to 0 since: dropped.
        {"option 0", 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pAudio->m_started.clear();
        C().GetSound().GetSoundEffects().Clear();
        const uint32_t position =
            c.tileX < 0 ? 0 : uint32_t(c.tileX) << 16 | uint32_t(40) << 8 | uint32_t(c.range);
        C().GetSound().GetSoundEffects().Append(FX_PLAIN, 1, 0, position);
        m_pOptions->m_values["WaveVolume"] = c.waveVolume;
        C().UpdateSoundEffects();
        if (c.volume < 0) {
            EXPECT_TRUE(m_pAudio->m_started.empty());
        } else {
            ASSERT_EQ(m_pAudio->m_started.size(), 1u);
            EXPECT_EQ(m_pAudio->m_started[0]->volume, c.volume);
        }
        // Played or not, it is done.
        EXPECT_EQ(C().GetSound().GetSoundEffects().m_delays[0], SoundEffectQueue::DONE_DELAY);
    }
}

TEST_F(SoundEffectsTest, FrameSoundsQueueAtTheirTileWithTheirGates)
{
    tidemark::SeqType seq(1);
    // Effect 300, 2 loops, range 6; then none.
    seq.frameSounds = {300 << 8 | 2 << 4 | 6, 0};
    seq.skeletalSounds[12] = 301 << 8 | 1 << 4 | 3;
    SoundEffectQueue& queue = C().GetSound().GetSoundEffects();
    C().QueueSequenceSound(seq, 0, 20 * 128 + 64, 30 * 128 + 64);
    C().QueueSequenceSound(seq, 1, 0, 0); // no sound
    C().QueueSequenceSound(seq, 2, 0, 0); // past the list
    C().QueueSequenceSoundByFrame(seq, 12, 21 * 128 + 64, 31 * 128 + 100);
    C().QueueSequenceSoundByFrame(seq, 13, 0, 0);
    ASSERT_EQ(queue.m_count, 2);
    EXPECT_EQ(queue.m_ids[0], 300);
    EXPECT_EQ(queue.m_loops[0], 2);
    EXPECT_EQ(queue.m_delays[0], 0);
    EXPECT_EQ(queue.m_positions[0], uint32_t(20 << 16 | 30 << 8 | 6));
    EXPECT_EQ(queue.m_positions[1], uint32_t(21 << 16 | 31 << 8 | 3));

    m_pOptions->m_values["AmbientVolume"] = 0;
    C().QueueSequenceSound(seq, 0, 0, 0);
    EXPECT_EQ(queue.m_count, 2);
}

TEST_F(SoundEffectsTest, AJinglesEndBringsBackTheSong)
{
    m_pOptions->m_values["MidiVolume"] = 40;
    C().GetSound().SetCurrentSong(7);
    C().GetSound().SetJinglePlaying(true);
    C().UpdateSoundEffects();
    EXPECT_TRUE(m_pAudio->m_songs.empty());
    EXPECT_TRUE(C().GetSound().IsJinglePlaying());
    m_pAudio->m_musicPlaying = false;
    C().UpdateSoundEffects();
    EXPECT_EQ(m_pAudio->m_songs, (std::vector<SoundEffectLog::Song>{{0, 7, 40 * 255 / 100}}));
    EXPECT_FALSE(C().GetSound().IsJinglePlaying());

    // Without a song, or at music volume 0, the flag only clears.
    C().GetSound().SetCurrentSong(Client::SONG_NONE);
    C().GetSound().SetJinglePlaying(true);
    C().UpdateSoundEffects();
    EXPECT_EQ(m_pAudio->m_songs.size(), 1u);
    EXPECT_FALSE(C().GetSound().IsJinglePlaying());
}

} // namespace
} // namespace zun::soundtest
