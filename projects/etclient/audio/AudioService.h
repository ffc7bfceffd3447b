#pragma once
// The music and output players' seam: the client's sound messages, frame,
// loading stage and login call it; `ClientAudio` is the client's own.
// Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark::sound {
class SoundSample;
class SoundStream;
} // namespace zun::tidemark::sound

namespace zun {

class Client;

// Music and the audio output players.
class AudioService {
public:
    virtual ~AudioService() = default;
    // One tick of the music fade.
    virtual void UpdateFade() {}
    virtual void FadeOut(int32_t count) { (void)count; }
    // Stops the output players that exist.
    virtual void StopPlayers() {}
    // Loading: the output format (22050 Hz, stereo unless low-memory), the
    // music player and manager over archives 15, 14 and 4, PCM player 0,
    // the mixers and the resampler.
    virtual void SetUp(Client& client) { (void)client; }
    // Each frame: the players follow the application's pause flag (the
    // music only while no jingle plays) and a pending song starts.
    virtual void UpdateOnDraw(bool paused) { (void)paused; }
    // The application paused or resumed: the output players follow.
    virtual void SetOutputPaused(bool paused) { (void)paused; }
    // The title screen's assets were loaded: the title song starts, looping,
    // at `volume` (0 to 100; 0 when the title screen is muted).
    virtual void PlayTitleSong(Client& client, int32_t volume)
    {
        (void)client;
        (void)volume;
    }

    // Whether the music player is set up and ready to play.
    virtual bool HasMusic() const { return false; }
    // The volume of the music playing now, in the units it was started with.
    virtual void SetMusicVolume(int32_t volume) { (void)volume; }
    // ---- The running game's music (the client's song and jingle state
    // decides; these only play) ----
    // Stops the song at once.
    virtual void StopSong() {}
    // Starts song `group` (file 0, no loop) of the song archive with `fade`
    // at `volume` (0 to 255).
    virtual void PlaySong(Client& client, int32_t fade, int32_t group, int32_t volume)
    {
        (void)client;
        (void)fade;
        (void)group;
        (void)volume;
    }
    // Starts jingle `group` (file 0, no loop) of the jingle archive at
    // `volume` (0 to 255), with the manager's default fade.
    virtual void PlayJingle(Client& client, int32_t group, int32_t volume)
    {
        (void)client;
        (void)group;
        (void)volume;
    }
    // Whether the music manager still plays something (a jingle's end).
    virtual bool IsMusicPlaying() const { return false; }

    // ---- Sound effects (the client's effect queue and ambient sounds
    // decide; these only play) ----
    // A rendered effect (22050 Hz) is converted to the output rate and plays
    // through the sound-effect mixer at `volume` (0 to 127), `loops` more
    // times after the first (negative: for ever). The stream, or null when
    // nothing plays (no mixer yet, an empty sample).
    virtual vmk::shared_ptr<tidemark::sound::SoundStream>
    PlayEffect(const vmk::shared_ptr<tidemark::sound::SoundSample>& sample, int32_t volume, int32_t loops)
    {
        (void)sample;
        (void)volume;
        (void)loops;
        return nullptr;
    }
    // A playing effect's volume (0 to 127), as PlayEffect takes it.
    virtual void SetEffectVolume(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream, int32_t volume)
    {
        (void)stream;
        (void)volume;
    }
    // The effect leaves the mixer.
    virtual void StopEffect(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) { (void)stream; }
    // Whether the effect has not played to its end yet.
    virtual bool IsEffectPlaying(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) const
    {
        (void)stream;
        return false;
    }
};

} // namespace zun
