#pragma once
// The process-wide owner of the engine's positional sounds: the renderer
// holder, the listener, the fixed pool of SoundInstances, the cache of sound
// resources by (id << 1) | streamed with the resources still loading, and
// the gates a sound must pass to start (SoundEmitter.h).
//
// This client creates no manager: while none exists, the emitters do
// nothing. Whoever creates one (Create) sets its listener, predicates,
// enabled word and current ids, and drives it with Update on the thread
// that drives the emitters.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zun {

class AudioRenderer;
class SoundEmitter;
class SoundInstance;
class VorbisXr4Resource;
class Xr4ResourceProvider;
struct Xr4Archive;

// The listener's orientation: its yaw in radians.
class SoundListener {
public:
    virtual ~SoundListener() = default;
    virtual double GetYaw() const = 0;
};

// What the manager needs of a scene entity that plays its own sounds: its
// emitter, its owner id and its sound key.
class SoundEntity {
public:
    virtual ~SoundEntity() = default;
    virtual SoundEmitter& GetSoundEmitter() = 0;
    virtual int32_t GetOwnerId() const = 0;
    virtual int32_t GetSoundKey() const = 0;
};

class SoundResourceManager {
public:
    static constexpr uint32_t DEFAULT_POOL_CAPACITY = 64;
    static constexpr int32_t TILE_UNITS = 512;
    // Finished resources kept; the least recently used that nothing plays
    // go first beyond it.
    static constexpr uint32_t CACHE_CAPACITY = 256;
    // Bus kinds PlayEntitySound gates on.
    static constexpr int32_t ENTITY_BUSS_PREFERRED = 1;
    static constexpr int32_t ENTITY_BUSS_OTHER = 4;

    struct Config {
        Xr4ResourceProvider* m_pProvider = nullptr;
        // The archives of decoded and of streamed sounds.
        const Xr4Archive* m_pSoundArchive = nullptr;
        const Xr4Archive* m_pStreamedSoundArchive = nullptr;
        uint32_t m_poolCapacity = DEFAULT_POOL_CAPACITY;
    };
    using KeyPredicate = std::function<bool(int32_t soundKey)>;

    // The manager, or null while none exists.
    static SoundResourceManager* TryInstance() { return s_pInstance; }
    static SoundResourceManager& Instance();
    static SoundResourceManager& Create(const Config& config);
    static void Destroy();

    ~SoundResourceManager();
    SoundResourceManager(const SoundResourceManager&) = delete;
    SoundResourceManager& operator=(const SoundResourceManager&) = delete;

    // The resource of the sound from the cache (moved to its most recently
    // used end) or the loading list; made and started when there is none.
    vmk::shared_ptr<VorbisXr4Resource> GetResource(int32_t id, bool streamed);

    // The gates and set-up of a new instance (not yet playing), or null.
    SoundInstance* StartSound(void* pOwner, int32_t soundType, int32_t soundId, int32_t loops, int32_t volume,
                              int32_t bussKind, int32_t mode, int32_t rangeStart, int32_t rangeEnd,
                              const float* pPosition, int32_t ownerId, int32_t pitch, bool streamed);
    void PlayEntitySound(SoundEntity& entity, int32_t soundId, int32_t loops, int32_t volume, int32_t volumePercent,
                         int32_t bussKind, int32_t rangeTiles, const float* pPosition, int32_t soundType,
                         int32_t pitch);
    // Distance attenuation and pan, the update callback of positional sounds.
    void ApplyDistanceAndPan(SoundInstance& instance) const;

    // One step: every resource loading advances, those ready or failed move
    // into the cache, instances handed back and stopped return to the pool
    // and the update callbacks of the others run.
    void Update();
    // Gives a stopped or let-go instance to the manager (owner = manager).
    void HandBack(SoundInstance& instance);

    vmk::shared_ptr<AudioRenderer>& GetRendererHolder() { return *m_pRendererHolder; }
    void SetListener(const SoundListener* pListener) { m_pListener = pListener; }
    void SetListenerPosition(float x, float y, float z);
    const float* GetListenerPosition() const { return m_listenerPosition; }
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    void SetCurrentOwnerId(int32_t ownerId) { m_currentOwnerId = ownerId; }
    int32_t GetCurrentOwnerId() const { return m_currentOwnerId; }
    void SetCurrentSoundIds(int32_t type10, int32_t type11)
    {
        m_currentType10SoundId = type10;
        m_currentType11SoundId = type11;
    }
    int32_t GetPendingType10SoundId() const { return m_pendingType10SoundId; }
    void SetKeyPredicates(KeyPredicate first, KeyPredicate second)
    {
        m_firstPredicate = std::move(first);
        m_secondPredicate = std::move(second);
    }
    uint32_t GetUsedInstanceCount() const { return m_used; }
    uint32_t GetCachedResourceCount() const { return uint32_t(m_cache.size()); }
    uint32_t GetLoadingResourceCount() const;

private:
    explicit SoundResourceManager(const Config& config);
    SoundInstance* TakeInstance();
    void ReleaseInstance(uint32_t index);

    static SoundResourceManager* s_pInstance;

    std::unique_ptr<vmk::shared_ptr<AudioRenderer>> m_pRendererHolder;
    const SoundListener* m_pListener = nullptr;
    // The pool: element storage, the free order (the next instance taken is
    // at position m_used), the element-to-position map.
    vmk::vector<std::unique_ptr<SoundInstance>> m_instances;
    vmk::vector<uint32_t> m_freeOrder;
    vmk::vector<uint32_t> m_positions;
    uint32_t m_used = 0;
    // Most recently used last.
    vmk::vector<std::pair<int32_t, vmk::shared_ptr<VorbisXr4Resource>>> m_cache;
    vmk::vector<vmk::shared_ptr<VorbisXr4Resource>> m_loading;
    Xr4ResourceProvider* m_pProvider = nullptr;
    const Xr4Archive* m_pSoundArchive = nullptr;
    const Xr4Archive* m_pStreamedSoundArchive = nullptr;
    float m_listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_currentOwnerId = -1;
    int32_t m_currentType10SoundId = -1;
    int32_t m_currentType11SoundId = -1;
    int32_t m_pendingType10SoundId = -1;
    KeyPredicate m_firstPredicate;
    KeyPredicate m_secondPredicate;
    int32_t m_enabled = 1;
};

} // namespace zun
