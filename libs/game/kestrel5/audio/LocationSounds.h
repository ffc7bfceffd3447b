#pragma once
// The sound rules of a location entity, for the scene's location entities to
// call from their emitter update: the location type's loop sound and its
// random one-shot sounds. Only what these rules read of the location type's
// sound data is here; the scene fills it from its records.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>

namespace zun {

class SoundEmitter;

struct LocationSoundData {
    static constexpr int32_t LOOP_MODE = 1;
    static constexpr int32_t LOOP_BUSS_KIND = 15;
    static constexpr int32_t LOOP_SOUND_TYPE = 1;
    static constexpr int32_t RANDOM_SOUND_TYPE = 2;
    static constexpr float LOOP_FADE_SECONDS = 0.15f;

    // -1: the type has no loop sound.
    int32_t m_soundId = -1;
    int32_t m_volume = 255;
    int32_t m_rangeStartTiles = 0;
    int32_t m_rangeEndTiles = 0;
    // The loop's pitch is drawn from [m_pitchMin, m_pitchMax).
    int32_t m_pitchMin = 256;
    int32_t m_pitchMax = 256;
};

// The emitter's own update, then the loop sound: one already playing goes on
// while its gain x second gain is above 0 and is stopped otherwise; when
// none plays, the location's other loops (type 1) fade out over 0.15 s and
// the sound starts, looping, at the emitter's position. Without a loop
// sound (no data, or id -1) the type-1 sounds fade out. False when the
// emitter's update is (no audio).
bool UpdateLocationLoopSound(SoundEmitter& emitter, const LocationSoundData* pData, int32_t ownerId);

struct LocationRandomSounds {
    vmk::vector<int32_t> m_soundIds;
    // Seconds until the next one.
    float m_countdown = 0.0f;
};

// Counts down by `elapsed`; when it has run out and no random sound (type
// 2) plays, picks an id of the list and calls `start` with it, whose answer
// is the next countdown.
void UpdateLocationRandomSounds(SoundEmitter& emitter, LocationRandomSounds& sounds, float elapsed,
                                const std::function<float(int32_t soundId)>& start);

} // namespace zun
