#include "libs/game/kestrel5/audio/SoundResourceManager.h"

#include "libs/audio/SoundInstance.h"
#include "libs/game/kestrel5/audio/SoundEmitter.h"
#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>

namespace zun {

SoundResourceManager* SoundResourceManager::s_pInstance = nullptr;

namespace {

// Angles in 1/16384 of a turn per radian.
constexpr double YAW_TO_ANGLE = -2607.594482421875;
constexpr float DIRECTION_TO_ANGLE = 2607.5945f;

// float or double to int, saturating (and NaN to 0): the listener's yaw is
// whatever its owner reports.
int32_t ToAngle(double value)
{
    if (!(value == value)) {
        return 0;
    }
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

bool HasStopped(const SoundInstance& instance)
{
    return instance.GetState() == SoundInstance::STOPPED || instance.GetState() == 7;
}

} // namespace

SoundResourceManager& SoundResourceManager::Instance()
{
    ZUN_ASSERT_MSG(s_pInstance != nullptr, "No singleton at %p\n", static_cast<void*>(&s_pInstance));
    return *s_pInstance;
}

SoundResourceManager& SoundResourceManager::Create(const Config& config)
{
    ZUN_ASSERT(s_pInstance == nullptr);
    s_pInstance = new SoundResourceManager(config);
    return *s_pInstance;
}

void SoundResourceManager::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

SoundResourceManager::SoundResourceManager(const Config& config)
    : m_pRendererHolder(std::make_unique<vmk::shared_ptr<AudioRenderer>>())
    , m_pProvider(config.m_pProvider)
    , m_pSoundArchive(config.m_pSoundArchive)
    , m_pStreamedSoundArchive(config.m_pStreamedSoundArchive)
{
    ZUN_ASSERT(m_pSoundArchive != nullptr && m_pStreamedSoundArchive != nullptr);
    m_instances.resize(config.m_poolCapacity);
    m_freeOrder.resize(config.m_poolCapacity);
    m_positions.resize(config.m_poolCapacity);
    for (uint32_t i = 0; i < config.m_poolCapacity; ++i) {
        m_freeOrder[i] = i;
        m_positions[i] = i;
    }
}

SoundResourceManager::~SoundResourceManager()
{
    AudioRenderer::Destroy(*m_pRendererHolder);
    m_firstPredicate = nullptr;
    m_secondPredicate = nullptr;
    m_loading.clear();
    m_cache.clear();
    m_instances.clear();
}

uint32_t SoundResourceManager::GetLoadingResourceCount() const
{
    return uint32_t(std::count_if(m_loading.begin(), m_loading.end(), [](const auto& entry) { return bool(entry); }));
}

void SoundResourceManager::SetListenerPosition(float x, float y, float z)
{
    m_listenerPosition[0] = x;
    m_listenerPosition[1] = y;
    m_listenerPosition[2] = z;
}

vmk::shared_ptr<VorbisXr4Resource> SoundResourceManager::GetResource(int32_t id, bool streamed)
{
    const int32_t key = int32_t(uint32_t(id) << 1 | (streamed ? 1u : 0u));
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == key) {
            std::rotate(it, it + 1, m_cache.end());
            if (m_cache.back().second) {
                return m_cache.back().second;
            }
            break;
        }
    }
    for (const vmk::shared_ptr<VorbisXr4Resource>& entry : m_loading) {
        if (entry && entry->GetKey() == key) {
            return entry;
        }
    }
    auto resource = vmk::make_shared<VorbisXr4Resource>(streamed, m_pRendererHolder.get(),
                                                        streamed ? m_pStreamedSoundArchive : m_pSoundArchive);
    resource->Init(m_pProvider, id);
    for (vmk::shared_ptr<VorbisXr4Resource>& entry : m_loading) {
        if (!entry) {
            entry = resource;
            return resource;
        }
    }
    m_loading.push_back(resource);
    return resource;
}

