#pragma once
// The engine-side archive client's content on the device: one SQLite
// database per archive (ids 0 to 61), "%sxr4-%d.zcache" in the cache folder
// ("core-" for a read-only database shipped beside it, empty for the
// writable one), each with a `cache` table of group rows and a
// `cache_index` table holding the archive's index as row 1:
//
//   cache(KEY INTEGER PRIMARY KEY, DATA BLOB, VERSION INTEGER, CRC INTEGER)
//
// KEY is the group id, VERSION the group's version in the index, CRC the
// group's CRC-32 plus the archive's format id (index row: plus 1), DATA the
// group in that format (Xr4DiskCacheRow). Connections run without a
// journal, without syncs and with exclusive locking: the cache can always
// be fetched again, so durability is given up for speed, and every row is
// checked when it is read instead. A database found damaged is deleted and
// created again; its groups are then fetched again.
//
// One thread, "SQLCache-1", owns every connection. The resource provider
// queues reads, writes and deletes from its own thread, reads the group
// states and collects the results; the thread moves queued requests into a
// processing queue ordered by priority, runs them (the writes of one
// archive in one transaction), reads whole archives on request and, when
// idle, checks databases against their indexes, compacts them and closes
// idle connections.
//
// Outside data: the database files. A row that does not decode is deleted
// and answers missing; a damaged database is reset; one that cannot be
// opened is retried a few times with pauses and then left out for the run
// (its requests answer at once). Nothing here stops the program on what a
// file holds. The core database is never written, not even to delete a
// stale row.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"
#include "libs/xr4/Xr4Constants.h"
#include "libs/xr4/caching/Xr4DiskCacheRequest.h"
#include "libs/xr4/caching/Xr4DiskCacheSlot.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <span>

namespace zun {

class Language;
class Xr4DiskCacheOwner;
class Xr4Index;
struct Xr4ArchiveSetSettings;

class Xr4DiskCache {
public:
    static constexpr int32_t ARCHIVE_SLOTS = Xr4Constants::NUM_FIXED_ARCHIVES;
    static constexpr int32_t THREAD_NUMBER = 1;
    // Requests waiting in either queue before queueing moves them over
    // itself; the node pool holds this many for each queue.
    static constexpr uint32_t QUEUE_CAPACITY = 9999;
    // "Vorn", least significant byte first.
    static constexpr uint32_t APPLICATION_ID = 0x6E726F56;
    static constexpr int32_t USER_VERSION = 2;
    // A database is a compaction candidate when more than this share of its
    // pages (in per cent, rounded down) is free.
    static constexpr int32_t VACUUM_FREE_PERCENT = 4;
    // Timers, in milliseconds.
    static constexpr int64_t VALIDATION_DELAY_MS = 2000;
    static constexpr int64_t IDLE_CLOSE_MS = 750;
    static constexpr int64_t COMPACTION_DELAY_MS = 15000;
    static constexpr int64_t FLUSH_PAUSE_MS = 5000;
    static constexpr int64_t IDLE_WAIT_MS = 500;
    // Opens of one database tried in a row before it is left out for the
    // run, and the pause before the first retry (doubling each time).
    static constexpr int32_t MAX_OPEN_ATTEMPTS = 4;
    static constexpr int32_t OPEN_RETRY_PAUSE_MS = 25;
    // The unix file layer of SQLite opens no longer path; a longer one is
    // refused instead of being cut.
    static constexpr size_t MAX_PATH_LENGTH = 512;

    // Whole-archive read states.
    enum FullArchiveState : int32_t {
        FULL_NONE = 0,
        FULL_READ_REQUESTED = 1,
        FULL_CHECK_REQUESTED = 2,
        FULL_READ_DONE = 3,
        FULL_DONE = 4,
    };

    struct Settings {
        // The system cache folder; empty: SystemPaths' cache folder.
        FilePath m_systemCacheFolder;
        // The running instance of the application; -1: SystemPaths'. Only
        // the first instance (0) validates and compacts.
        int32_t m_instanceNumber = -1;
        // The frame clock in milliseconds; null: the application's.
        int64_t (*m_pFrameClockMs)() = nullptr;
        // The steady clock in milliseconds; null: std::chrono's.
        int64_t (*m_pSteadyClockMs)() = nullptr;
        // False: no thread is started and the caller drives the cache with
        // RunRound (tests play the disk-cache thread this way).
        bool m_startThread = true;
    };

    using Request = Xr4DiskCacheRequest;
    using RequestType = Xr4DiskCacheRequest::RequestType;

