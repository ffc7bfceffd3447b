#include "projects/etclient/audio/AmbientSounds.h"

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/audio/AudioService.h"

#include <algorithm>
#include <cstdint>

namespace zun {

namespace {

// Half a tile in fine units: the distance is counted from the middle of the
// edge tiles.
constexpr int32_t AMBIENT_HALF_TILE = 64;
constexpr int32_t AMBIENT_FULL_VOLUME = 127;
// The random generator takes bounds below 65536; content may give more.
constexpr int32_t AMBIENT_RANDOM_LIMIT = 65535;

int32_t AmbientPause(const LocSoundEmitter& emitter)
{
    const int32_t span = std::clamp(emitter.maxDelay - emitter.minDelay, 1, AMBIENT_RANDOM_LIMIT);
    return emitter.minDelay + Random::NextInt(span);
}

void CopySoundFields(LocSoundEmitter& emitter, const tidemark::LocType& type)
{
    emitter.soundId = type.soundId;
    emitter.range = std::clamp(type.soundRange, 0, 0xffff) * 128;
    emitter.minDelay = type.soundMinDelay;
    emitter.maxDelay = type.soundMaxDelay;
    emitter.sounds = type.randomSounds;
    if (emitter.sounds.size() > size_t(AMBIENT_RANDOM_LIMIT)) {
        emitter.sounds.resize(size_t(AMBIENT_RANDOM_LIMIT));
    }
}

void DropStream(vmk::shared_ptr<tidemark::sound::SoundStream>& stream, AudioService& audio)
{
    if (stream != nullptr) {
        audio.StopEffect(stream);
        stream = nullptr;
    }
}

} // namespace

int32_t AmbientSounds::Volume(int32_t d, int32_t range, int32_t ambientVolume)
{
    if (range <= 0) {
        return 0;
    }
    // 64-bit: the range comes from content.
    const int64_t near = int64_t(range) - std::max(d, 0);
    const int64_t scaled = near * ambientVolume * AMBIENT_FULL_VOLUME / 100;
    if (scaled >= 0 && scaled <= int64_t(UINT32_MAX)) [[likely]] {
        // The same quotient by the cheaper 32-bit division (every emitter in
        // hearing takes one a frame).
        return int32_t(uint32_t(scaled) / uint32_t(range));
    }
    return int32_t(scaled / range);
}

void AmbientSounds::Add(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type, int32_t rotation,
                        AudioService& audio)
{
    const bool turned = (rotation & 1) != 0;
    const int32_t sizeX = std::clamp(turned ? type.sizeZ : type.sizeX, 1, 255);
    const int32_t sizeZ = std::clamp(turned ? type.sizeX : type.sizeZ, 1, 255);
    LocSoundEmitter& emitter = m_emitters.emplace_back();
    emitter.level = level;
    emitter.minX = x * 128;
    emitter.minZ = z * 128;
    emitter.maxX = (x + sizeX) * 128;
    emitter.maxZ = (z + sizeZ) * 128;
    CopySoundFields(emitter, type);
    m_areas.emplace_back();
    if (!type.multiLocs.empty()) {
        emitter.multiType = tidemark::LocType::Get(type.id);
        if (emitter.multiType != nullptr) {
            RefreshVariant(m_emitters.size() - 1, audio);
        }
    }
    if (!emitter.sounds.empty()) {
        emitter.delay = AmbientPause(emitter);
    }
    SyncArea(m_emitters.size() - 1);
}

void AmbientSounds::SyncArea(size_t index)
{
    const LocSoundEmitter& emitter = m_emitters[index];
    Area& area = m_areas[index];
    area.minX = emitter.minX;
    area.minZ = emitter.minZ;
    area.maxX = emitter.maxX;
    area.maxZ = emitter.maxZ;
    area.range = emitter.range;
    area.level = emitter.level;
    area.silent = emitter.soundId == -1 && emitter.sounds.empty();
    area.stopOnLeave = !area.silent && (emitter.loopStream != nullptr || emitter.randomStream != nullptr);
}

void AmbientSounds::RefreshVariant(size_t index, AudioService& audio)
{
    LocSoundEmitter& emitter = m_emitters[index];
    if (emitter.multiType == nullptr) {
        return;
    }
    const int32_t previousSound = emitter.soundId;
    const vmk::shared_ptr<tidemark::LocType> pVariant = emitter.multiType->GetMultiLoc();
    if (pVariant != nullptr) {
        CopySoundFields(emitter, *pVariant);
    } else {
        emitter.soundId = -1;
        emitter.range = 0;
        emitter.minDelay = 0;
        emitter.maxDelay = 0;
        emitter.sounds.clear();
    }
    if (emitter.soundId != previousSound) {
        DropStream(emitter.loopStream, audio);
    }
    SyncArea(index);
}

void AmbientSounds::RefreshVariants(AudioService& audio)
{
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        if (m_emitters[i].multiType != nullptr) {
            RefreshVariant(i, audio);
        }
    }
}

