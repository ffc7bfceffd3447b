#pragma once
// The sound side of a scene entity: up to five playing SoundInstances, kept
// at the emitter's position each frame. Scene entities carry it as a base
// and override GetSoundPosition with their world position.
//
// Every operation goes through the SoundResourceManager; while none exists,
// nothing starts and Update reports false. The instances live in the
// manager's pool: a slot only refers to one, and an instance that stops or is
// let go is handed back to the manager, never freed here.
//
// Modes: 0-2 positional with distance attenuation (2 without panning), 3
// follows the emitter without attenuation, 4 not positional. Sound types 1
// and 2 are never moved; 3-7 and 14 outlive StopAllSounds; 10 and 11 are
// unique per sound id.

#include <cstdint>

namespace zun {

class SoundInstance;

class SoundEmitter {
public:
    static constexpr uint32_t SLOTS = 5;

    SoundEmitter() = default;
    virtual ~SoundEmitter() = default;
    SoundEmitter(const SoundEmitter&) = delete;
    SoundEmitter& operator=(const SoundEmitter&) = delete;

    // Starts the sound in the first free slot; dropped without a manager,
    // with all slots busy, or when the manager's gates refuse it.
    // `pPosition` points to x, y, z.
    virtual void PlaySound(int32_t soundId, int32_t volume, int32_t mode, int32_t rangeStart, int32_t rangeEnd,
                           const float* pPosition, int32_t loops, int32_t bussKind, int32_t soundType,
                           int32_t ownerId, int32_t pitch);
    virtual void StopAllSounds();
    virtual bool CanPlaySounds() const { return true; }
    // False without a manager, or (after stopping everything) while the
    // renderer releases its decoders.
    virtual bool Update();
    // x, y, z.
    virtual const float* GetSoundPosition() const;

    SoundInstance* FindSound(int32_t soundId) const;
    bool HasSoundOfType(int32_t soundType) const;
    void StopSoundsOfType(int32_t soundType, float fadeSeconds);

    SoundInstance* GetSlot(uint32_t index) const { return m_slots[index]; }

protected:
    void UpdateSounds();

private:
    SoundInstance* m_slots[SLOTS] = {};
};

} // namespace zun
