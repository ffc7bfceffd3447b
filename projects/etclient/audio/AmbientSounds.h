#pragma once
// The ambient sounds of the placed locs: each emitter plays its looping
// sound and, after random pauses, one of its random sounds, while the local
// player is on its level within its range; the volume falls from 127 inside
// the loc's rectangle to 0 at the range. The map build registers the
// emitters; the in-game draw updates them once a frame; the map build and
// logout stop them all. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/LocSoundEmitter.h"

#include <cstdint>

namespace zun {

namespace tidemark::sound {
class SoundSample;
}

class AudioService;

class AmbientSounds {
public:
    // Renders an effect of the sound-effect archive; null while its file is
    // not here yet or when it renders no sample.
    class EffectSource {
    public:
        virtual ~EffectSource() = default;
        virtual vmk::shared_ptr<tidemark::sound::SoundSample> RenderEffect(int32_t id) = 0;
    };

    // Registers the emitter of a loc turned by `rotation`; the sound fields
    // come from its current variant when it has variants.
    void Add(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type, int32_t rotation,
             AudioService& audio);
    // Re-reads a multi-variant loc's sound fields from the variant the
    // variables select now; a changed looping sound stops (the next update
    // starts the new one).
    void RefreshVariant(LocSoundEmitter& emitter, AudioService& audio);
    // Every emitter that keeps its loc is refreshed.
    void RefreshVariants(AudioService& audio);
    // The frame's update at the player's fine position on `level`, with the
    // client cycles since the previous update and the ambient volume option
    // (0 to 100).
    void Update(int32_t level, int32_t playerX, int32_t playerZ, int32_t elapsedCycles, int32_t ambientVolume,
                EffectSource& effects, AudioService& audio);
    // Every stream stops and every emitter goes.
    void StopAll(AudioService& audio);

    const vmk::vector<LocSoundEmitter>& GetEmitters() const { return m_emitters; }

    // The volume (0 to 127) at distance d (fine units past the rectangle's
    // edge, less half a tile) within `range`, at the option's volume.
    static int32_t Volume(int32_t d, int32_t range, int32_t ambientVolume);

private:
    vmk::vector<LocSoundEmitter> m_emitters;
};

} // namespace zun
