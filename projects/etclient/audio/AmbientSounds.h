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
    // Every multi-variant loc's sound fields are read again from the
    // variant the variables select now; a changed looping sound stops (the
    // next update starts the new one).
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
    // What the frame's walk reads of every emitter, kept apart from the
    // records (their lists and streams) so that the walk over the emitters
    // out of hearing touches 28 bytes each; entry i is emitter i.
    struct Area {
        int32_t minX = 0;
        int32_t minZ = 0;
        int32_t maxX = 0;
        int32_t maxZ = 0;
        int32_t range = 0;
        int32_t level = 0;
        // Neither a looping sound nor random sounds: never heard.
        bool silent = true;
        // A stream of the emitter's is playing (or was left to run out) and
        // stops when the player leaves its hearing.
        bool stopOnLeave = false;
    };

    void RefreshVariant(size_t index, AudioService& audio);
    // The frame's work for an emitter in hearing at distance `d`.
    void UpdateHeard(size_t index, int32_t d, int32_t elapsedCycles, int32_t ambientVolume, EffectSource& effects,
                     AudioService& audio);
    // The area's sound fields and stream mark, after the record changed.
    void SyncArea(size_t index);
    void Silence(size_t index, AudioService& audio);

    vmk::vector<LocSoundEmitter> m_emitters;
    vmk::vector<Area> m_areas;
};

} // namespace zun
