#pragma once
// The decoded client scripts of the client-scripts archive (12), the 128
// most recently used kept: one script per group, fetched by script id
// (group id, file 0) or, for trigger scripts, by the group named by the
// trigger key in signed decimal. A script the archive cannot deliver yet
// is absent for that call and asked for again on the next; a file outside
// the format is absent too (warned once per key) and never cached.
//
// Script ids and trigger keys live in apart halves of the cache's key
// space, so no script id can stand for a trigger script. Logic thread only;
// the archive must outlive the cache or be taken back with SetArchive.

#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/script/ClientScript.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class Xr4;
}

class ClientScriptCache {
public:
    static constexpr uint32_t CAPACITY = 128;

    explicit ClientScriptCache(tidemark::Xr4* pArchive = nullptr);
    ClientScriptCache(const ClientScriptCache&) = delete;
    ClientScriptCache& operator=(const ClientScriptCache&) = delete;

    // The archive asked on a miss (null: every miss is absent).
    void SetArchive(tidemark::Xr4* pArchive) { m_pArchive = pArchive; }
    tidemark::Xr4* GetArchive() const { return m_pArchive; }

    vmk::shared_ptr<ClientScript> GetClientScript(int32_t id);
    // `key` is a trigger key computed in 64 bits; one outside int32 names
    // no group and yields nothing.
    vmk::shared_ptr<ClientScript> GetTriggerScript(int64_t key, int32_t triggerKind);

    // The cache's own key of a script id and of a trigger key.
    static uint64_t ScriptKey(int32_t id) { return static_cast<uint32_t>(id); }
    static uint64_t TriggerKey(int32_t key)
    {
        return TRIGGER_KEY_BIT | (static_cast<uint64_t>(static_cast<uint32_t>(key)) << 16);
    }

    // Changes whenever an entry is put (and so possibly another evicted or
    // replaced): a caller that remembered what the cache answered for a key
    // may answer the same while the generation stands.
    uint64_t GetGeneration() const { return m_generation; }
    // Makes the script of `id` the most recently used, as a fetch would;
    // false when it is not cached.
    bool Touch(int32_t id)
    {
        // A recursive gosub touches the script already in front.
        const uint64_t key = ScriptKey(id);
        return key == m_frontKey || Find(key) != nullptr;
    }

    uint32_t GetCount() const { return m_cache.GetCount(); }
    vmk::vector<uint64_t> GetKeysByRecency() const { return m_cache.GetKeysByRecency(); }

private:
    static constexpr uint64_t TRIGGER_KEY_BIT = uint64_t(1) << 63;

    vmk::shared_ptr<ClientScript> Decode(CheckedPacket& packet, uint64_t cacheKey);
    // The cache's lookup, remembering the key it moved to the front.
    const vmk::shared_ptr<ClientScript>* Find(uint64_t key)
    {
        const vmk::shared_ptr<ClientScript>* pFound = m_cache.Find(key);
        if (pFound != nullptr) {
            m_frontKey = key;
        }
        return pFound;
    }
    void Put(uint64_t key, const vmk::shared_ptr<ClientScript>& pScript);

    tidemark::Xr4* m_pArchive;
    uint64_t m_generation = 0;
    // The most recently used key (no script or trigger key is all ones).
    uint64_t m_frontKey = ~uint64_t(0);
    vmk::LRUHashCache<ClientScript> m_cache{CAPACITY};
    // Keys already warned about, so that a bad file asked for every tick
    // warns once; bounded, since keys come from content.
    vmk::unordered_set<uint64_t> m_warned;
};

} // namespace zun
