#pragma once
// The per-type state of a configuration record type read one id at a time:
// the configuration archive it reads from (set once by the loading stage)
// and a least-recently-used cache from record id to shared record. Each
// record type keeps one as process-wide state:
//
//   ConfigRecordCache<EnumType> g_enumTypes{ConfigGroups::ENUM, ConfigGroups::RECORD_CACHE_SIZE};
//   vmk::shared_ptr<EnumType> EnumType::Get(int32_t id) { return g_enumTypes.Get(id); }
//
// A record type R is built as R(int32_t id) with its defaults, decoded by
// the shared opcode loop (ConfigRecordDecoder.h) and, when it has one, its
// PostDecode runs on every record built, decoded or left with its defaults
// (fields derived from others hold for a missing file too). Records are shared and not
// changed after decoding; an evicted record lives on while a caller holds it.
//
// Get never returns null and asks the archive once per cache miss:
// - READY: the record is decoded and cached;
// - MISSING (absent group or file, a negative id, an id beyond the group):
//   the record keeps its defaults and is cached like any other;
// - NOTLOADED: the record keeps its defaults and is NOT cached, so that the
//   next call asks again and gets the real record once its group is in;
// - a file that ends inside a payload or before its 0: the record keeps its
//   defaults (none of the cut file's fields) and is cached; the first such
//   file of the type is reported, later ones only counted.
//
// The variable types answer differently (GetOrNull): null while the group is
// not in, and for a missing file either a cached record with the defaults or
// null with nothing cached.
//
// The key of id is the id sign-extended to 64 bits, so id -1 is cached under
// its own key. Logic thread only.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

template <class R>
class ConfigRecordCache {
public:
    ConfigRecordCache(int32_t group, uint32_t capacity)
        : m_group(group)
        , m_cache(capacity)
    {
    }
    ConfigRecordCache(const ConfigRecordCache&) = delete;
    ConfigRecordCache& operator=(const ConfigRecordCache&) = delete;

    // What GetOrNull answers for a file the archive does not hold.
    enum class MissingFiles : uint8_t {
        DEFAULTS, // a record with the defaults, cached
        NONE,     // null; nothing cached
    };

    // The configuration archive; the loading stage calls this once, before
    // any Get. Records of an earlier archive are dropped with it, and the
    // counts and the cut-short report start afresh.
    void SetProvider(vmk::shared_ptr<Xr4> config)
    {
        m_pConfig = std::move(config);
        m_cache.Clear();
        m_pLastBuilt = nullptr;
        m_cutShort = 0;
        m_built = 0;
    }
    const vmk::shared_ptr<Xr4>& GetProvider() const { return m_pConfig; }

    vmk::shared_ptr<R> Get(int32_t id)
    {
        const uint64_t key = KeyOf(id);
        if (const vmk::shared_ptr<R>* pHit = m_cache.Find(key)) {
            return *pHit;
        }
        return Build(id, key, Absent::DEFAULTS_UNCACHED, MissingFiles::DEFAULTS);
    }

    // The record as Get gives it, by reference: valid until the next Get or
    // GetRef of this type. For hot reads that take a field or two and keep
    // nothing (the var-bit read), which skip the shared count's two atomic
    // operations.
    const R& GetRef(int32_t id)
    {
        const uint64_t key = KeyOf(id);
        if (const vmk::shared_ptr<R>* pHit = m_cache.Find(key)) {
            return **pHit;
        }
        // Held here too: a record of a group not in yet is not cached.
        m_pLastBuilt = Build(id, key, Absent::DEFAULTS_UNCACHED, MissingFiles::DEFAULTS);
        return *m_pLastBuilt;
    }

    // The variable types' getter: a decoded record when the file is there;
    // null, with nothing cached, while the group is not in; for a missing
    // file what `missing` says.
    vmk::shared_ptr<R> GetOrNull(int32_t id, MissingFiles missing)
    {
        const uint64_t key = KeyOf(id);
        if (const vmk::shared_ptr<R>* pHit = m_cache.Find(key)) {
            return *pHit;
        }
        return Build(id, key, Absent::NONE, missing);
    }

    // Empties the cache; records held by callers live on.
    void Clear()
    {
        m_cache.Clear();
        m_pLastBuilt = nullptr;
    }

    // The cached record of the id, made the most recently used; null on a
    // miss, with nothing asked of the archive.
    vmk::shared_ptr<R> FindCached(int32_t id)
    {
        const vmk::shared_ptr<R>* pHit = m_cache.Find(KeyOf(id));
        return pHit != nullptr ? *pHit : nullptr;
    }

    int32_t GetGroup() const { return m_group; }
    const vmk::LRUHashCache<R>& GetCache() const { return m_cache; }
    // Files of this type that ended inside a payload or before their 0.
    uint32_t GetCutShortCount() const { return m_cutShort; }
    // Records built (the archive asked, the record decoded or given its
    // defaults): the work that the cache, and anything that shares records
    // between lookups, saves.
    uint64_t GetBuiltCount() const { return m_built; }

    static uint64_t KeyOf(int32_t id) { return uint64_t(int64_t(id)); }

private:
    // What a record of a group not in yet gives.
    enum class Absent : uint8_t { DEFAULTS_UNCACHED, NONE };

    // Out of line of the hit path, which stays a lookup and a copy.
    [[gnu::noinline]] vmk::shared_ptr<R> Build(int32_t id, uint64_t key, Absent notLoaded, MissingFiles missing)
    {
        ZUN_ASSERT_MSG(m_pConfig, "configuration group %d read before its provider was set", m_group);
        vmk::shared_ptr<zun::CheckedPacket> file;
        const DataStatus* status = m_pConfig->GetFile(file, m_group, id);
        const bool ready = status == DataStatus::READY && file;
        if (!ready && (status == DataStatus::NOTLOADED ? notLoaded == Absent::NONE : missing == MissingFiles::NONE)) {
            return nullptr;
        }
        ++m_built;
        vmk::shared_ptr<R> record = vmk::make_shared<R>(id);
        if (ready) {
            const ConfigRecordDecodeResult result = DecodeConfigRecord(*record, *file);
            if (!result.IsComplete()) {
                if (m_cutShort++ == 0) {
                    ReportCutShortRecord(m_group, id, result.m_opcodePos, result.m_opcode, file->GetSize());
                }
                record = vmk::make_shared<R>(id);
            }
        }
        RunPostDecode(*record);
        if (!ready && status == DataStatus::NOTLOADED) {
            return record;
        }
        // Cost 1 against a capacity of at least 1 always fits.
        const bool stored = m_cache.Put(key, record, 1);
        ZUN_ASSERT(stored);
        return record;
    }

    int32_t m_group;
    vmk::shared_ptr<Xr4> m_pConfig;
    vmk::LRUHashCache<R> m_cache;
    vmk::shared_ptr<R> m_pLastBuilt;
    uint32_t m_cutShort = 0;
    uint64_t m_built = 0;
};

} // namespace zun::tidemark
