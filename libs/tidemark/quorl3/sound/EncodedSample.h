#pragma once
// A sampled sound effect stored compressed: a small header and a list of
// one-channel Vorbis I audio packets, decoded with the archive's shared
// setup into signed 8-bit samples at the sample's own rate. The sample bank
// keeps one while its decoding is spread over several calls under a budget
// (SampleDecoder); decoding runs on the sound-loading thread.
//
// Outside data: the header's rate and sample count are bounded and every
// packet must lie within the file (docs/audio.md); a file that is not is
// refused.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/sound/SampleDecoder.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace zun::tidemark {
class Xr4;
}

namespace zun::tidemark::sound {

class SampleSetup;

class EncodedSample : public SampleDecoder {
public:
    static constexpr int32_t MIN_RATE = 4000;
    static constexpr int32_t MAX_RATE = 192000;

    // Builds the process's setup from group 0, file 0 of the archive, once;
    // false while its bytes are not here yet or when they are malformed
    // (warned once, and never tried again).
    static bool LoadSetup(Xr4& archive);
    // The sample at (group, file): null while the setup or the file is not
    // here yet (the caller asks again), when it is missing or malformed.
    static vmk::shared_ptr<EncodedSample> Load(Xr4& archive, int32_t group, int32_t file);
    // The process's setup, or null before LoadSetup succeeded.
    static SampleSetup* GetSharedSetup();

    // Parses a sample file for decoding with `setup` (which must outlive it).
    EncodedSample(zun::CheckedPacket& file, SampleSetup& setup);
    bool IsValid() const { return m_valid; }

    vmk::shared_ptr<SoundSample> ToSoundSample(vmk::Array<int32_t>& budget) override;
    // Decodes packet p; its finished samples are in GetOutput.
    void DecodePacket(int32_t p);
    const std::vector<float>& GetOutput() const { return m_output; }

    int32_t m_sampleRate = 0;
    int32_t m_sampleCount = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    bool m_bidirectional = false;
    std::vector<std::vector<uint8_t>> m_packets;

private:
    SampleSetup* m_pSetup;
    bool m_valid = false;
    std::vector<float> m_previous;
    int32_t m_previousSize = 0;
    int32_t m_previousRightOverlap = 0;
    bool m_previousSilent = false;
    vmk::Array<int8_t> m_bytes;
    int32_t m_outputPos = 0;
    int32_t m_nextPacket = 0;
    bool m_started = false;
    std::vector<float> m_output;
};

} // namespace zun::tidemark::sound
