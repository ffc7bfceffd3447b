#pragma once
// The client's sound state: the song the server last asked for (the one
// that plays again after a jingle), whether a jingle is playing over it, and
// the queue of sound effects waiting to play. The client owns one and hands
// it out through Client::GetSound. The music and sound messages
// (audio/ClientSoundMessages.cpp), the zone messages, the scripts and the
// animation frames write it; the in-game tick (audio/ClientSoundEffects.cpp)
// plays and drops the queued effects and brings the song back after a
// jingle; the login clears the queue. Logic thread only.

#include "projects/etclient/audio/SoundEffectQueue.h"

#include <cstdint>

namespace zun {

class ClientSound {
public:
    // The current song's group; NO_SONG when none.
    static constexpr int32_t NO_SONG = -1;

    int32_t GetCurrentSong() const { return m_currentSong; }
    void SetCurrentSong(int32_t value) { m_currentSong = value; }
    bool IsJinglePlaying() const { return m_jinglePlaying; }
    void SetJinglePlaying(bool value) { m_jinglePlaying = value; }
    // The effects waiting to play: the messages append to it in place, the
    // tick walks and drops them.
    SoundEffectQueue& GetSoundEffects() { return m_soundEffects; }
    const SoundEffectQueue& GetSoundEffects() const { return m_soundEffects; }

private:
    int32_t m_currentSong = NO_SONG;
    bool m_jinglePlaying = false;
    SoundEffectQueue m_soundEffects;
};

} // namespace zun
