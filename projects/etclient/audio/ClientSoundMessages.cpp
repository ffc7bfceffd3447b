// The server's music and sound messages, and the client's song, jingle and
// sound-effect operations they hand their values to. The client keeps the
// current song, the jingle-playing flag and the effect queue; the audio
// service only plays.

#include "projects/etclient/Client.h"

namespace zun {

namespace {

constexpr const char* SOUND_SHORT_PAYLOAD = "payload ends early";
// A song or jingle id of 65535 on the wire is none.
constexpr int32_t WIRE_NONE = 65535;

int32_t SongId(int32_t wire)
{
    return wire == WIRE_NONE ? Client::SONG_NONE : wire;
}

// The music manager's volume (0 to 255) of a music option (0 to 100).
int32_t ManagerVolume(int32_t option)
{
    return option * 255 / 100;
}

} // namespace

int32_t Client::GetMidiVolume() const
{
    return m_services.m_pGameOptions->GetValue("MidiVolume", DEFAULT_MIDI_VOLUME);
}

int32_t Client::GetWaveVolume() const
{
    return m_services.m_pGameOptions->GetValue("WaveVolume", DEFAULT_WAVE_VOLUME);
}

void Client::OnMidiVolumeChanged()
{
    AudioService& audio = *m_services.m_pAudio;
    if (!audio.HasMusic()) {
        return;
    }
    const int32_t volume = ManagerVolume(GetMidiVolume());
    if (volume != 0) {
        audio.SetMusicVolume(volume);
        return;
    }
    if (m_sound.GetCurrentSong() != SONG_NONE) {
        // Kept playing silently, so that raising the volume again resumes it.
        audio.PlaySong(*this, 0, m_sound.GetCurrentSong(), 0);
    } else {
        audio.StopSong();
    }
    // Either replaced whatever jingle was playing.
    m_sound.SetJinglePlaying(false);
}

void Client::ChangeSong(int32_t id)
{
    if (id == SONG_NONE) {
        if (!m_sound.IsJinglePlaying()) {
            m_services.m_pAudio->StopSong();
        }
        m_sound.SetCurrentSong(SONG_NONE);
        return;
    }
    if (id == m_sound.GetCurrentSong()) {
        return;
    }
    const int32_t volume = GetMidiVolume();
    if (volume != 0 && !m_sound.IsJinglePlaying()) {
        m_services.m_pAudio->PlaySong(*this, SONG_FADE, id, ManagerVolume(volume));
    }
    // Remembered even when it does not start: a jingle's end resumes it.
    m_sound.SetCurrentSong(id);
}

void Client::StartJingle(int32_t id)
{
    const int32_t volume = GetMidiVolume();
    if (id == SONG_NONE || volume == 0) {
        return;
    }
    m_services.m_pAudio->PlayJingle(*this, id, ManagerVolume(volume));
    m_sound.SetJinglePlaying(true);
}

void Client::QueueSoundEffect(int32_t id, int32_t loops, int32_t delay)
{
    if (loops == 0 || GetWaveVolume() == 0) {
        return;
    }
    // A full queue drops the effect.
    m_sound.GetSoundEffects().Append(id, loops, delay, 0);
}

const char* Client::HandlePlaySong(tidemark::CheckedPacket& p)
{
    const int32_t id = SongId(p.GetUInt16());
    if (p.HasFailed()) {
        return SOUND_SHORT_PAYLOAD;
    }
    ChangeSong(id);
    return nullptr;
}

const char* Client::HandlePlayJingle(tidemark::CheckedPacket& p)
{
    const int32_t id = SongId(static_cast<int32_t>(p.GetUInt16Add()));
    // A 24-bit value follows that the client does not use.
    (void)p.GetUInt24();
    if (p.HasFailed()) {
        return SOUND_SHORT_PAYLOAD;
    }
    StartJingle(id);
    return nullptr;
}

const char* Client::HandlePlaySoundEffect(tidemark::CheckedPacket& p)
{
    const int32_t id = p.GetUInt16();
    const int32_t loops = p.GetUInt8();
    const int32_t delay = p.GetUInt16();
    if (p.HasFailed()) {
        return SOUND_SHORT_PAYLOAD;
    }
    QueueSoundEffect(id, loops, delay);
    return nullptr;
}

} // namespace zun
