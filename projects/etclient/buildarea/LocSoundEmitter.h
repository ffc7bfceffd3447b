#pragma once
// An ambient sound of a placed loc: the map build registers one for every
// loc whose type has a sound; the audio plays it while the player stands in
// its area.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class LocType;
namespace sound {
class SoundStream;
}
} // namespace tidemark

struct LocSoundEmitter {
    int32_t level = 0;
    // The loc's rectangle in fine units (the type's size turned with it).
    int32_t minX = 0;
    int32_t minZ = 0;
    int32_t maxX = 0;
    int32_t maxZ = 0;
    int32_t soundId = -1;
    // The reach in fine units.
    int32_t range = 0;
    int32_t minDelay = 0;
    int32_t maxDelay = 0;
    vmk::vector<int32_t> sounds;
    // A multi-variant loc's type, whose variant is resolved when it plays.
    vmk::shared_ptr<tidemark::LocType> multiType;
    // Cycles until the next sound of the list.
    int32_t delay = 0;
    // The looping sound and the sound of the list playing now, if any.
    vmk::shared_ptr<tidemark::sound::SoundStream> loopStream;
    vmk::shared_ptr<tidemark::sound::SoundStream> randomStream;
    // The volume each stream was last given: a frame that leaves it as it
    // was makes no call into the mixer.
    int32_t loopVolume = -1;
    int32_t randomVolume = -1;
};

} // namespace zun
