#pragma once
// How other threads change a mixer's children: requests that the mixer
// applies on the sound worker at its next fill or skip.

#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::tidemark::sound {

class SoundStream;

class SoundMixerControl {
public:
    virtual void RemoveStream(const vmk::shared_ptr<SoundStream>& stream) = 0;
    virtual void AddStream(const vmk::shared_ptr<SoundStream>& stream) = 0;

protected:
    SoundMixerControl() = default;
    ~SoundMixerControl() = default;
};

} // namespace zun::tidemark::sound
