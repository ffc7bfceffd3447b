#pragma once
// A loader of the legacy archives without threads, files or network: it
// serves containers it was given, keyed (archive, group) as the content
// server keys them (archive 255 holds each archive's index as group
// `archive` and the master index as group 255). For tests of archives and
// of everything that reads content through them.
//
//   MemoryLoader loader;
//   loader.AddArchive(2, builder);          // index and groups of archive 2
//   loader.SetMasterIndexFromIndexes();
//   Xr4* pArchive = loader.Open(2);
//   loader.Update();                         // master index, then the indexes
//
// Opening the first archive queues the master index; the first Update
// delivers it. With immediate delivery (the default) an urgent request is
// then served inside RequestGroup, as a cache hit would be, so one Update
// decodes every opened archive's index; otherwise each request waits in the
// list until the next Update. A container whose CRC-32 does not match the request's (when
// the request names one) is not delivered, as the cache and the content
// server would refuse it.

#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <map>
#include <utility>

namespace zun::testcontent {

class MemoryLoader : public tidemark::Xr4Loader {
public:
    void SetContainer(int32_t archive, int32_t group, Bytes container);
    void RemoveContainer(int32_t archive, int32_t group);
    // The archive's index (written with `protocol`, in a container of
    // `indexCompression`) and every group.
    void AddArchive(int32_t id, const ArchiveBuilder& builder, uint8_t protocol = 6,
                    Compression indexCompression = Compression::GZIP);
    // A master index listing the CRC of every index set so far.
    void SetMasterIndexFromIndexes();
    void SetImmediate(bool immediate) { m_immediate = immediate; }

    // Opens the archive (no discarding, no prefetching) and returns it.
    tidemark::Xr4* Open(int32_t archive, bool discardPacked = false, bool discardUnpacked = false,
                        bool prefetchAll = false);

    // How often a key's container was handed over (urgent or prefetch).
    int32_t GetDeliveries(int32_t archive, int32_t group) const;
    // How often a key's container was refused for its CRC.
    int32_t GetCrcMismatches(int32_t archive, int32_t group) const;

    // Delivers every queued request whose container is here, in list order.
    void Update() override;
    vmk::shared_ptr<tidemark::Xr4>* OpenArchive(int32_t archiveId, bool discardPacked, bool discardUnpacked,
                                                bool prefetchAll, int32_t* pError) override;
    void Stop() override {}
    int32_t GetGroupPercent(int32_t, int32_t) override { return 0; }
    int32_t GetIndexPercent(int32_t) override { return 0; }
    const DataStatus* FetchNow(const tidemark::Xr4RequestKey& key, const tidemark::Xr4RequestRecord& record) override;

private:
    using Key = std::pair<int32_t, int32_t>;

    bool MayIssue(const tidemark::Xr4RequestKey& key) const;
    // False when nothing (or a mismatching container) is here.
    bool Deliver(const tidemark::Xr4RequestKey& key, const tidemark::Xr4RequestRecord& record);

    std::map<Key, Bytes> m_containers;
    std::map<Key, int32_t> m_deliveries;
    std::map<Key, int32_t> m_mismatches;
    bool m_immediate = true;
    bool m_anyOpened = false;
};

} // namespace zun::testcontent