    // Sets up the archives of `pArchives` and starts the thread. The owner,
    // the language and the settings must outlive the cache. `pLanguage` is
    // the current language (null: the default one).
    Xr4DiskCache(Xr4DiskCacheOwner* pOwner, const char* cacheFolderName, const Language* pLanguage,
                 const Xr4ArchiveSetSettings* pArchives, const Settings& settings);
    Xr4DiskCache(Xr4DiskCacheOwner* pOwner, const char* cacheFolderName, const Language* pLanguage,
                 const Xr4ArchiveSetSettings* pArchives);
    // Stops and joins the thread, which closes every database.
    ~Xr4DiskCache();
    Xr4DiskCache(const Xr4DiskCache&) = delete;
    Xr4DiskCache& operator=(const Xr4DiskCache&) = delete;

    void Start();
    void Stop();

    // Queueing, from the provider's thread. Each marks the group busy and
    // wakes the thread; false (nothing queued) for an archive without
    // settings or a group beyond its state table. The read expects the CRC
    // and version `index` gives the group (its own in the single-entry
    // form).
    bool QueueRead(int32_t archive, int32_t group, const Xr4Index& index, Xr4DiskCacheFormat format,
                   const Priority* pPriority, bool urgent, bool readOnly);
    bool QueueWrite(int32_t archive, int32_t group, vmk::shared_ptr<CheckedPacket> data, int32_t version,
                    int32_t crc, Xr4DiskCacheFormat format);
    bool QueueDelete(int32_t archive, int32_t group);

    // Takes every finished read (leaving none).
    void TakeResults(vmk::vector<Xr4DiskCacheResult>& results);

    // Group states; STATE_MISSING for a group beyond the table.
    Xr4DiskCacheFileStatus GetGroupState(int32_t archive, int32_t group) const;
    // Sizes the archive's state table to groupCount + 1 entries (entries
    // kept keep their state) and clears its whole-archive state: the
    // provider does this when a master index arrives.
    void ResizeArchive(int32_t archive, int32_t groupCount);

    bool IsValidated(int32_t archive) const;
    // Raised by the provider when it has a new index for the archive.
    void SetNeedsValidation(int32_t archive);
    bool HasCoreDatabase(int32_t archive) const;
    bool IsArchiveDisabled(int32_t archive) const;

    // Whole-archive reads (states above) and the count of those the provider
    // has asked for and not yet collected.
    int32_t GetFullArchiveState(int32_t archive) const;
    void SetFullArchiveState(int32_t archive, int32_t state);
    void AddFullArchiveRequests(int32_t delta);
    int32_t GetFullArchiveRequests() const;

    // Whether a database with these page counts is worth compacting.
    static bool IsVacuumCandidate(int32_t freePages, int32_t pageCount)
    {
        return pageCount > 0 && freePages > 0 && int64_t(freePages) * 100 / pageCount > VACUUM_FREE_PERCENT;
    }

    // The database file of the archive; creates the language folder when it
    // is used and missing.
    FilePath GetDatabasePath(int32_t archive, bool core);
    const FilePath& GetCachePath() const { return m_cachePath; }

    // Moves the waiting requests into the processing queue in execution
    // order. The thread does this itself; exposed for callers that drive
    // the cache without it.
    void FlushInsertQueue();
    // One round of the thread's loop. Returns whether it did work. With
    // `mayWait`, an idle round waits for work up to IDLE_WAIT_MS.
    bool RunRound(int32_t threadNumber, bool mayWait);
    // Closes every open database (the thread's last step).
    void CloseAll();

    // The queues' contents in order, for tests.
    void GetQueuedRequests(vmk::vector<Request>& insertQueue, vmk::vector<Request>& processingQueue) const;

private:
    struct ArchiveEntry {
        mutable std::mutex m_mutex;
        vmk::vector<Xr4DiskCacheFileStatus> m_groupInCache;
        bool m_configured = false;
        Xr4DiskCacheFormat m_format = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    };
    struct ProcessingCounts {
        int32_t m_reads = 0;
        int32_t m_writes = 0;
        int32_t m_deletes = 0;
    };
    struct RequestNode;
    class RequestQueue;
    class NodePool;
    enum class ReadOutcome : uint8_t;

    // Set-up.
    void SetUpArchives();
    void DeleteUnusedDatabases();
    bool IsKnownArchive(int32_t archive) const;

    // Databases.
    void OpenSlot(Xr4DiskCacheSlot& slot);
    bool OpenDatabase(Xr4DiskCacheSlot& slot);
    bool ApplyPragmas(Xr4DiskCacheSlot& slot, bool newFile);
    bool CloseSlot(Xr4DiskCacheSlot& slot);
    void EnsureOpen(Xr4DiskCacheSlot& slot);
    void ResetSlotFile(Xr4DiskCacheSlot& slot);
    int PrepareStatement(Xr4DiskCacheSlot& slot, Xr4DiskCacheSlot::Statement which);
    void NoteResultCode(Xr4DiskCacheSlot& slot, int code);
    static int PragmaCallback(void* pSlot, int columnCount, char** ppValues, char** ppNames);
    void SetPageCount(Xr4DiskCacheSlot& slot, int32_t pageCount);

