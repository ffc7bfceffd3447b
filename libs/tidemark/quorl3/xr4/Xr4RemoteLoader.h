#pragma once
// The loader the client uses: it owns the archive cache with its thread and
// the content-server connection with its thread, issues what the request
// list asks for (at most 200 requests in flight) and delivers what comes
// back. Everything except the two threads' own work runs on the logic
// thread, which calls Update once per tick.
//
// Where the legacy design left gaps, this one:
// - asks the content server for the master index first and takes the cached
//   copy only when the server cannot be reached or does not answer in time;
//   a cached copy whose indexes keep failing their CRC is dropped and the
//   master index is asked for again;
// - backs off per key after a failed fetch (a failed CRC or a broken
//   reply), and gives a group (or an index) up after a few attempts: it is
//   missing for the rest of the run;
// - asks again for everything sent on a connection that was lost.

#include "libs/hal/file/FilePath.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "libs/tidemark/quorl3/xr4/Xr4NetThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4RequestData.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <memory>

namespace zun::tidemark {

class Xr4RemoteLoader final : public Xr4Loader {
public:
    static constexpr uint32_t MAX_IN_FLIGHT = 200;
    // Connection states.
    static constexpr int32_t CONNECTION_IDLE = 0;
    static constexpr int32_t CONNECTION_CONNECTING = 1;
    static constexpr int32_t CONNECTION_CONNECTED = 2;
    // OpenArchive's error once the master index has arrived.
    static constexpr int32_t ERROR_TOO_LATE = 22;

    struct Settings {
        Xr4NetThread::Settings m_net;
        // How long the master index may take from the content server before
        // the cached copy is used.
        int32_t m_masterIndexWaitMs = 10000;
        // The first retry of a failed fetch waits this long; every further
        // failure doubles it, up to the maximum.
        int32_t m_retryDelayMs = 1000;
        int32_t m_maxRetryDelayMs = 30000;
        // Failed fetches of one group or index before it is given up.
        int32_t m_maxFetchAttempts = 5;
        // Index CRC failures that make a cached master index suspect.
        int32_t m_indexFailuresBeforeMasterRefetch = 2;
    };

    Xr4RemoteLoader();
    explicit Xr4RemoteLoader(const Settings& settings);
    ~Xr4RemoteLoader() override;

    // Prepares the cache in `cacheFolder` (empty: no cache) and starts the
    // connection to the first usable host of the null-terminated list.
    // Returns 0 or the cache's error code.
    int32_t Start(const FilePath& cacheFolder, const char* const* ppHosts);

    void Update() override;
    vmk::shared_ptr<Xr4>* OpenArchive(int32_t archiveId, bool discardPacked, bool discardUnpacked, bool prefetchAll,
                                      int32_t* pError) override;
    void Stop() override;
    int32_t GetGroupPercent(int32_t archive, int32_t group) override;
    // The transfer of the archive's index (group `archive` of archive 255).
    int32_t GetIndexPercent(int32_t archive) override;
    const DataStatus* FetchNow(const Xr4RequestKey& key, const Xr4RequestRecord& record) override;
    int32_t GetConnectionState() const { return m_connectionState; }
    uint64_t GetInFlightCount() const { return m_inFlight.size(); }
    bool IsMasterIndexFromCache() const { return m_masterIndexFromCache; }
    Xr4LocalCache* GetCache() { return m_pCache.get(); }
    Xr4NetThread* GetNetThread() { return m_pNetThread.get(); }
    // Groups and indexes given up on since the start.
    uint32_t GetGivenUpCount() const { return m_givenUp; }

private:
    struct RetryState {
        int32_t m_failures = 0;
        int64_t m_notBeforeMs = 0;
    };

    static uint64_t KeyOf(const Xr4RequestKey& key)
    {
        return (uint64_t(uint32_t(key.m_archive)) << 32) | uint32_t(key.m_group);
    }
    static int64_t NowMs();
    void ProcessFinished();
    void IssueRequests();
    void Deliver(Xr4RequestData& record, bool fromList);
    void Finish(Xr4RequestData* pRecord);
    Xr4RequestData& InFlightRecord(const Xr4RequestKey& key);
    void RemoveInFlight(const Xr4RequestKey& key);
    // Takes the request off the list for good.
    void DropRequest(const Xr4RequestKey& key);
    // A fetch that failed for the group's own sake: wait before the next
    // attempt, and give up after the last.
    void NoteFailure(const Xr4RequestKey& key, int32_t result);
    void GiveUp(const Xr4RequestKey& key);
    bool TryMasterIndexFromCache();
    void RefetchMasterIndex();
    void QueueMasterIndex();

    const Settings m_settings;
    vmk::unordered_map<uint64_t, std::unique_ptr<Xr4RequestData>> m_inFlight;
    Xr4RequestStack m_done;
    int32_t m_connectionState = CONNECTION_IDLE;
    bool m_downloadedSinceFlush = false;
    bool m_masterIndexRequested = false;
    // Master index: where it came from and what the cache may still offer.
    bool m_masterIndexFromCache = false;
    bool m_masterCacheTried = false;
    bool m_masterCacheRefused = false;
    bool m_serverUnreachable = false;
    int64_t m_masterQueuedAtMs = 0;
    int32_t m_indexCrcFailures = 0;
    vmk::unordered_map<uint64_t, RetryState> m_retries;
    uint32_t m_givenUp = 0;
    std::unique_ptr<Xr4NetThread> m_pNetThread;
    std::unique_ptr<Xr4LocalCache> m_pCache;
    bool m_stopped = false;
};

} // namespace zun::tidemark
