#pragma once
// The music synthesiser. A stream of the legacy PCM player's tree and, at
// the same time, the control interface through which the music manager
// loads instruments and starts and stops songs. It keeps the loaded patches,
// the state of 16 MIDI channels and the tables of sounding voices, and owns
// the voice mixer. On every block the PCM player pulls, it advances the song
// clock, dispatches the song's events on their exact frames and lets the
// mixer render the stretches between them.
//
// Threads: the control operations run on the main sound thread, Fill and
// Skip (and everything they call) on the sound worker. Requests cross as
// atomics (volume, pause, stop, the pending flags) and under the command
// lock (the pending song, the program queue); the patch table sits under the
// patch lock, which the worker holds while events use the patches. Loading
// decodes patches and samples outside the lock and takes it only to publish
// them, so the worker never waits for a decode. The two locks are never held
// together.
//
// The client makes one player while loading, sets channel 9's default
// program to 128 (the percussion bank), gives it to the music manager and
// adds it to the PCM player's root mixer.

#include "libs/tidemark/quorl3/midi2/MidiMixer.h"
#include "libs/tidemark/quorl3/midi2/MidiParser.h"
#include "libs/tidemark/quorl3/midi2/MidiPatch.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayerControl.h"
#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/tidemark/quorl3/midi2/MidiVoice.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace zun::tidemark::midi2 {

class MidiPlayer : public sound::SoundStream, public MidiPlayerControl {
public:
    static constexpr int CHANNELS = 16;
    static constexpr int NOTES = 128;

    // Channel defaults (the controllers' reset values).
    static constexpr int32_t DEFAULT_VOLUME = 100 << 7;
    static constexpr int32_t CENTRE = 8192;
    static constexpr int32_t DEFAULT_EXPRESSION = 16383;
    static constexpr int32_t DEFAULT_RPN = 0x7fff;
    static constexpr int32_t DEFAULT_BEND_RANGE = 256;
    static constexpr int32_t DEFAULT_RETRIGGER_RATE = 47453133;
    // Channel flags.
    static constexpr int32_t SUSTAIN = 1;
    static constexpr int32_t PORTAMENTO = 2;
    static constexpr int32_t RETRIGGER = 4;

    // Main sound thread.
    MidiPlayer();
    ~MidiPlayer() override;

    // MidiPlayerControl (main sound thread; volume and pause from any).
    void SetVolume(int32_t volume) override;
    int32_t GetVolume() override;
    void Play(const MidiSong& song, bool loop, zun::ErrorInfo& error) override;
    void Stop() override;
    bool IsPlaying() override;
    bool Load(MidiSong& song, Xr4& patchArchive, sound::SampleBank& bank, int32_t budget,
              zun::ErrorInfo& error) override;
    void SetChannelProgram(int32_t channel, int32_t program) override;
    void ReleaseLoadData() override;
    void ClearPatches() override;
    void SetPaused(int32_t paused) override;

    // SoundStream (sound worker).
    vmk::shared_ptr<sound::SoundStream> FirstSubStream() override;
    vmk::shared_ptr<sound::SoundStream> NextSubStream() override { return nullptr; }
    int32_t IsActive() override { return 0; }
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override;
    void Skip(int32_t count) override;

    // Events and channels (sound worker).
    void DispatchEvent(uint32_t word);
    void ResetControllers(int32_t channel);
    void Reset();
    void ApplyChannelProgram(int32_t channel, int32_t program);

    // Notes and voices (sound worker).
    void NoteOn(int32_t channel, int32_t note, int32_t velocity);
    void NoteOff(int32_t channel, int32_t note);
    void AllSoundOff(int32_t channel);
    void AllNotesOff(int32_t channel);
    void EndPortamento(int32_t channel);
    void EndRetrigger(int32_t channel);
    int32_t CalcVoiceRate(const MidiVoice& voice) const;
    int32_t CalcVoiceVolume(const MidiVoice& voice) const;
    // The stream pan of a key pan (0..128, up to 252 from the patch) at a
    // channel pan (14 bits); the stream clamps it.
    static int32_t VoicePan(int32_t keyPan, int32_t channelPan);

