#pragma once
// The archive cache files: one data file of 520-byte sectors shared by all
// archives ("main_file_cache.dat2") and one index file per archive
// ("main_file_cache.idx" + the archive number) with a 6-byte entry per group.
//
//   index entry (at group x 6): length (3 bytes), first sector (3 bytes;
//                               0 = not cached), big-endian
//   sector (at sector x 520):   group (2), part (2), next sector (3; 0 in
//                               the last), archive (1), 512 data bytes
//
// A group of n bytes takes max(1, ceil(n / 512)) sectors; the last one's
// unused bytes are zeros. Sector 0 is never used for data.
//
// Threads: the loader's thread looks entries up, reads urgent groups at
// once through a read-only handle and writes index entries
// (CompleteWrites); the cache thread ("Xr4LocalCache") reads prefetches and
// writes every group that arrives, through its own read-write handle; the
// net thread hands groups over with QueueWrite. Records travel on lock-free
// stacks. Everything read back is checked: sector headers, the chain and
// the CRC-32; a failure is a miss, never a stop.

#include "libs/hal/file/FilePath.h"
#include "libs/tidemark/quorl3/xr4/Xr4CacheFile.h"
#include "libs/tidemark/quorl3/xr4/Xr4RequestData.h"
#include "libs/vmk/Containers.h"
#include "libs/xr4/DataStatus.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zun::tidemark {

class Xr4LocalCache {
public:
    static constexpr uint32_t SECTOR_SIZE = 520;
    static constexpr uint32_t SECTOR_HEADER_SIZE = 8;
    static constexpr uint32_t SECTOR_DATA_SIZE = 512;
    static constexpr uint32_t INDEX_ENTRY_SIZE = 6;
    // Groups of this many bytes or more are neither read nor written.
    static constexpr uint32_t MAX_GROUP_LENGTH = uint32_t(1) << 24;
    // Sector headers carry 16 bits of the group id.
    static constexpr int32_t MAX_GROUP_ID = 65534;
    static constexpr int32_t ARCHIVE_COUNT = 21;
    static constexpr uint32_t INDEX_ARCHIVE = 255;
    static constexpr const char* DATA_FILE_NAME = "main_file_cache.dat2";
    static constexpr const char* INDEX_FILE_PREFIX = "main_file_cache.idx";
    // Handles: index files are whole in memory; the data file's handles
    // keep windows of 5 200 000 bytes.
    static constexpr uint32_t INDEX_PAGE_SIZE = 6144;
    static constexpr uint32_t READ_WRITE_PAGE_SIZE = 520;
    static constexpr uint32_t READ_WRITE_PAGES = 10000;
    static constexpr uint32_t READ_ONLY_PAGE_SIZE = 5200;
    static constexpr uint32_t READ_ONLY_PAGES = 1000;
    // Init's error when the data file's first sector cannot be written.
    static constexpr int32_t ERROR_FIRST_SECTOR = 5;

    // Finished records (reads, and writes once their entry is stored) go to
    // `pDone`.
    explicit Xr4LocalCache(Xr4RequestStack* pDone);
    // Stops the thread if it runs.
    ~Xr4LocalCache();
    Xr4LocalCache(const Xr4LocalCache&) = delete;
    Xr4LocalCache& operator=(const Xr4LocalCache&) = delete;

    // Prepares the folder (created when missing), opens the index file of
    // archive 255 and the data file, and starts the thread whatever the
    // result. Returns 0 or the first error. An empty folder opens nothing:
    // every lookup misses and received groups go straight back.
    int32_t Init(const FilePath& folder);
    // Opens (creating) the index file of archive 0 to 20 or 255.
    int32_t OpenIndexFile(int32_t archive);

    // Prefetch lookup: MISSING, or NOTLOADED with the record queued for the
    // cache thread.
    const DataStatus* QueueRead(Xr4RequestData* pRecord);
    // Urgent lookup on the calling (loader's) thread: READY with the group in
    // the record's packet, or MISSING.
    const DataStatus* ReadNow(Xr4RequestData* pRecord);
    // A group that arrived from the network (any thread): written on the
    // cache thread, or handed straight back without a cache folder.
    void QueueWrite(Xr4RequestData* pRecord);
    // Loader's thread: stores the index entries of the groups written since
    // the last call and hands their records on to the done stack.
    void CompleteWrites();
    // Queues the flush marker unless one is on its way; true when queued.
    bool QueueFlush();
    bool IsFlushPending() const { return m_flushPending; }
    // Ends the thread after what is queued, then completes the last writes.
    void Stop();

    bool HasFolder() const { return !m_cacheLocation.empty(); }
    const FilePath& GetFolder() const { return m_cacheLocation; }
    // Groups whose cached copy failed: lookups miss until a write succeeds.
    void MarkBad(uint32_t archive, int32_t group);
    bool IsBad(uint32_t archive, int32_t group) const;

    // The sector reader and writer, for the cache thread, the immediate reads
    // and tests. ReadSectors fills the record's packet (sized to the length)
    // from the chain at its first sector; WriteSectors stores the packet.
    bool ReadSectors(Xr4CacheFile& handle, Xr4RequestData& record);
    bool WriteSectors(Xr4RequestData& record);
    // Data file handles (the read-write one belongs to the cache thread).
    Xr4CacheFile& GetReadOnlyHandle() { return m_readOnly; }
    uint32_t GetSectorCount() const { return m_sectorCount; }

    static FilePath IndexFileName(const FilePath& folder, uint32_t archive);

private:
    const DataStatus* LookUp(Xr4RequestData& record);
    Xr4CacheFile* IndexFileFor(uint32_t archive);
    int32_t OpenDataFile();
    bool IsExcluded(const Xr4RequestData& record) const;
    void PushIncoming(Xr4RequestData* pRecord);
    void ThreadMain();
    bool ReadSectorsFrom(Xr4CacheFile& handle, Xr4RequestData& record);
    bool AppendChain(Xr4RequestData& record);
    bool OverwriteChain(Xr4RequestData& record);
    static uint64_t BadKey(uint32_t archive, int32_t group)
    {
        return (uint64_t(archive) << 32) | uint32_t(group);
    }

    FilePath m_cacheLocation;
    Xr4CacheFile m_indexFile255;
    Xr4CacheFile m_indexFiles[ARCHIVE_COUNT];
    Xr4CacheFile m_readWrite;
    Xr4CacheFile m_readOnly;
    // Cache thread only, once started.
    uint32_t m_sectorCount = 0;
    vmk::unordered_set<uint64_t> m_badGroups;
    Xr4RequestStack m_incoming;
    Xr4RequestStack m_written;
    Xr4RequestStack* m_pDone;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_wake = false;
    Xr4RequestData m_flushMarker;
    Xr4RequestData m_stopMarker;
    bool m_flushPending = false;
    // A key that matches no request: nothing is excluded from the cache.
    uint32_t m_excludedArchive = UINT32_MAX;
    int32_t m_excludedGroup = INT32_MIN;
    std::thread m_thread;
};

} // namespace zun::tidemark
