#include "libs/hal/audio/AudioFormat.h"

namespace zun::AudioFormats {

constinit const AudioFormat NONE{AudioFormat::NONE, 0, 0, false, false, "none"};
constinit const AudioFormat SIGNED_8{AudioFormat::SIGNED_8, 1, 0, false, false, "s8"};
constinit const AudioFormat SIGNED_8_INTERLEAVED{AudioFormat::SIGNED_8, 1, 0, true, false, "s8i"};
constinit const AudioFormat UNSIGNED_8{AudioFormat::UNSIGNED_8, 1, 0, false, false, "u8"};
constinit const AudioFormat UNSIGNED_8_INTERLEAVED{AudioFormat::UNSIGNED_8, 1, 0, true, false, "u8i"};
constinit const AudioFormat SIGNED_16{AudioFormat::SIGNED_16, 2, 1, false, false, "s16"};
constinit const AudioFormat SIGNED_16_INTERLEAVED{AudioFormat::SIGNED_16, 2, 1, true, false, "s16i"};
constinit const AudioFormat UNSIGNED_16{AudioFormat::UNSIGNED_16, 2, 1, false, false, "u16"};
constinit const AudioFormat UNSIGNED_16_INTERLEAVED{AudioFormat::UNSIGNED_16, 2, 1, true, false, "u16i"};
constinit const AudioFormat FLOAT_32{AudioFormat::FLOAT_32, 4, 2, false, false, "f32"};
constinit const AudioFormat FLOAT_32_INTERLEAVED{AudioFormat::FLOAT_32, 4, 2, true, false, "f32i"};
constinit const AudioFormat ENCODED{AudioFormat::ENCODED_BYTES, 1, 0, false, true, "encoded"};

constinit const AudioFormat* const ALL[12] = {
    &NONE,         &SIGNED_8,  &SIGNED_8_INTERLEAVED,  &UNSIGNED_8, &UNSIGNED_8_INTERLEAVED, &SIGNED_16,
    &SIGNED_16_INTERLEAVED, &UNSIGNED_16, &UNSIGNED_16_INTERLEAVED, &FLOAT_32, &FLOAT_32_INTERLEAVED, &ENCODED,
};

} // namespace zun::AudioFormats
