#pragma once
// What the music manager (and the client) ask of the synthesiser: load a
// song's instruments, start and stop songs, set the music volume. Every
// operation runs on the main sound thread; the synthesiser hands the
// changes to its worker.

#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {
class Xr4;
}

namespace zun::tidemark::sound {
class SampleBank;
}

namespace zun::tidemark::midi2 {

class MidiSong;

class MidiPlayerControl {
public:
    virtual ~MidiPlayerControl() = default;

    // 256 = unity.
    virtual void SetVolume(int32_t volume) = 0;
    virtual int32_t GetVolume() = 0;
    // Takes a copy of the song's MIDI bytes; starts it at the next block.
    // A song the MIDI reader refuses sets the error and changes nothing.
    virtual void Play(const MidiSong& song, bool loop, zun::ErrorInfo& error) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // Loads the patches and samples the song uses, at most `budget` sample
    // frames per patch per call (no limit below 1). True once everything is
    // ready; false to be asked again later, or with the error set when
    // something is broken for good.
    virtual bool Load(MidiSong& song, Xr4& patchArchive, sound::SampleBank& bank, int32_t budget,
                      zun::ErrorInfo& error) = 0;
    virtual void SetChannelProgram(int32_t channel, int32_t program) = 0;
    virtual void ReleaseLoadData() = 0;
    virtual void ClearPatches() = 0;
    virtual void SetPaused(int32_t paused) = 0;
};

} // namespace zun::tidemark::midi2
