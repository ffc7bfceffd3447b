#pragma once
// What engine code asks for archive content: an archive's index, its master
// index, files and groups, and fetches to start. Every answer is READY (the
// result is filled in), NOTLOADED (ask again later) or MISSING. Nothing
// blocks unless the caller asks for it (the wait flag of GetFile).
//
// The engine's own provider serves up to 62 archives. Indexes come from the
// signed master index, the disk cache or the content server; groups from
// the memory cache, else the disk cache (Xr4DiskCache, its own thread),
// else the content server through the archive worker (Xr4WorkerThread, its
// own thread, over TCP or HTTP). The caches are created with the first
// master index. The client derives its provider over the legacy archives
// from this one and overrides every operation; its worker never starts.
//
// Threads: the operations, Update and the worker's results (delivered by
// TaskRunnerManager::DispatchPostedMessages) belong to the thread that owns
// the provider. The disk-cache thread asks for indexes (GetReadyIndex),
// which are shared and replaced, never changed in place.
//
// Sending: server requests wait in four priority queues (one per Priority
// id, urgent before prefetch, then by archive and group). Update hands them
// to the worker most urgent queue first, as far as the windows allow (the
// requests a queue of the worker can hold at once), marks them sent and
// counts them in flight; a result takes them out. A request the worker
// could not send comes back with "not sent" and goes out again after the
// retry pause. Update also asks for the master index when none is held
// (over TCP, then over HTTP for archives fetched that way) and takes the
// disk cache's finished reads.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4Constants.h"
#include "libs/xr4/caching/Xr4DiskCache.h"
#include "libs/xr4/caching/Xr4DiskCacheOwner.h"
#include "libs/xr4/worker/Xr4WorkerSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace zun {

class Language;
class LaunchSettings;
class ModeGame;
class Priority;
class Xr4Index;
class Xr4LocalModeLoader;
class Xr4MasterIndex;
class Xr4MasterIndexKey;
class Xr4MemoryCache;
class Xr4WorkerThread;
struct Xr4Archive;
struct Xr4ArchiveSetSettings;
struct Xr4WorkerRequestMessage;
struct Xr4WorkerResult;

class Xr4ResourceProvider : public Xr4DiskCacheOwner {
public:
    static constexpr int32_t ARCHIVES = Xr4Constants::NUM_FIXED_ARCHIVES;
    static constexpr int32_t PRIORITIES = 4;
    // Server requests in flight per class; a new one is refused above it.
    static constexpr int32_t MAX_SERVER_REQUESTS = 1500;
    // Disk reads in flight over a priority and every more urgent one.
    static constexpr int32_t MAX_DISK_REQUESTS = 9999;
    // Archive states.
    enum ArchiveState : int32_t {
        ARCHIVE_IDLE = 0,
        ARCHIVE_DISK_REQUESTED = 1,
        ARCHIVE_SERVER_REQUESTED = 2,
        ARCHIVE_HELD = 3,
    };

    struct Config {
        const char* m_storeName = "";
        // Content-server addresses ("host:port") and the HTTP base address.
        const char* m_primaryAddress = "";
        const char* m_httpBaseAddress = "";
        const char* m_secondaryAddress = "";
        const LaunchSettings* m_pLaunchSettings = nullptr;
        // The game sent to the worker (null: this client's) and the
        // language of translated archives' caches (null: the default).
        const ModeGame* m_pModeGame = nullptr;
        const Language* m_pLanguage = nullptr;
        std::span<const uint8_t> m_handshakeBlock;
        int32_t m_wordCount = 0;
        Xr4ArchiveSetSettings* m_pArchiveSet = nullptr;
        bool m_diskCacheEnabled = false;
        // The public key that checks master indexes; null: the key of the
        // default settings (the project's own). A master index is never
        // accepted without a key.
        const Xr4MasterIndexKey* m_pMasterIndexKey = nullptr;
        // Null: the defaults.
        const Xr4WorkerSettings* m_pWorkerSettings = nullptr;
        const Xr4DiskCache::Settings* m_pDiskCacheSettings = nullptr;
        uint32_t m_memoryCacheBytes = 64u << 20;
        // Monotonic milliseconds; null: the steady clock.
        int64_t (*m_pClockMs)() = nullptr;
        // Pause before a request the worker could not send, or a master
        // index that failed, is asked for again.
        int64_t m_retryDelayMs = 250;
        // How long GetFile's wait waits for the disk cache at most.
        int64_t m_diskWaitMs = 5000;
        // Requests handed to the worker and not answered yet, at most: per
        // class over TCP (its queue holds 500 of each), and over HTTP (its
        // queue holds 20).
        int32_t m_tcpWindow = 500;
        int32_t m_httpWindow = 20;
    };

