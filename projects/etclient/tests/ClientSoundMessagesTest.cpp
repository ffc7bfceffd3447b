// The music and sound messages through the dispatch: the client's current
// song, jingle flag and effect queue, and what it asks the audio service to
// play, with the music and effect volumes the test sets.

#include "projects/etclient/Client.h"
#include "projects/etclient/TitleScreenService.h"
#include "projects/etclient/audio/ClientAudio.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using SoundBytes = std::vector<uint8_t>;
using K = ServerMessageKind;

int32_t g_soundWarnings = 0;

class PlayLog final : public AudioService {
public:
    bool HasMusic() const override { return m_ready; }
    void SetMusicVolume(int32_t volume) override { m_calls.push_back("volume:" + std::to_string(volume)); }
    void StopSong() override { m_calls.push_back("stop"); }
    void PlaySong(Client&, int32_t fade, int32_t group, int32_t volume) override
    {
        m_calls.push_back("song:" + std::to_string(fade) + ":" + std::to_string(group) + ":" + std::to_string(volume));
    }
    void PlayJingle(Client&, int32_t group, int32_t volume) override
    {
        m_calls.push_back("jingle:" + std::to_string(group) + ":" + std::to_string(volume));
    }
    std::string Joined() const
    {
        std::string text;
        for (const std::string& call : m_calls) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }
    std::vector<std::string> m_calls;
    bool m_ready = false;
};

class VolumeOptions final : public OptionStoreService {
public:
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    std::map<std::string, int32_t> m_values;
};

class SoundMessagesTest : public ::testing::Test {
protected:
    SoundMessagesTest()
    {
        ClientServices services;
        auto pAudio = vmk::make_unique<PlayLog>();
        m_pAudio = pAudio.get();
        services.m_pAudio = std::move(pAudio);
        auto pOptions = vmk::make_unique<VolumeOptions>();
        m_pOptions = pOptions.get();
        services.m_pGameOptions = std::move(pOptions);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        g_soundWarnings = 0;
        m_previousSink = g_serverMessageWarnings.SetSink([](const char*) { ++g_soundWarnings; });
    }
    ~SoundMessagesTest() override { g_serverMessageWarnings.SetSink(m_previousSink); }

    void Apply(K kind, const SoundBytes& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
    }
    static SoundBytes Song(int32_t id) { return {uint8_t(id >> 8), uint8_t(id)}; }
    // The id as GetUInt16Add (high byte, low byte + 128), then 3 unused bytes.
    static SoundBytes Jingle(int32_t id) { return {uint8_t(id >> 8), uint8_t(id + 128), 9, 9, 9}; }
    static SoundBytes Effect(int32_t id, int32_t loops, int32_t delay)
    {
        return {uint8_t(id >> 8), uint8_t(id), uint8_t(loops), uint8_t(delay >> 8), uint8_t(delay)};
    }

