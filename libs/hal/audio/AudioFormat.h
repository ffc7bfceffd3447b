#pragma once
// The sample formats of the audio layer. A format is one of twelve constant
// records, compared by address: a buffer's format pointer says both the
// sample type and whether its channels are interleaved in one container.

#include <cstdint>

namespace zun {

struct AudioFormat {
    enum Id : int32_t {
        NONE = 0,
        SIGNED_8 = 1,
        UNSIGNED_8 = 2,
        SIGNED_16 = 3,
        UNSIGNED_16 = 4,
        FLOAT_32 = 5,
        ENCODED_BYTES = 6,
    };

    int32_t m_id;
    int32_t m_SampleSizeInBytes;
    // log2 of the sample size.
    int32_t m_sizeShift;
    bool m_interleaved;
    // Compressed packets: bytes with no sample meaning.
    bool m_encoded;
    const char* m_name;
};

namespace AudioFormats {

// A voice that has no source yet.
extern const AudioFormat NONE;
extern const AudioFormat SIGNED_8;
extern const AudioFormat SIGNED_8_INTERLEAVED;
extern const AudioFormat UNSIGNED_8;
extern const AudioFormat UNSIGNED_8_INTERLEAVED;
extern const AudioFormat SIGNED_16;
// The device output rings.
extern const AudioFormat SIGNED_16_INTERLEAVED;
extern const AudioFormat UNSIGNED_16;
extern const AudioFormat UNSIGNED_16_INTERLEAVED;
// Busses, voice buffers and decoded blocks.
extern const AudioFormat FLOAT_32;
extern const AudioFormat FLOAT_32_INTERLEAVED;
// Compressed packets.
extern const AudioFormat ENCODED;

// The twelve records, in the order above.
extern const AudioFormat* const ALL[12];

} // namespace AudioFormats

} // namespace zun
