// Music patch files from the input. An accepted patch holds values in the
// ranges the voices rely on: a volume of 1..256, pans of 0..252 (the stream
// clamps them), a parameter set for every sounding key and envelopes of
// whole points.

#include "libs/tidemark/quorl3/midi2/MidiPatch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using zun::tidemark::midi2::MidiPatch;
    MidiPatch patch;
    if (!patch.Decode(data, size)) {
        return 0;
    }
    if (patch.m_volume < 1 || patch.m_volume > 256 || patch.m_sampleIds.size() != MidiPatch::KEYS) {
        std::fprintf(stderr, "volume %d, %llu sample ids\n", patch.m_volume,
                     static_cast<unsigned long long>(patch.m_sampleIds.size()));
        std::abort();
    }
    for (int k = 0; k < MidiPatch::KEYS; ++k) {
        const auto& set = patch.m_keyParams[k];
        if (patch.m_sampleIds[k] != 0 && set == nullptr) {
            std::fprintf(stderr, "sounding key %d has no parameter set\n", k);
            std::abort();
        }
        if (set != nullptr && (set->m_volumeEnvelope.size() % 2 != 0 || set->m_releaseEnvelope.size() % 2 != 0)) {
            std::fprintf(stderr, "key %d has an envelope of half a point\n", k);
            std::abort();
        }
    }
    return 0;
}
