// The music manager: tick and draw scripts over a recording control, and a
// song loaded from archives whose groups arrive late, played by the real
// synthesiser.

#include "libs/tidemark/quorl3/midi2/MidiManager.h"
#include "libs/tidemark/quorl3/midi2/tests/MidiTestSupport.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <string>

namespace zun::tidemark::midi2::test {
namespace {

using testcontent::ArchiveBuilder;
using testcontent::MemoryLoader;

// Records what the manager asks; plays whatever it is given.
class RecordingControl : public MidiPlayerControl {
public:
    void SetVolume(int32_t volume) override { m_volume = volume; }
    int32_t GetVolume() override { return m_volume; }
    void Play(const MidiSong&, bool loop, zun::ErrorInfo& error) override
    {
        m_log += loop ? "play-loop " : "play ";
        if (m_failPlay) {
            error.SetError("refused");
            return;
        }
        m_playing = true;
    }
    void Stop() override
    {
        m_log += "stop ";
        m_playing = false;
    }
    bool IsPlaying() override { return m_playing; }
    bool Load(MidiSong&, Xr4&, sound::SampleBank&, int32_t budget, zun::ErrorInfo& error) override
    {
        EXPECT_EQ(budget, 22050);
        m_log += "load ";
        if (m_loadError) {
            error.SetError("broken");
        }
        return m_loadsToGo-- <= 1;
    }
    void SetChannelProgram(int32_t, int32_t) override {}
    void ReleaseLoadData() override { m_log += "release "; }
    void ClearPatches() override { m_log += "clear "; }
    void SetPaused(int32_t) override {}

    int32_t m_volume = 256;
    bool m_playing = false;
    int32_t m_loadsToGo = 1;
    bool m_loadError = false;
    bool m_failPlay = false;
    std::string m_log;
};

class MidiManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals();
        ArchiveBuilder songs;
        songs.AddFile(3, 0, testcontent::WriteStoredSong({{On(0, 0, 60), SongEvent::End(96)}}, 96), "");
        songs.Group(3).name = "title";
        songs.AddFile(4, 0, testcontent::Bytes{1, 2}); // no footer: refused
        m_loader.AddArchive(6, songs);
        m_loader.AddArchive(15, ArchiveBuilder{});
        m_loader.AddArchive(14, ArchiveBuilder{});
        m_loader.AddArchive(4, ArchiveBuilder{});
        m_loader.SetMasterIndexFromIndexes();
        m_pSongs = m_loader.Open(6);
        m_pPatches = m_loader.Open(15);
        m_pSampled = m_loader.Open(14);
        m_pSynthesised = m_loader.Open(4);
        m_loader.Update();
        m_control = vmk::make_shared<RecordingControl>();
        ASSERT_TRUE(MidiManager::Init(*m_pPatches, *m_pSampled, *m_pSynthesised, m_control));
        ASSERT_TRUE(MidiManager::IsReady());
    }
    void TearDown() override { MidiManager::Shutdown(); }

    // The player is playing a song at `volume`.
    void Playing(int32_t volume)
    {
        m_control->m_volume = volume;
        m_control->m_playing = true;
    }

    MemoryLoader m_loader;
    Xr4* m_pSongs = nullptr;
    Xr4* m_pPatches = nullptr;
    Xr4* m_pSampled = nullptr;
    Xr4* m_pSynthesised = nullptr;
    vmk::shared_ptr<RecordingControl> m_control;
};

TEST_F(MidiManagerTest, AFadeOfTwoFromFullVolumeTakesAHundredAndTwentyEightTicks)
{
    Playing(255);
    MidiManager::PlaySongWithFade(2, m_pSongs, 3, 0, 200, true);
    std::vector<int32_t> volumes;
    for (int tick = 1; tick <= 128; ++tick) {
        MidiManager::UpdateFade();
        volumes.push_back(m_control->m_volume);
        ASSERT_EQ(m_control->m_log, "") << tick;
    }
    EXPECT_EQ(volumes.front(), 253);
    EXPECT_EQ(volumes[126], 1);
    EXPECT_EQ(volumes.back(), 0);
    MidiManager::UpdateFade();
    EXPECT_EQ(m_control->m_log, "stop clear ");
    EXPECT_EQ(MidiManager::GetState(), MidiManager::State::LOADING);
    // The first draw loads and starts the song at its volume.
    EXPECT_TRUE(MidiManager::Update());
    EXPECT_EQ(m_control->m_log, "stop clear load release play-loop ");
    EXPECT_EQ(m_control->m_volume, 200);
    EXPECT_EQ(MidiManager::GetState(), MidiManager::State::IDLE);
    EXPECT_TRUE(MidiManager::IsPlaying());
}