    explicit Xr4ResourceProvider(const Config& config);
    virtual ~Xr4ResourceProvider();
    Xr4ResourceProvider(const Xr4ResourceProvider&) = delete;
    Xr4ResourceProvider& operator=(const Xr4ResourceProvider&) = delete;

    // READY when the archive's index is held; otherwise starts its fetch.
    virtual const DataStatus* RequestIndex(const Xr4Archive& archive);
    // RequestIndex, then the index on READY (null otherwise). The index
    // stays valid for the provider's life.
    virtual const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive);
    virtual const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive);
    virtual const DataStatus* GetMasterIndex(const Xr4MasterIndex*& pMasterIndex);
    // MISSING when the index lacks the file; READY when its group is held;
    // otherwise starts the fetch.
    virtual const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file,
                                          const Priority* pPriority, bool urgent);
    // Starts a prefetch of the group into the disk cache when it is not there.
    virtual const DataStatus* CacheGroup(const Xr4Archive& archive, int32_t group, bool& fetchStarted);
    virtual const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                                      int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                                      bool wait);
    virtual const DataStatus* GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive,
                                       int32_t group, const Priority* pPriority, bool urgent, bool eraseAfter);
    // True once every group of the archive has been read into the disk cache.
    virtual bool RequestFullArchive(const Xr4Archive& archive);

    // The step the owner runs on its thread (every frame): the disk cache's
    // finished reads, master-index fetches, and waiting requests to the
    // worker.
    void Update();
    // One worker result (what the worker's message handler calls).
    void OnWorkerMessage(const vmk::shared_ptr<Packet>& message);
    void HandleResult(const Xr4WorkerResult& result);

    // The master index as it was received, checked like a fetched one (its
    // signature, at most 62 archives) and applied; false, with the held one
    // kept, when it does not check out. The provider keeps no master index
    // on disk: an owner that starts without a server at hand gives back
    // the one it kept (GetMasterIndexContainer), and the caches serve what
    // they hold for it.
    bool SetMasterIndex(std::span<const uint8_t> container);
    const vmk::vector<uint8_t>& GetMasterIndexContainer() const { return m_masterIndexContainer; }

    // Xr4DiskCacheOwner, on the disk-cache thread.
    vmk::shared_ptr<const Xr4Index> GetReadyIndex(int32_t archiveId) override;
    bool IsLocalMode() const override { return m_localMode.load(std::memory_order_relaxed); }

    // Local mode: groups come from loaders of archives on the device.
    void SetLocalModeLoader(int32_t archiveId, std::unique_ptr<Xr4LocalModeLoader> loader);
    void SetLocalMode(bool localMode) { m_localMode.store(localMode, std::memory_order_relaxed); }

    const vmk::string& GetStoreName() const { return m_storeName; }
    const vmk::string& GetPrimaryAddress() const { return m_primaryAddress; }
    const vmk::string& GetHttpBaseAddress() const { return m_httpBaseAddress; }
    const vmk::string& GetSecondaryAddress() const { return m_secondaryAddress; }
    const LaunchSettings* GetLaunchSettings() const { return m_pLaunchSettings; }
    Xr4ArchiveSetSettings* GetArchiveSet() const { return m_pArchiveSet; }
    bool IsDiskCacheEnabled() const { return m_diskCacheEnabled; }
    bool IsHttpAvailable() const { return m_httpAvailable; }
    // Whether the worker thread runs; its start needs the runner's name to
    // be registered with the task-runner manager.
    bool HasWorker() const { return m_pWorker != nullptr; }
    const Xr4MasterIndex* GetHeldMasterIndex() const { return m_pMasterIndex.get(); }
    const Xr4MasterIndexKey& GetMasterIndexKey() const { return *m_pMasterIndexKey; }
    const vmk::shared_ptr<CheckedPacket>& GetConfigureTask() const { return m_configureTask; }

    // State, for tests and diagnostics.
    int32_t GetArchiveState(int32_t archiveId) const { return m_archiveState[archiveId]; }
    int32_t GetServerRequestCount(bool urgent) const
    {
        return urgent ? m_serverUrgentRequestCount : m_serverPrefetchRequestCount;
    }
    int32_t GetDiskRequestCount(int32_t priorityId) const { return m_diskRequestCount[priorityId]; }
    // The pending server request of the group, or null.
    const Xr4WorkerRequestMessage* FindPendingRequest(int32_t archiveId, int32_t groupId) const;
    uint32_t GetQueuedRequestCount(int32_t priorityId) const;
    int32_t GetConnectionFailures() const { return m_connectionFailures; }
    int32_t GetConnectionStatus() const { return m_connectionStatus; }
    Xr4DiskCache* GetDiskCache() const { return m_pDiskCache.get(); }
    Xr4MemoryCache* GetMemoryCache() const { return m_pMemoryCache.get(); }
    Xr4WorkerThread* GetWorker() const { return m_pWorker.get(); }

