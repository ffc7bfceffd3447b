#include "libs/game/kestrel5/audio/SoundEmitter.h"

#include "libs/audio/SoundInstance.h"
#include "libs/game/kestrel5/audio/SoundResourceManager.h"
#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"
#include "libs/hal/audio/AudioRenderer.h"

namespace zun {

namespace {

// Sound types that keep playing when their emitter stops all its sounds.
bool OutlivesItsEmitter(int32_t soundType)
{
    return (soundType >= 3 && soundType <= 7) || soundType == 14;
}

// Instance states 6 and 7: stopped.
bool IsStopped(const SoundInstance& instance)
{
    return instance.GetState() == SoundInstance::STOPPED || instance.GetState() == 7;
}

} // namespace

void SoundEmitter::PlaySound(int32_t soundId, int32_t volume, int32_t mode, int32_t rangeStart, int32_t rangeEnd,
                             const float* pPosition, int32_t loops, int32_t bussKind, int32_t soundType,
                             int32_t ownerId, int32_t pitch)
{
    SoundResourceManager* pManager = SoundResourceManager::TryInstance();
    if (pManager == nullptr) {
        return;
    }
    uint32_t slot = 0;
    while (slot < SLOTS && m_slots[slot] != nullptr) {
        ++slot;
    }
    if (slot == SLOTS) {
        return;
    }
    SoundInstance* pInstance = pManager->StartSound(this, soundType, soundId, loops, volume, bussKind, mode,
                                                    rangeStart, rangeEnd, pPosition, ownerId, pitch, false);
    if (pInstance == nullptr) {
        return;
    }
    pInstance->Play();
    m_slots[slot] = pInstance;
}

void SoundEmitter::StopAllSounds()
{
    for (SoundInstance*& pInstance : m_slots) {
        if (pInstance == nullptr) {
            continue;
        }
        if (!OutlivesItsEmitter(pInstance->GetSoundType())) {
            pInstance->Stop(0.0f);
        }
        SoundResourceManager::Instance().HandBack(*pInstance);
        pInstance = nullptr;
    }
}

bool SoundEmitter::Update()
{
    SoundResourceManager* pManager = SoundResourceManager::TryInstance();
    if (pManager == nullptr) {
        return false;
    }
    const vmk::shared_ptr<AudioRenderer>& holder = pManager->GetRendererHolder();
    if (!holder || holder->GetState() == AudioRenderer::RELEASING_DECODERS) {
        StopAllSounds();
        return false;
    }
    UpdateSounds();
    return true;
}

const float* SoundEmitter::GetSoundPosition() const
{
    static const float s_origin[3] = {0.0f, 0.0f, 0.0f};
    return s_origin;
}

void SoundEmitter::UpdateSounds()
{
    SoundResourceManager& manager = SoundResourceManager::Instance();
    const float* pPosition = GetSoundPosition();
    for (SoundInstance*& pInstance : m_slots) {
        if (pInstance == nullptr) {
            continue;
        }
        SoundInstance& instance = *pInstance;
        if (IsStopped(instance)) {
            manager.HandBack(instance);
            pInstance = nullptr;
        } else if (instance.GetOwnerId() != -1 && instance.GetOwnerId() != manager.GetCurrentOwnerId()) {
            // Released on the next update, once stopped.
            instance.Stop(0.0f);
        } else if (instance.GetMode() == SoundInstance::MODE_NO_DISTANCE || instance.GetSoundType() == 1 ||
                   instance.GetSoundType() == 2) {
            continue;
        } else {
            instance.SetPosition(pPosition[0], 0.0f, pPosition[2]);
        }
    }
}

SoundInstance* SoundEmitter::FindSound(int32_t soundId) const
{
    for (SoundInstance* pInstance : m_slots) {
        if (pInstance != nullptr && pInstance->GetResource() && pInstance->GetResource()->GetId() == soundId) {
            return pInstance;
        }
    }
    return nullptr;
}

bool SoundEmitter::HasSoundOfType(int32_t soundType) const
{
    for (SoundInstance* pInstance : m_slots) {
        if (pInstance != nullptr && pInstance->GetSoundType() == soundType) {
            return true;
        }
    }
    return false;
}

void SoundEmitter::StopSoundsOfType(int32_t soundType, float fadeSeconds)
{
    for (SoundInstance*& pInstance : m_slots) {
        if (pInstance != nullptr && pInstance->GetSoundType() == soundType) {
            pInstance->Stop(fadeSeconds);
            SoundResourceManager::Instance().HandBack(*pInstance);
            pInstance = nullptr;
        }
    }
}

} // namespace zun
