#pragma once
// An encoded sample whose decoding has begun: the sample bank keeps it
// between lookups and lets it go on under each call's budget. The encoded
// sample loader (SampleBank::Loaders) makes them.

#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark::sound {

class SoundSample;

class SampleDecoder {
public:
    virtual ~SampleDecoder() = default;
    // Decodes as much as the budget allows, lowering its first entry by what
    // it decodes (an empty budget allows everything). The finished sample
    // once everything is decoded; null before, and the next call goes on
    // where this one stopped.
    virtual vmk::shared_ptr<SoundSample> ToSoundSample(vmk::Array<int32_t>& budget) = 0;
};

} // namespace zun::tidemark::sound