SoundInstance* SoundResourceManager::StartSound(void* pOwner, int32_t soundType, int32_t soundId, int32_t loops,
                                                int32_t volume, int32_t bussKind, int32_t mode, int32_t rangeStart,
                                                int32_t rangeEnd, const float* pPosition, int32_t ownerId,
                                                int32_t pitch, bool streamed)
{
    if (m_enabled != 1) {
        return nullptr;
    }
    if (ownerId != -1 && ownerId != m_currentOwnerId) {
        return nullptr;
    }
    if (mode != SoundInstance::MODE_NO_DISTANCE) {
        const float dx = pPosition[0] - m_listenerPosition[0];
        const float dy = 0.0f - m_listenerPosition[1];
        const float dz = pPosition[2] - m_listenerPosition[2];
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < float(rangeEnd))) {
            return nullptr;
        }
    }
    if ((soundType == 10 && m_currentType10SoundId == soundId) ||
        (soundType == 11 && m_currentType11SoundId == soundId)) {
        return nullptr;
    }
    if (streamed) {
        if (!(AudioRenderer::GetBussGain(*m_pRendererHolder, bussKind) > 0.0f)) {
            return nullptr;
        }
    } else if (soundType == 10) {
        m_pendingType10SoundId = soundId;
    }
    vmk::shared_ptr<VorbisXr4Resource> resource = GetResource(soundId, streamed);
    if (!resource) {
        return nullptr;
    }
    SoundInstance* pInstance = TakeInstance();
    if (pInstance == nullptr) {
        return nullptr;
    }
    SoundInstance& instance = *pInstance;
    instance.SetOwner(pOwner);
    instance.SetResource(std::move(resource));
    const float gain = std::clamp(float(volume) * 0.003921569f, 0.0f, 1.0f);
    instance.SetOriginalGain(gain);
    instance.SetSecondGain(gain);
    instance.SetLoopCount(loops > 0 ? loops - 1 : loops);
    instance.SetPosition(pPosition[0], 0.0f, pPosition[2]);
    instance.SetRange(float(rangeStart), float(rangeEnd));
    instance.SetBussKind(bussKind);
    instance.SetMode(mode);
    instance.SetSoundType(soundType);
    instance.SetOwnerId(ownerId);
    instance.SetPitch(pitch >= 1 ? pitch : SoundInstance::PITCH_UNITY);
    if (mode >= 0 && mode <= 2) {
        instance.GetUpdateCallback() = [this](SoundInstance& playing) { ApplyDistanceAndPan(playing); };
    }
    return pInstance;
}

void SoundResourceManager::PlayEntitySound(SoundEntity& entity, int32_t soundId, int32_t loops, int32_t volume,
                                           int32_t volumePercent, int32_t bussKind, int32_t rangeTiles,
                                           const float* pPosition, int32_t soundType, int32_t pitch)
{
    SoundEmitter& emitter = entity.GetSoundEmitter();
    if (!emitter.CanPlaySounds()) {
        return;
    }
    const int32_t ownerId = entity.GetOwnerId();
    if (ownerId != -1 && ownerId != m_currentOwnerId) {
        return;
    }
    const bool first = m_firstPredicate && m_firstPredicate(entity.GetSoundKey());
    if (rangeTiles == 0 && !first) {
        return;
    }
    const int32_t gateBuss = first ? ENTITY_BUSS_PREFERRED : ENTITY_BUSS_OTHER;
    if (!(AudioRenderer::GetBussGain(*m_pRendererHolder, gateBuss) > 0.0f)) {
        return;
    }
    const bool second = m_secondPredicate && m_secondPredicate(entity.GetSoundKey());
    if (volumePercent != -1 && !first && !second) {
        volume = int32_t(int64_t(volume) * volumePercent / 100);
    }
    const int32_t mode = rangeTiles == 0 || first ? SoundInstance::MODE_NO_DISTANCE : 0;
    const int32_t rangeEnd = int32_t(int64_t(rangeTiles) * TILE_UNITS);
    emitter.PlaySound(soundId, volume, mode, 0, rangeEnd, pPosition, loops, bussKind, soundType, ownerId, pitch);
}

