#pragma once
// The stream that renders the synthesiser's voices: each voice's WaveStream
// added into the block, the voice stepped every 10 ms of output, and the
// retrigger effect that restarts a held voice's sample at a controller's
// rate, cross-fading old and new streams. Streams that must finish a fade
// after leaving their voice go to the released mixer.
//
// The player owns exactly one and fills it between song events; everything
// but construction runs on the sound worker, under the player's patch lock.

#include "libs/tidemark/quorl3/midi2/MidiVoice.h"
#include "libs/tidemark/quorl3/sound/SharedPtrList.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"

namespace zun::tidemark::midi2 {

class MidiPlayer;

class MidiMixer : public sound::SoundStream {
public:
    explicit MidiMixer(MidiPlayer& player);
    ~MidiMixer() override;

    // The voices' streams, for the PCM player's culling (the released
    // mixer's are not visited).
    vmk::shared_ptr<sound::SoundStream> FirstSubStream() override;
    vmk::shared_ptr<sound::SoundStream> NextSubStream() override;
    int32_t IsActive() override { return 0; }
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override;
    void Skip(int32_t count) override;

    // Voices, oldest first.
    void AddVoice(const vmk::shared_ptr<MidiVoice>& voice);
    MidiVoice* FirstVoice() const { return VoiceAt(m_voices.GetFirst()); }
    MidiVoice* NextVoice(const MidiVoice& voice) const { return VoiceAt(voice.GetNext()); }
    sound::SoundMixer& GetReleasedMixer() { return m_released; }

private:
    MidiVoice* VoiceAt(sound::SoundStreamNode* pNode) const
    {
        return pNode == m_voices.GetSentinel() ? nullptr : static_cast<MidiVoice*>(pNode);
    }
    // `pBlock` null: the frames are skipped.
    void Run(vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count);
    void RenderVoice(MidiVoice& voice, vmk::Array<int32_t>& block, int32_t offset, int32_t count, int32_t end);
    void SkipVoice(MidiVoice& voice, int32_t count);
    // A new stream for the voice's next retrigger period; null when none
    // can be made.
    vmk::shared_ptr<sound::WaveStream> RestartStream(MidiVoice& voice, int32_t fadeFrames, bool crossFade);

    sound::SharedPtrList m_voices;
    sound::SoundStreamNode* m_pCursor = nullptr;
    sound::SoundMixer m_released;
    MidiPlayer& m_player;
};

} // namespace zun::tidemark::midi2
