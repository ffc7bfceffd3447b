#include "libs/game/kestrel5/audio/LocationSounds.h"

#include "libs/audio/SoundInstance.h"
#include "libs/game/kestrel5/audio/SoundEmitter.h"
#include "libs/game/kestrel5/audio/SoundResourceManager.h"
#include "libs/math/Random.h"

#include <algorithm>

namespace zun {

namespace {

// The shared generator draws below 65536 only.
constexpr int64_t MAX_DRAW = 65535;

int32_t DrawPitch(const LocationSoundData& data)
{
    const int64_t span = std::min<int64_t>(int64_t(data.m_pitchMax) - data.m_pitchMin, MAX_DRAW);
    return span > 0 ? data.m_pitchMin + Random::NextInt(int32_t(span)) : data.m_pitchMin;
}

} // namespace

bool UpdateLocationLoopSound(SoundEmitter& emitter, const LocationSoundData* pData, int32_t ownerId)
{
    if (!emitter.Update()) {
        return false;
    }
    if (pData == nullptr || pData->m_soundId < 0) {
        emitter.StopSoundsOfType(LocationSoundData::LOOP_SOUND_TYPE, LocationSoundData::LOOP_FADE_SECONDS);
        return true;
    }
    if (SoundInstance* pPlaying = emitter.FindSound(pData->m_soundId)) {
        if (!(pPlaying->GetGain() * pPlaying->GetSecondGain() > 0.0f)) {
            pPlaying->Stop(0.0f);
        }
        return true;
    }
    emitter.StopSoundsOfType(LocationSoundData::LOOP_SOUND_TYPE, LocationSoundData::LOOP_FADE_SECONDS);
    const int32_t tile = SoundResourceManager::TILE_UNITS;
    emitter.PlaySound(pData->m_soundId, pData->m_volume, LocationSoundData::LOOP_MODE,
                      int32_t(int64_t(pData->m_rangeStartTiles) * tile), int32_t(int64_t(pData->m_rangeEndTiles) * tile),
                      emitter.GetSoundPosition(), -1, LocationSoundData::LOOP_BUSS_KIND,
                      LocationSoundData::LOOP_SOUND_TYPE, ownerId, DrawPitch(*pData));
    return true;
}

void UpdateLocationRandomSounds(SoundEmitter& emitter, LocationRandomSounds& sounds, float elapsed,
                                const std::function<float(int32_t soundId)>& start)
{
    if (sounds.m_soundIds.empty()) {
        return;
    }
    sounds.m_countdown -= elapsed;
    if (sounds.m_countdown > 0.0f || emitter.HasSoundOfType(LocationSoundData::RANDOM_SOUND_TYPE)) {
        return;
    }
    const int64_t count = std::min<int64_t>(int64_t(sounds.m_soundIds.size()), MAX_DRAW);
    const int32_t index = count > 1 ? Random::NextInt(int32_t(count)) : 0;
    sounds.m_countdown = start(sounds.m_soundIds[uint32_t(index)]);
}

} // namespace zun