    // Rows.
    bool ReadRow(Xr4DiskCacheSlot& slot, const Request& qi, bool queueLocked);
    bool DecodeRow(std::span<const uint8_t> bytes, const Request& request, Xr4DiskCacheResult& result,
                   bool& damaged);
    bool WriteRow(Xr4DiskCacheSlot& slot, const Request& qi, bool lockQueueOnBusy);
    bool DeleteRow(Xr4DiskCacheSlot& slot, const Request& qi, bool queueLocked);
    bool BeginTransaction(Xr4DiskCacheSlot& slot);
    // A busy END leaves the transaction open and queues a commit: at the
    // front after a batch, at the back when a commit request was busy again
    // (so that other archives' requests get their turn meanwhile).
    bool EndTransaction(Xr4DiskCacheSlot& slot, bool retryAtBack = false);
    void UpdatePageCount(Xr4DiskCacheSlot& slot);
    void SetGroupState(int32_t archive, int32_t group, Xr4DiskCacheFileStatus state);
    void MarkBusy(int32_t archive, int32_t group);
    void AddResult(Xr4DiskCacheResult&& result);
    void AnswerWithoutDatabase(const Request& qi);

    // Whole archives, validation, compaction. The first two answer whether
    // they got anywhere (false: wait and try again).
    bool ValidateArchive(int32_t archive);
    bool ReadAllRows(int32_t archive, vmk::vector<int32_t>& groupsToDelete);
    int32_t ChooseArchiveToVacuum();
    void VacuumArchive(int32_t archive);

    // Queues and the thread.
    bool Queue(Request&& request, bool setTimers, bool flushWhenFull);
    void SortProcessingQueue();
    void Requeue(const Request& qi);
    void QueueCommit(int32_t archive);
    void CountProcessing(const Request& request, int32_t delta);
    void ProcessRequest(const Request& qi);
    void ProcessWriteBatch(const Request& qi);
    static void* ThreadEntry(void* pCache);
    void ThreadMain(int32_t threadNumber);
    void RunLoop(int32_t threadNumber);
    static bool OnCrash(const class CrashException& exception, void* pCache, uint64_t value);
    int64_t FrameClockMs() const;
    int64_t SteadyClockMs() const;
    Xr4DiskCacheSlot& WritableSlot(int32_t archive) { return m_databases[archive]; }

    Xr4DiskCacheOwner* m_pOwner;
    const Xr4ArchiveSetSettings* m_pArchives;
    const Language* m_pLanguage;
    Settings m_settings;
    FilePath m_cacheFolderName;
    FilePath m_cachePath;

    ArchiveEntry m_archivesInCache[ARCHIVE_SLOTS];
    Xr4DiskCacheSlot m_databases[ARCHIVE_SLOTS];
    Xr4DiskCacheSlot m_coreDatabases[ARCHIVE_SLOTS];
    std::atomic<bool> m_hasCoreDatabase[ARCHIVE_SLOTS] = {};
    // Thread number holding each archive (0: free); under the queue mutex.
    int8_t m_archivesInUse[ARCHIVE_SLOTS] = {};

    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_runningThreads{0};
    bool m_threadStarted = false;
    pthread_t m_thread{};
    std::atomic<bool> m_sizesChanged{true};
    // A request came back busy in the last round: the thread pauses briefly
    // instead of retrying at once.
    std::atomic<bool> m_requeued{false};
    int64_t m_lastSizeCheckMs = 0;

    std::unique_ptr<NodePool> m_pNodePool;
    std::unique_ptr<RequestQueue> m_pInsertQueue;
    std::unique_ptr<RequestQueue> m_pProcessingQueue;
    std::atomic<int32_t> m_insertPriorityCounts[4] = {};
    std::atomic<uint32_t> m_insertQueueSize{0};
    ProcessingCounts m_processingCounts[ARCHIVE_SLOTS];
    mutable std::mutex m_insertMutex;
    mutable std::mutex m_queueMutex;
    std::condition_variable m_wake;

    std::atomic<int32_t> m_fullArchiveRequests{0};
    std::atomic<int32_t> m_fullArchiveStates[ARCHIVE_SLOTS] = {};

    std::atomic<int64_t> m_validationNotBeforeMs{0};
    std::atomic<int64_t> m_idleCloseMs{0};
    std::atomic<int64_t> m_compactionTimeMs{0};
    bool m_validationEnabled = true;
    bool m_compactionFinished = false;
    std::atomic<bool> m_validationPending{true};

    std::mutex m_resultMutex;
    vmk::vector<Xr4DiskCacheResult> m_results;
    std::mutex m_compactionMutex;
};

} // namespace zun