    // The voice mixer's calls (sound worker). `pBlock` null: skipping.
    bool SkipVoiceWithoutStream(MidiVoice& voice);
    bool StepVoice(MidiVoice& voice, vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count);
    void SetVoiceSamplePosition(MidiVoice& voice, bool loops);
    // The clock increment of a voice step at a key-scaling speed.
    static int32_t ClockIncrement(const MidiVoice& voice, int32_t speed);

    // Channel state, read by the voices and the mixer (and by tests).
    struct Channel {
        int32_t m_flags = 0;
        int32_t m_sampleOffset = 0;
        int32_t m_retriggerControl = CENTRE;
        int32_t m_retriggerRate = DEFAULT_RETRIGGER_RATE;
        int32_t m_volume = DEFAULT_VOLUME;
        int32_t m_pan = CENTRE;
        int32_t m_expression = DEFAULT_EXPRESSION;
        int32_t m_pitchBend = CENTRE;
        int32_t m_modulation = 0;
        int32_t m_portamentoTime = CENTRE;
        int32_t m_rpn = DEFAULT_RPN;
        int32_t m_bendRange = DEFAULT_BEND_RANGE;
        int32_t m_defaultProgram = 0;
        int32_t m_program = 0;
        int32_t m_bank = 0;
    };
    const Channel& GetChannel(int32_t channel) const { return m_channels[channel]; }
    MidiMixer& GetMixer() { return *m_mixer; }
    MidiVoice* GetNoteVoice(int32_t channel, int32_t note) const { return m_noteVoices[channel][note].get(); }
    MidiVoice* GetClassVoice(int32_t channel, int32_t cls) const { return m_classVoices[channel][cls].get(); }
    // The song's clock, in microseconds x division.
    int64_t GetNow() const { return m_now; }
    int32_t GetMixVolume() const { return m_mixVolume; }
    bool HasSong() const { return m_song.IsLoaded(); }
    vmk::shared_ptr<MidiPatch> FindPatch(int32_t program);
    // Tests put decoded patches in directly.
    void AddPatch(int32_t program, const vmk::shared_ptr<MidiPatch>& patch);

private:
    using VoiceTable = std::array<std::array<vmk::shared_ptr<MidiVoice>, NOTES>, CHANNELS>;

    void ApplyCommands();
    // Advances the song over `count` frames, rendering (or skipping) the
    // mixer between events.
    void Run(vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count);
    void ProcessEvents();
    // The song ended at tick `tick` and time `time`: restarts it when it
    // loops (true), else stops it.
    bool EndOfSong(int64_t tick, int64_t time);
    bool LoadPatchSamples(MidiPatch& patch, const MidiSong::NoteFlags* pNotes, sound::SampleBank& bank,
                          vmk::Array<int32_t>& budget, zun::ErrorInfo& error);
    void ClearClassVoice(MidiVoice& voice);
    void Controller(int32_t channel, int32_t controller, int32_t value);

    // Control side.
    std::atomic<int32_t> m_playerVolume{256};
    std::atomic<int32_t> m_pauseRequest{0};
    std::mutex m_commandLock;
    std::atomic<int32_t> m_playPending{0};
    std::atomic<int32_t> m_stopPending{0};
    bool m_pendingLoop = false;
    MidiParser m_pendingSong;
    vmk::vector<std::pair<int32_t, int32_t>> m_programQueue;
    std::atomic<int32_t> m_programQueueCount{0};
    std::atomic<int32_t> m_playing{0};
    std::mutex m_patchLock;
    vmk::map<int32_t, vmk::shared_ptr<MidiPatch>> m_patches;

    // Sound worker.
    int32_t m_mixVolume = 256;
    bool m_paused = false;
    MidiParser m_song;
    bool m_loop = false;
    int64_t m_now = 0;
    int64_t m_nextEventTime = 0;
    int32_t m_currentTrack = -1;
    int64_t m_currentTick = 0;
    // A song shorter than a frame (a tempo of 0) would restart for ever
    // inside one block: a second restart in a block waits for its end.
    int64_t m_blockEndTime = 0;
    bool m_restartedInBlock = false;
    std::array<Channel, CHANNELS> m_channels;
    VoiceTable m_noteVoices;
    VoiceTable m_classVoices;
    vmk::shared_ptr<MidiMixer> m_mixer;
};

} // namespace zun::tidemark::midi2