void AmbientSounds::Silence(size_t index, AudioService& audio)
{
    LocSoundEmitter& emitter = m_emitters[index];
    DropStream(emitter.loopStream, audio);
    DropStream(emitter.randomStream, audio);
    m_areas[index].stopOnLeave = false;
}

void AmbientSounds::Update(int32_t level, int32_t playerX, int32_t playerZ, int32_t elapsedCycles,
                           int32_t ambientVolume, EffectSource& effects, AudioService& audio)
{
    if (ambientVolume == 0) {
        // Nothing is heard: every stream stops; the pauses keep what is left
        // of them.
        for (size_t i = 0; i < m_areas.size(); ++i) {
            if (m_areas[i].stopOnLeave) [[unlikely]] {
                Silence(i, audio);
            }
        }
        return;
    }
    const size_t count = m_areas.size();
    for (size_t i = 0; i < count; ++i) {
        const Area& area = m_areas[i];
        // How far the player is outside the rectangle along each axis (at
        // most one side of each is positive), without branches.
        const int32_t dx = std::max(playerX - area.maxX, 0) + std::max(area.minX - playerX, 0);
        const int32_t dz = std::max(playerZ - area.maxZ, 0) + std::max(area.minZ - playerZ, 0);
        const int32_t d = dx + dz - AMBIENT_HALF_TILE;
        if (d > area.range || area.level != level || area.silent) [[likely]] {
            // Out of hearing: both stop; the pause keeps what is left of it.
            if (area.stopOnLeave) [[unlikely]] {
                Silence(i, audio);
            }
            continue;
        }
        UpdateHeard(i, d, elapsedCycles, ambientVolume, effects, audio);
    }
}

void AmbientSounds::UpdateHeard(size_t index, int32_t d, int32_t elapsedCycles, int32_t ambientVolume,
                                EffectSource& effects, AudioService& audio)
{
    LocSoundEmitter& emitter = m_emitters[index];
    const int32_t volume = Volume(d, emitter.range, ambientVolume);
    if (emitter.loopStream != nullptr) {
        if (volume != emitter.loopVolume) {
            audio.SetEffectVolume(emitter.loopStream, volume);
            emitter.loopVolume = volume;
        }
    } else if (emitter.soundId >= 0) {
        // Not rendered yet: tried again next frame.
        if (const auto sample = effects.RenderEffect(emitter.soundId)) {
            emitter.loopStream = audio.PlayEffect(sample, volume, -1);
            emitter.loopVolume = volume;
        }
    }
    if (emitter.randomStream != nullptr) {
        if (volume != emitter.randomVolume) {
            audio.SetEffectVolume(emitter.randomStream, volume);
            emitter.randomVolume = volume;
        }
        if (!audio.IsEffectPlaying(emitter.randomStream)) {
            emitter.randomStream = nullptr;
        }
    } else if (!emitter.sounds.empty()) {
        emitter.delay -= elapsedCycles;
        if (emitter.delay <= 0) {
            const int32_t pick = Random::NextInt(int32_t(emitter.sounds.size()));
            // Not here yet: the pause stays over, so the next frame picks
            // again.
            if (const auto sample = effects.RenderEffect(emitter.sounds[size_t(pick)])) {
                emitter.randomStream = audio.PlayEffect(sample, volume, 0);
                emitter.randomVolume = volume;
                emitter.delay = AmbientPause(emitter);
            }
        }
    }
    // Heard, so not silent.
    m_areas[index].stopOnLeave = emitter.loopStream != nullptr || emitter.randomStream != nullptr;
}

void AmbientSounds::StopAll(AudioService& audio)
{
    for (LocSoundEmitter& emitter : m_emitters) {
        DropStream(emitter.loopStream, audio);
        DropStream(emitter.randomStream, audio);
    }
    m_emitters.clear();
    m_areas.clear();
}

} // namespace zun