TEST_F(MidiManagerTest, FadeOutStepsFromTheCurrentVolume)
{
    struct Case {
        int32_t volume;
        int32_t ticks;
        std::vector<int32_t> volumes; // then the stop
    } cases[] = {
        {255, 2, {128, 1, 0}},
        {1, 2, {0}},
        {40, 0, std::vector<int32_t>(40)},
    };
    for (Case& c : cases) {
        if (c.ticks == 0) {
            for (int i = 0; i < 40; ++i) {
                c.volumes[i] = 39 - i;
            }
        }
        SCOPED_TRACE(c.volume);
        m_control->m_log.clear();
        Playing(c.volume);
        MidiManager::FadeOut(c.ticks);
        for (int32_t expected : c.volumes) {
            MidiManager::UpdateFade();
            EXPECT_EQ(m_control->m_volume, expected);
        }
        EXPECT_EQ(m_control->m_log, "");
        MidiManager::UpdateFade();
        EXPECT_EQ(m_control->m_log, "stop clear ");
        EXPECT_EQ(MidiManager::GetState(), MidiManager::State::IDLE);
        EXPECT_FALSE(MidiManager::Update());
    }
}

TEST_F(MidiManagerTest, RequestsReplaceEachOtherAndKeepTheirVolume)
{
    Playing(100);
    MidiManager::PlaySong(m_pSongs, 99, 0, 50, false);
    MidiManager::PlaySong(m_pSongs, 3, 0, 60, false);
    MidiManager::SetVolume(70);
    EXPECT_EQ(m_control->m_volume, 100);
    MidiManager::UpdateFade();
    EXPECT_EQ(m_control->m_volume, 0);
    EXPECT_FALSE(MidiManager::Update());
    MidiManager::UpdateFade();
    EXPECT_TRUE(MidiManager::Update());
    EXPECT_EQ(m_control->m_log, "stop clear load release play ");
    EXPECT_EQ(m_control->m_volume, 70);
    // Idle: the volume goes to the player at once.
    MidiManager::SetVolume(30);
    EXPECT_EQ(m_control->m_volume, 30);
}

TEST_F(MidiManagerTest, StopEndsAtTheNextTick)
{
    Playing(100);
    MidiManager::Stop();
    EXPECT_EQ(m_control->m_log, "stop ");
    EXPECT_TRUE(MidiManager::IsPlaying());
    MidiManager::UpdateFade();
    EXPECT_EQ(m_control->m_log, "stop stop clear ");
    EXPECT_EQ(MidiManager::GetState(), MidiManager::State::IDLE);
    EXPECT_FALSE(MidiManager::IsPlaying());
}