void SoundResourceManager::ApplyDistanceAndPan(SoundInstance& instance) const
{
    const float* pPosition = instance.GetPosition();
    const float dx = pPosition[0] - m_listenerPosition[0];
    const float dy = pPosition[1] - m_listenerPosition[1];
    const float dz = pPosition[2] - m_listenerPosition[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float start = instance.GetRangeStart();
    const float end = instance.GetRangeEnd();
    float f = 0.0f;
    if (d < start) {
        f = 1.0f;
    } else if (d >= end) {
        f = 0.0f;
    } else {
        f = 1.0f - (d - start) / (end - start);
    }
    instance.SetSecondGain(std::clamp(0.9f * f, 0.0f, 1.0f) * instance.GetOriginalGain());
    if (!(f > 0.0f) || instance.GetMode() == 2) {
        return;
    }
    if (m_pListener == nullptr) {
        instance.SetPan(0.0f);
        return;
    }
    const int32_t yaw = ToAngle(m_pListener->GetYaw() * YAW_TO_ANGLE);
    const int32_t bearing = ToAngle(double(std::atan2(dx, dz) * DIRECTION_TO_ANGLE));
    int32_t a = int32_t((uint32_t(yaw) - uint32_t(bearing) + 12288u) & 16383u);
    if (a > 8192) {
        a = 16384 - a;
    }
    int32_t w = 0;
    if (d <= 0.0f) {
        w = 8192;
    } else if (d >= 4096.0f) {
        w = 16384;
    } else {
        w = int32_t(2.0f * d + 8192.0f);
    }
    const float c = float(a * w / 8192 + ((16384 - w) >> 1)) * (1.0f / 8192.0f);
    instance.SetPan(std::clamp(std::sqrt(c) - std::sqrt(2.0f - c), -1.0f, 1.0f));
}

SoundInstance* SoundResourceManager::TakeInstance()
{
    if (m_used >= m_instances.size()) {
        return nullptr;
    }
    const uint32_t index = m_freeOrder[m_used];
    m_positions[index] = m_used;
    ++m_used;
    m_instances[index] = std::make_unique<SoundInstance>();
    return m_instances[index].get();
}

void SoundResourceManager::ReleaseInstance(uint32_t index)
{
    const uint32_t position = m_positions[index];
    const uint32_t last = m_used - 1;
    const uint32_t lastIndex = m_freeOrder[last];
    m_freeOrder[position] = lastIndex;
    m_positions[lastIndex] = position;
    m_freeOrder[last] = index;
    m_positions[index] = last;
    --m_used;
    m_instances[index].reset();
}

void SoundResourceManager::HandBack(SoundInstance& instance)
{
    instance.SetOwner(this);
}

void SoundResourceManager::Update()
{
    for (vmk::shared_ptr<VorbisXr4Resource>& entry : m_loading) {
        if (!entry) {
            continue;
        }
        entry->Update();
        const bool finished = entry->IsFailed() ||
                              (entry->GetState() == VorbisXr4Resource::READY && !entry->HoldsDecoder() &&
                               (!entry->IsStreamed() || entry->IsAllRequested()));
        if (finished) {
            m_cache.emplace_back(entry->GetKey(), std::move(entry));
            entry = nullptr;
        }
    }
    // Past the capacity, the least recently used that nothing plays go.
    for (auto it = m_cache.begin(); m_cache.size() > CACHE_CAPACITY && it != m_cache.end();) {
        if (it->second.use_count() <= 1) {
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    // Backwards: a release moves the last used instance into the freed place.
    for (uint32_t position = m_used; position-- > 0;) {
        const uint32_t index = m_freeOrder[position];
        SoundInstance& instance = *m_instances[index];
        if (instance.GetOwner() == this && HasStopped(instance)) {
            ReleaseInstance(index);
        } else if (instance.GetUpdateCallback()) {
            instance.GetUpdateCallback()(instance);
        }
    }
}

} // namespace zun