protected:
    // The engine behaviour of the operations; the client's overrides leave
    // it alone.
    struct RequestOrder {
        bool operator()(const vmk::shared_ptr<Xr4WorkerRequestMessage>& a,
                        const vmk::shared_ptr<Xr4WorkerRequestMessage>& b) const;
    };
    using PriorityQueue = vmk::flat_set<vmk::shared_ptr<Xr4WorkerRequestMessage>, RequestOrder>;
    // Answers of a disk read.
    enum class DiskRead : uint8_t { TAKEN, ABSENT };

    int64_t NowMs() const;
    bool CheckArchive(const Xr4Archive& archive) const;
    const Xr4Index& CurrentIndex(int32_t archiveId) const;
    bool IsIndexEmpty(const Xr4Index& index) const;
    bool PassesFileCheck(const Xr4Index& index, int32_t group, int32_t file) const;
    void ReplaceIndex(int32_t archiveId, Xr4Index&& index);
    void ReplaceCoreIndex(int32_t archiveId, Xr4Index&& index);
    const DataStatus* FetchIndex(int32_t archiveId);
    void PostIndexTask(int32_t archiveId);
    DiskRead ReadFromDisk(int32_t archiveId, int32_t group, const Priority* pPriority, bool urgent);
    void RequestFromServer(int32_t archiveId, int32_t group, const Priority* pPriority, bool urgent);
    void LoadLocally(int32_t archiveId, int32_t group);
    void RemoveFromQueue(const vmk::shared_ptr<Xr4WorkerRequestMessage>& record);
    void ApplyMasterIndex();
    bool AcceptMasterIndex(std::span<const uint8_t> bytes, std::unique_ptr<Xr4MasterIndex>& out);
    void CompareHttpMasterIndex();
    void TakeDiskResults();
    void OnDiskHit(const Xr4DiskCacheResult& result);
    void OnDiskMiss(const Xr4DiskCacheResult& result);
    void FinishDiskRead(const Xr4DiskCacheResult& result);
    void OnGroupResult(const Xr4WorkerResult& result);
    void OnIndexResult(const Xr4WorkerResult& result);
    void PostTask(vmk::shared_ptr<CheckedPacket> task);
    void AskForMasterIndexes();
    void SendRequests();

    vmk::shared_ptr<Xr4WorkerThread> m_pWorker;
    vmk::shared_ptr<CheckedPacket> m_configureTask;
    vmk::string m_storeName;
    vmk::string m_primaryAddress;
    vmk::string m_httpBaseAddress;
    vmk::string m_secondaryAddress;
    vmk::vector<uint8_t> m_handshakeBlock;
    int32_t m_wordCount = 0;
    Xr4ArchiveSetSettings* m_pArchiveSet = nullptr;
    const Xr4MasterIndexKey* m_pMasterIndexKey = nullptr;
    std::atomic<bool> m_localMode{false};
    std::unique_ptr<Xr4LocalModeLoader> m_localModeLoaders[ARCHIVES];
    std::unique_ptr<Xr4MemoryCache> m_pMemoryCache;
    std::unique_ptr<Xr4DiskCache> m_pDiskCache;
    // Group -> priority id of the read in flight.
    vmk::flat_map<int32_t, int32_t> m_pendingDiskReads[ARCHIVES];
    int32_t m_diskRequestCount[PRIORITIES] = {};
    mutable std::mutex m_queueLocks[PRIORITIES];
    mutable std::mutex m_archiveLocks[ARCHIVES];
    vmk::flat_map<int32_t, vmk::shared_ptr<Xr4WorkerRequestMessage>> m_pendingRequests[ARCHIVES];
    PriorityQueue m_priorityQueues[PRIORITIES];
    bool m_messageSeen = false;
    int32_t m_serverUrgentRequestCount = 0;
    int32_t m_serverPrefetchRequestCount = 0;
    // Sent and not answered, by transport (urgent TCP, prefetch TCP, HTTP),
    // for the windows.
    int32_t m_inFlight[3] = {};
    bool m_tcpMasterIndexRequested = false;
    std::unique_ptr<Xr4MasterIndex> m_pMasterIndex;
    vmk::vector<uint8_t> m_masterIndexContainer;
    bool m_httpMasterIndexRequested = false;
    bool m_httpAvailable = false;
    std::unique_ptr<Xr4MasterIndex> m_pHttpMasterIndex;
    int64_t m_masterIndexRetryMs = 0;
    int64_t m_httpMasterIndexRetryMs = 0;
    int64_t m_resendNotBeforeMs = 0;
    int32_t m_archiveState[ARCHIVES] = {};
    int32_t m_connectionFailures = 0;
    int32_t m_connectionStatus = 0;
    // Current indexes, shared with the disk-cache thread under the mutex.
    mutable std::mutex m_indexMutex;
    vmk::shared_ptr<const Xr4Index> m_indexes[ARCHIVES];
    vmk::shared_ptr<const Xr4Index> m_coreIndexes[ARCHIVES];
    // The core row was read (found or not).
    bool m_coreIndexChecked[ARCHIVES] = {};
    // Indexes replaced while callers may still hold them.
    vmk::vector<vmk::shared_ptr<const Xr4Index>> m_retiredIndexes;
    std::unique_ptr<Xr4Index> m_expectedIndexes[ARCHIVES];
    bool m_diskCacheEnabled = false;
    const LaunchSettings* m_pLaunchSettings = nullptr;
    const ModeGame* m_pModeGame = nullptr;
    const Language* m_pLanguage = nullptr;
    Xr4WorkerSettings m_workerSettings;
    Xr4DiskCache::Settings m_diskCacheSettings;
    uint32_t m_memoryCacheBytes;
    int64_t (*m_pClockMs)() = nullptr;
    int64_t m_retryDelayMs;
    int64_t m_diskWaitMs;
    int32_t m_tcpWindow;
    int32_t m_httpWindow;
};

} // namespace zun