TEST_F(MidiManagerTest, LoadsThatWaitFailOrAreRefused)
{
    {
        SCOPED_TRACE("three draws until the instruments are ready");
        m_control->m_loadsToGo = 3;
        MidiManager::PlaySong(m_pSongs, 3, 0, 10, false);
        MidiManager::UpdateFade();
        EXPECT_FALSE(MidiManager::Update());
        EXPECT_FALSE(MidiManager::Update());
        EXPECT_TRUE(MidiManager::Update());
        EXPECT_EQ(m_control->m_log, "stop clear load load load release play ");
    }
    struct Case {
        const char* name;
        int32_t group;
        bool loadError;
        bool failPlay;
        const char* log;
    } cases[] = {
        {"a load error", 3, true, false, "stop clear load stop "},
        {"a play error", 3, false, true, "stop clear load release play stop "},
        {"a malformed stored song", 4, false, false, "stop clear stop "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_control->m_log.clear();
        m_control->m_loadsToGo = 1;
        m_control->m_loadError = c.loadError;
        m_control->m_failPlay = c.failPlay;
        m_control->m_playing = false;
        MidiManager::PlaySong(m_pSongs, c.group, 0, 10, false);
        MidiManager::UpdateFade();
        EXPECT_FALSE(MidiManager::Update());
        EXPECT_EQ(m_control->m_log, c.log);
        EXPECT_EQ(MidiManager::GetState(), MidiManager::State::IDLE);
        EXPECT_FALSE(MidiManager::Update());
    }
    {
        SCOPED_TRACE("an unknown name waits silently until the next request");
        m_control->m_log.clear();
        m_control->m_loadError = m_control->m_failPlay = false;
        MidiManager::PlaySongByName(2, *m_pSongs, "nothing", "", 10, true);
        MidiManager::UpdateFade();
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(MidiManager::Update());
        }
        EXPECT_EQ(m_control->m_log, "stop clear ");
        EXPECT_EQ(MidiManager::GetState(), MidiManager::State::LOADING);
        MidiManager::PlaySongByName(2, *m_pSongs, "title", "", 10, true);
        MidiManager::UpdateFade();
        EXPECT_TRUE(MidiManager::Update());
    }
}

// The real synthesiser: the song's group, the patch and the sample arrive
// on later loader updates; the draws wait for them and then the song plays.
TEST(MidiManagerContentTest, ASongWhoseContentArrivesLatePlaysOnceItIsHere)
{
    ResetSoundGlobals();
    ArchiveBuilder songs, patches, effects, sampled;
    songs.AddFile(3, 0, testcontent::WriteStoredSong({{On(0, 0, 60), SongEvent::End(96)}}, 96), "");
    songs.Group(3).name = "title";
    testcontent::PatchDesc patch;
    patch.sampleWords = {3}; // synthesised sound 0, looping
    patch.keyVolumes = {63};
    patch.sets.resize(1);
    patch.pitchHigh[0] = 60;
    patch.volume = 255;
    patches.AddFile(0, 0, testcontent::WritePatch(patch));
    effects.AddFile(0, 0, testcontent::BytesOf("effect"));
    MemoryLoader loader;
    loader.AddArchive(6, songs);
    loader.AddArchive(15, patches);
    loader.AddArchive(14, sampled);
    loader.AddArchive(4, effects);
    loader.SetMasterIndexFromIndexes();
    Xr4* pSongs = loader.Open(6);
    Xr4* pPatches = loader.Open(15);
    Xr4* pSampled = loader.Open(14);
    Xr4* pEffects = loader.Open(4);
    loader.Update();
    loader.SetImmediate(false);

    int rendered = 0;
    sound::SampleBank::Loaders loaders;
    loaders.m_renderSynthesised = [&rendered](Xr4&, int32_t, int32_t, sound::SampleBank::RenderedEffect& effect) {
        ++rendered;
        effect.m_samples = vmk::Array<int8_t>(2000);
        for (auto& s : effect.m_samples) {
            s = 60;
        }
        effect.m_loopStartMs = 0;
        effect.m_loopEndMs = 90;
        return true;
    };
    sound::SampleBank::SetLoaders(std::move(loaders));

    auto player = vmk::make_shared<MidiPlayer>();
    player->SetChannelProgram(9, 128);
    ASSERT_TRUE(MidiManager::Init(*pPatches, *pSampled, *pEffects, player));
    MidiManager::PlaySongByName(2, *pSongs, "title", "", 255, true);
    MidiManager::UpdateFade();
    ASSERT_EQ(MidiManager::GetState(), MidiManager::State::LOADING);
    int draws = 0;
    bool started = false;
    while (!started && draws < 20) {
        ++draws;
        started = MidiManager::Update();
        if (!started) {
            EXPECT_FALSE(player->IsPlaying());
        }
        loader.Update();
    }
    ASSERT_TRUE(started);
    // The song's group, then the patch's, each one loader update late.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(rendered, 1);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->GetVolume(), 255);
    vmk::Array<int32_t> block = Block(512);
    player->Fill(block, 0, 512);
    EXPECT_EQ(FirstSound(block), 0);
    MidiManager::Shutdown();
    sound::SampleBank::SetLoaders({});
}

} // namespace
} // namespace zun::tidemark::midi2::test