    PlayLog* m_pAudio = nullptr;
    VolumeOptions* m_pOptions = nullptr;
    std::unique_ptr<Client> m_pClient;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(SoundMessagesTest, SongsStartOnceAndStopUnlessAJinglePlays)
{
    Client& c = *m_pClient;
    EXPECT_EQ(c.GetSound().GetCurrentSong(), -1);
    // The default music volume 25 is 63 of 255.
    Apply(K::PlaySong, Song(300));
    Apply(K::PlaySong, Song(300));
    EXPECT_EQ(m_pAudio->Joined(), "song:2:300:63");
    EXPECT_EQ(c.GetSound().GetCurrentSong(), 300);

    m_pOptions->m_values["MidiVolume"] = 100;
    Apply(K::PlaySong, Song(301));
    Apply(K::PlaySong, Song(65535));
    EXPECT_EQ(m_pAudio->Joined(), "song:2:300:63 song:2:301:255 stop");
    EXPECT_EQ(c.GetSound().GetCurrentSong(), -1);
    EXPECT_EQ(g_soundWarnings, 0);
}

TEST_F(SoundMessagesTest, AJingleHoldsTheSongsBackButTheyAreRemembered)
{
    Client& c = *m_pClient;
    Apply(K::PlaySong, Song(5));
    Apply(K::PlayJingle, Jingle(700));
    EXPECT_TRUE(c.GetSound().IsJinglePlaying());
    // During the jingle a new song is only remembered, and a stop forgets
    // the song without stopping the jingle.
    Apply(K::PlaySong, Song(6));
    EXPECT_EQ(c.GetSound().GetCurrentSong(), 6);
    Apply(K::PlaySong, Song(65535));
    EXPECT_EQ(c.GetSound().GetCurrentSong(), -1);
    EXPECT_EQ(m_pAudio->Joined(), "song:2:5:63 jingle:700:63");
    EXPECT_TRUE(c.GetSound().IsJinglePlaying());
}

TEST_F(SoundMessagesTest, MusicVolumeZeroPlaysNothingButRecordsTheSong)
{
    Client& c = *m_pClient;
    m_pOptions->m_values["MidiVolume"] = 0;
    Apply(K::PlaySong, Song(42));
    EXPECT_EQ(c.GetSound().GetCurrentSong(), 42);
    Apply(K::PlayJingle, Jingle(7));
    EXPECT_FALSE(c.GetSound().IsJinglePlaying());
    // 65535 is no jingle at any volume.
    m_pOptions->m_values["MidiVolume"] = 50;
    Apply(K::PlayJingle, Jingle(65535));
    EXPECT_FALSE(c.GetSound().IsJinglePlaying());
    EXPECT_EQ(m_pAudio->Joined(), "");
}

TEST_F(SoundMessagesTest, EffectsQueueWithTheirGates)
{
    Client& c = *m_pClient;
    const SoundEffectQueue& queue = c.GetSound().GetSoundEffects();
    Apply(K::PlaySoundEffect, Effect(1234, 3, 600));
    ASSERT_EQ(queue.m_count, 1);
    EXPECT_EQ(queue.m_ids[0], 1234);
    EXPECT_EQ(queue.m_loops[0], 3);
    EXPECT_EQ(queue.m_delays[0], 600);
    EXPECT_EQ(queue.m_positions[0], 0u);

    Apply(K::PlaySoundEffect, Effect(1, 0, 0));
    EXPECT_EQ(queue.m_count, 1);
    m_pOptions->m_values["WaveVolume"] = 0;
    Apply(K::PlaySoundEffect, Effect(2, 1, 0));
    EXPECT_EQ(queue.m_count, 1);

    m_pOptions->m_values["WaveVolume"] = 10;
    for (int32_t id = 100; id < 160; ++id) {
        Apply(K::PlaySoundEffect, Effect(id, 1, 0));
    }
    // Fifty wait; the rest were dropped.
    EXPECT_EQ(queue.m_count, SoundEffectQueue::CAPACITY);
    EXPECT_EQ(queue.m_ids[49], 148);
    EXPECT_EQ(g_soundWarnings, 0);
}

TEST_F(SoundMessagesTest, CutPayloadsChangeNothingAndWarn)
{
    Client& c = *m_pClient;
    const struct {
        K m_kind;
        SoundBytes m_payload;
    } messages[] = {{K::PlaySong, Song(9)}, {K::PlayJingle, Jingle(9)}, {K::PlaySoundEffect, Effect(9, 1, 1)}};
    int32_t expectedWarnings = 0;
    for (const auto& m : messages) {
        for (size_t length = 0; length < m.m_payload.size(); ++length) {
            Apply(m.m_kind, SoundBytes(m.m_payload.begin(), m.m_payload.begin() + static_cast<ptrdiff_t>(length)));
            EXPECT_EQ(g_soundWarnings, ++expectedWarnings);
        }
    }
    EXPECT_EQ(c.GetSound().GetCurrentSong(), -1);
    EXPECT_FALSE(c.GetSound().IsJinglePlaying());
    EXPECT_EQ(c.GetSound().GetSoundEffects().m_count, 0);
    EXPECT_EQ(m_pAudio->Joined(), "");
}

// The client's own audio before the loading stage set it up (a logout, or
// a song from the server, before the music exists): nothing happens.
TEST(ClientAudioWithoutMusic, FadesStopsAndPlaysNothing)
{
    Client client(nullptr, ClientServices::MakeNull());
    ClientAudio audio(nullptr);
    audio.FadeOut(2);
    audio.UpdateFade();
    audio.StopSong();
    audio.PlaySong(client, 2, 5, 100);
    audio.PlayJingle(client, 5, 100);
    audio.UpdateOnDraw(false);
    EXPECT_FALSE(audio.IsSetUp());
}

TEST_F(SoundMessagesTest, TheMusicVolumeOptionReachesWhatPlays)
{
    struct Case {
        const char* name;
        bool ready;
        int32_t volume;
        int32_t song;
        bool jingle;
        const char* calls;
        bool jingleAfter;
    };
    const Case cases[] = {
        {"no music player yet: nothing", false, 40, 300, false, "", false},
        {"a volume scales to 0..255", true, 40, 300, false, "volume:102", false},
        {"full volume", true, 100, -1, false, "volume:255", false},
        {"a jingle keeps playing at the new volume", true, 50, 300, true, "volume:127", true},
        // 0 keeps the song going silently, so that raising the volume later
        // only has to turn it up; it replaces a jingle.
        {"0 with a song", true, 0, 300, true, "song:0:300:0", false},
        {"0 without a song", true, 0, -1, false, "stop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client& client = *m_pClient;
        m_pAudio->m_calls.clear();
        m_pAudio->m_ready = c.ready;
        m_pOptions->m_values["MidiVolume"] = c.volume;
        client.GetSound().SetCurrentSong(c.song);
        client.GetSound().SetJinglePlaying(c.jingle);
        client.OnMidiVolumeChanged();
        EXPECT_EQ(m_pAudio->Joined(), c.calls);
        EXPECT_EQ(client.GetSound().IsJinglePlaying(), c.jingleAfter);
        EXPECT_EQ(client.GetSound().GetCurrentSong(), c.song);
    }
}

class LoadedTitle final : public TitleScreenService {
public:
    bool AreAssetsLoaded() const override { return m_loaded; }
    bool m_loaded = false;
};

// The title's mute switch turns the title music down to 0 and back to the
// title volume, only while the title screen is up.
TEST(TitleMusicVolumeTest, FollowsTheMuteSwitchWhileTheTitleIsUp)
{
    ClientServices services;
    auto pAudio = vmk::make_unique<PlayLog>();
    PlayLog& audio = *pAudio;
    services.m_pAudio = std::move(pAudio);
    auto pOptions = vmk::make_unique<VolumeOptions>();
    VolumeOptions& options = *pOptions;
    services.m_pDeviceOptions = std::move(pOptions);
    auto pTitle = vmk::make_unique<LoadedTitle>();
    LoadedTitle& title = *pTitle;
    services.m_pTitleScreen = std::move(pTitle);
    Client client(nullptr, std::move(services));
    options.m_values["TitleVolume"] = 70;

    options.m_values["MuteTitleScreen"] = 1;
    client.UpdateTitleMusicVolume();
    EXPECT_EQ(audio.Joined(), "") << "no title screen: the game's music is left alone";
    title.m_loaded = true;
    client.UpdateTitleMusicVolume();
    options.m_values["MuteTitleScreen"] = 0;
    client.UpdateTitleMusicVolume();
    EXPECT_EQ(audio.Joined(), "volume:0 volume:70");
}

} // namespace
} // namespace zun
