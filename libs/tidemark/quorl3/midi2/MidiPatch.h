#pragma once
// The instrument one MIDI program plays: one file of the music patch
// archive, addressed by the program number (bank included). For each of
// the 128 keys it says which sample plays, at which pitch, how loud, where
// in the stereo field, with which envelopes and vibrato, and whether the key
// belongs to an exclusive class. The file is written column by column: most
// per-key values are given once per run of consecutive keys.
//
// Shared by the player's patch table and every voice that plays it. The
// samples are filled later by the player's loading (which then clears the
// key's sample id word); the parameter sets are shared by the keys of a run.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark::sound {
class SoundSample;
}

namespace zun::tidemark::midi2 {

struct MidiPatchParams {
    // (position, level) pairs: position unsigned in units of 256 clock
    // ticks, level signed with 64 as unity. Empty: no envelope.
    vmk::Array<uint8_t> m_volumeEnvelope;
    // Starts at (0, 64) and ends at level 0; reaching its end ends the voice.
    vmk::Array<uint8_t> m_releaseEnvelope;
    int32_t m_decayRate = 0;
    int32_t m_envelopeSpeed = 0;
    int32_t m_releaseSpeed = 0;
    int32_t m_decaySpeed = 0;
    int32_t m_vibratoRate = 0;
    int32_t m_vibratoDepth = 0;
    int32_t m_vibratoDelay = 0;
};

class MidiPatch {
public:
    static constexpr int KEYS = 128;
    // Bit 15 of a key's pitch word: its sample loops for ever.
    static constexpr uint16_t KEY_LOOPS = 0x8000;

    MidiPatch() = default;
    MidiPatch(const MidiPatch&) = delete;
    MidiPatch& operator=(const MidiPatch&) = delete;

    // Decodes a patch file. A file that ends early, refers to a parameter
    // set it does not hold, or places a curve point outside the keys is
    // malformed: false, and the patch is not to be used.
    bool Decode(const uint8_t* pBytes, uint64_t size);

    int32_t m_volume = 0;
    std::array<vmk::shared_ptr<sound::SoundSample>, KEYS> m_samples;
    std::array<uint16_t, KEYS> m_keyPitch{};
    std::array<int8_t, KEYS> m_keyVolume{};
    std::array<uint8_t, KEYS> m_keyPan{};
    std::array<vmk::shared_ptr<MidiPatchParams>, KEYS> m_keyParams;
    std::array<int8_t, KEYS> m_exclusiveClass{};
    // 0: no sample, or loaded already. Else (id << 2 | loop << 1 | kind) + 1,
    // kind 0 a synthesised sound and 1 an encoded sample. Emptied once the
    // song's loading is complete.
    vmk::Array<uint32_t> m_sampleIds;
};

} // namespace zun::tidemark::midi2
