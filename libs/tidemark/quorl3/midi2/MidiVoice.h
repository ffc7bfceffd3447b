#pragma once
// One sounding note of the music synthesiser: its key's sample played by a
// WaveStream at the step, volume and pan the player computes, stepped every
// 10 ms of output (glide, vibrato, decay, envelopes). A node of the voice
// mixer's list (which owns it), also held by the player's note and class
// tables. Only the sound worker touches it.

#include "libs/tidemark/quorl3/midi2/MidiPatch.h"
#include "libs/tidemark/quorl3/sound/SoundStreamNode.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark::midi2 {

struct MidiVoice : sound::SoundStreamNode {
    int32_t m_channel = 0;
    vmk::shared_ptr<MidiPatch> m_patch;
    vmk::shared_ptr<sound::SoundSample> m_sample;
    vmk::shared_ptr<MidiPatchParams> m_params;
    int32_t m_exclusiveClass = -1;
    int32_t m_note = 0;
    int32_t m_velocity = 0;
    int32_t m_noteVolume = 0;
    int32_t m_pan = 0;
    // 1/256 semitone.
    int32_t m_pitchBase = 0;
    int32_t m_glideOffset = 0;
    // 4096 = the whole offset; the voice step lowers it to 0.
    int32_t m_glideFactor = 0;
    // The clocks saturate: a fast clock at a high note would otherwise wrap
    // within seconds and restart its envelope.
    int32_t m_decayClock = 0;
    int32_t m_envelopeClock = 0;
    int32_t m_envelopePoint = 0;
    // -1 while the key is held.
    int32_t m_releaseClock = -1;
    int32_t m_releasePoint = 0;
    int32_t m_vibratoCounter = 0;
    uint32_t m_vibratoPhase = 0;
    vmk::shared_ptr<sound::WaveStream> m_stream;
    // Frames until the voice's next step.
    int32_t m_stepLength = 0;
    // 0x100000 is one retrigger period.
    int32_t m_retriggerPhase = 0;

    bool IsHeld() const { return m_releaseClock < 0; }
};

} // namespace zun::tidemark::midi2
