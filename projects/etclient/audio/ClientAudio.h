#pragma once
// The client's audio: the music synthesiser and its manager, PCM output
// player 0 over the render core's audio output, the sound-effect mixer and
// the resampler of sound effects. The client makes one at construction
// (unless a test gave it another audio service); the loading stage sets it
// up once the archives are open.
//
// The stream tree: a root mixer holding the music player and the
// sound-effect mixer, the stream of PCM player 0, whose task fills it on
// the sound worker. Without a render core (tests of the client's logic)
// there is no output player: the music player and its manager still run,
// and nothing is heard.
//
// Threads: the logic thread (the sound library's main thread, recorded by
// Client::Init) makes, ticks, draws and quits it; the object goes with the
// client's shutdown, after the logic thread has ended.

#include "projects/etclient/ClientServices.h"

#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {
class ETRenderCore;
}

namespace zun::tidemark::midi2 {
class MidiPlayer;
}

namespace zun::tidemark::sound {
class Decimator;
class PCMPlayer;
class SoundMixer;
} // namespace zun::tidemark::sound

namespace zun {

class ClientAudio final : public AudioService {
public:
    static constexpr int32_t OUTPUT_RATE = 22050;
    static constexpr int32_t OUTPUT_BUFFER_FRAMES = 2048;
    // Channel 9's default program: the percussion bank.
    static constexpr int32_t PERCUSSION_CHANNEL = 9;
    static constexpr int32_t PERCUSSION_PROGRAM = 128;
    static constexpr int32_t SYNTHESISED_ARCHIVE = 4;
    static constexpr int32_t SAMPLED_ARCHIVE = 14;
    static constexpr int32_t PATCH_ARCHIVE = 15;
    // The songs, and the title song's group in it.
    static constexpr int32_t MUSIC_ARCHIVE = 6;
    static constexpr const char* TITLE_SONG_GROUP = "title";
    static constexpr int32_t TITLE_SONG_FADE = 2;
    // The jingles the server plays over the song.
    static constexpr int32_t JINGLE_ARCHIVE = 11;

    // Installs the PCM player factory over `pCore` (none without a core)
    // and the sound content readers of the sample banks.
    explicit ClientAudio(tidemark::ETRenderCore* pCore);
    // Drops the output player (stopping its task), the music manager's
    // references and the factory.
    ~ClientAudio() override;
    ClientAudio(const ClientAudio&) = delete;
    ClientAudio& operator=(const ClientAudio&) = delete;

    void UpdateFade() override;
    void FadeOut(int32_t count) override;
    void StopPlayers() override;
    void SetUp(Client& client) override;
    void UpdateOnDraw(bool paused) override;
    void SetOutputPaused(bool paused) override;
    void PlayTitleSong(Client& client, int32_t volume) override;
    void StopSong() override;
    void PlaySong(Client& client, int32_t fade, int32_t group, int32_t volume) override;
    void PlayJingle(Client& client, int32_t group, int32_t volume) override;
    bool IsMusicPlaying() const override;
    vmk::shared_ptr<tidemark::sound::SoundStream>
    PlayEffect(const vmk::shared_ptr<tidemark::sound::SoundSample>& sample, int32_t volume, int32_t loops) override;
    void SetEffectVolume(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream, int32_t volume) override;
    void StopEffect(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) override;
    bool IsEffectPlaying(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) const override;

    bool IsSetUp() const { return m_music != nullptr; }
    tidemark::midi2::MidiPlayer* GetMusicPlayer() const { return m_music.get(); }
    tidemark::sound::PCMPlayer* GetOutputPlayer() const { return m_pOutput.get(); }
    tidemark::sound::SoundMixer* GetSoundEffectMixer() const { return m_effects.get(); }
    const tidemark::sound::Decimator* GetDecimator() const { return m_pDecimator.get(); }

private:
    // The music manager is a module of the process: it may have been shut
    // down (another audio object went) while this one still holds a player.
    bool HasMusic() const override;
    void SetMusicVolume(int32_t volume) override;

    tidemark::ETRenderCore* m_pCore;
    vmk::shared_ptr<tidemark::midi2::MidiPlayer> m_music;
    vmk::shared_ptr<tidemark::sound::SoundMixer> m_effects;
    vmk::shared_ptr<tidemark::sound::SoundMixer> m_root;
    vmk::unique_ptr<tidemark::sound::PCMPlayer> m_pOutput;
    vmk::unique_ptr<tidemark::sound::Decimator> m_pDecimator;
};

} // namespace zun
