#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"

#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4Log.h"

#include <algorithm>
#include <chrono>

namespace zun::tidemark {

namespace {

constexpr Xr4RequestKey MASTER_INDEX_KEY{Xr4Loader::INDEX_ARCHIVE, Xr4Loader::MASTER_INDEX_GROUP};

bool IsIndexKey(const Xr4RequestKey& key)
{
    return key.m_archive == Xr4Loader::INDEX_ARCHIVE && key.m_group != Xr4Loader::MASTER_INDEX_GROUP;
}

} // namespace

Xr4RemoteLoader::Xr4RemoteLoader() : Xr4RemoteLoader(Settings{}) {}

Xr4RemoteLoader::Xr4RemoteLoader(const Settings& settings) : m_settings(settings) {}

Xr4RemoteLoader::~Xr4RemoteLoader()
{
    Stop();
    // Connection events are records of their own; every other record
    // belongs to the in-flight map.
    for (Xr4RequestData* pList = m_done.TakeAll(); pList != nullptr;) {
        Xr4RequestData* pRecord = pList;
        pList = pList->m_pNext;
        if (pRecord->m_origin == Xr4RequestData::ORIGIN_CONNECTION_EVENT) {
            delete pRecord;
        }
    }
}

int64_t Xr4RemoteLoader::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t Xr4RemoteLoader::Start(const FilePath& cacheFolder, const char* const* ppHosts)
{
    ZUN_ASSERT(!m_pCache);
    m_pCache = std::make_unique<Xr4LocalCache>(&m_done);
    const int32_t error = m_pCache->Init(cacheFolder);
    if (error != 0) {
        return error;
    }
    m_pNetThread = std::make_unique<Xr4NetThread>(&m_done, m_pCache.get(), m_settings.m_net);
    m_connectionState = CONNECTION_CONNECTING;
    if (!m_pNetThread->SetHosts(ppHosts, true)) {
        Xr4LogWarning("No usable content-server host was given.");
    }
    return 0;
}

void Xr4RemoteLoader::Stop()
{
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    if (m_pNetThread) {
        m_pNetThread->Stop();
    }
    if (m_pCache) {
        m_pCache->Stop();
    }
}

vmk::shared_ptr<Xr4>* Xr4RemoteLoader::OpenArchive(int32_t archiveId, bool discardPacked, bool discardUnpacked,
                                                    bool prefetchAll, int32_t* pError)
{
    if (archiveId < 0 || archiveId >= ARCHIVE_SLOTS) {
        *pError = ERROR_TOO_LATE;
        return nullptr;
    }
    vmk::shared_ptr<Xr4>& slot = m_archives[archiveId];
    if (m_masterIndexReceived) {
        *pError = ERROR_TOO_LATE;
        return &slot;
    }
    *pError = m_pCache ? m_pCache->OpenIndexFile(archiveId) : 0;
    if (*pError == 0) {
        slot = vmk::make_shared<Xr4>(this, archiveId, discardPacked, discardUnpacked, prefetchAll);
        if (!m_masterIndexRequested) {
            QueueMasterIndex();
        }
    }
    return &slot;
}

// Not through RequestGroup: an urgent request would be served from the cache
// at once, and an updated master index on the server would never be seen.
void Xr4RemoteLoader::QueueMasterIndex()
{
    m_masterIndexRequested = true;
    m_masterCacheTried = false;
    m_masterQueuedAtMs = NowMs();
    m_requests.PushFront(MASTER_INDEX_KEY, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
}

int32_t Xr4RemoteLoader::GetGroupPercent(int32_t archive, int32_t group)
{
    if (group == -1 || archive < 0 || (archive >= ARCHIVE_SLOTS && archive != INDEX_ARCHIVE)) {
        return 0;
    }
    const auto found = m_inFlight.find(KeyOf(Xr4RequestKey{archive, group}));
    if (found == m_inFlight.end()) {
        return 0;
    }
    const uint64_t total = found->second->m_totalBytes.load(std::memory_order_relaxed);
    const uint64_t received = found->second->m_receivedBytes.load(std::memory_order_relaxed);
    return total == 0 ? 0 : int32_t(std::min<uint64_t>(received, total) * 100 / total);
}

int32_t Xr4RemoteLoader::GetIndexPercent(int32_t archive)
{
    return archive >= 0 && archive < ARCHIVE_SLOTS ? GetGroupPercent(INDEX_ARCHIVE, archive) : 0;
}

const DataStatus* Xr4RemoteLoader::FetchNow(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    if (!m_pCache || !m_pCache->HasFolder()) {
        return DataStatus::MISSING;
    }
    Xr4RequestData temporary;
    temporary.ResetForIssue(uint32_t(key.m_archive), key.m_group, record);
    temporary.m_params.m_priority = Xr4FetchPriority::URGENT;
    const DataStatus* pStatus = m_pCache->ReadNow(&temporary);
    if (pStatus == DataStatus::READY) {
        Deliver(temporary, false);
    }
    return pStatus;
}

void Xr4RemoteLoader::Update()
{
    if (!m_pCache) {
        return;
    }
    m_pCache->CompleteWrites();
    ProcessFinished();
    IssueRequests();
    if (m_requests.IsEmpty() && m_downloadedSinceFlush && m_pCache->HasFolder() && m_pCache->QueueFlush()) {
        m_downloadedSinceFlush = false;
    }
}

void Xr4RemoteLoader::ProcessFinished()
{
    Xr4RequestData* pList = m_done.TakeAllInOrder();
    while (pList != nullptr) {
        Xr4RequestData* pRecord = pList;
        pList = pList->m_pNext;
        pRecord->m_pNext = nullptr;
        if (pRecord->m_origin == Xr4RequestData::ORIGIN_CONNECTION_EVENT) {
            // Events come in the order they happened: the last one tells.
            const bool connected = pRecord->m_event == Xr4RequestData::EVENT_CONNECTED;
            m_connectionState = connected ? CONNECTION_CONNECTED : CONNECTION_IDLE;
            if (connected) {
                m_serverUnreachable = false;
            } else if (pRecord->m_event == Xr4RequestData::EVENT_CONNECT_FAILED) {
                m_serverUnreachable = true;
            }
            delete pRecord;
            continue;
        }
        Finish(pRecord);
    }
}

void Xr4RemoteLoader::Finish(Xr4RequestData* pRecord)
{
    // The record stays busy, and so in the map, until the end: what runs
    // below may drop its request.
    const Xr4RequestKey key{int32_t(pRecord->m_archive), pRecord->m_group};
    if (pRecord->m_result == Xr4RequestData::RESULT_OK && pRecord->m_origin == Xr4RequestData::ORIGIN_NETWORK) {
        m_downloadedSinceFlush = true;
    }
    if (Xr4Request* pRequest = m_requests.Find(key)) {
        pRequest->m_record.m_priority &= ~Xr4FetchPriority::IN_PROGRESS;
        pRecord->m_params.m_priority = pRequest->m_record.m_priority;
        if (pRecord->m_result == Xr4RequestData::RESULT_OK) {
            Deliver(*pRecord, true);
        } else if (pRecord->m_origin == Xr4RequestData::ORIGIN_CACHE_READ) {
            // The next lookup of the group goes to the network.
            if (m_pCache->HasFolder()) {
                m_pCache->MarkBad(pRecord->m_archive, pRecord->m_group);
            }
        } else {
            NoteFailure(key, pRecord->m_result);
        }
    }
    RemoveInFlight(key);
}

void Xr4RemoteLoader::Deliver(Xr4RequestData& record, bool fromList)
{
    const Xr4RequestKey key{int32_t(record.m_archive), record.m_group};
    if (fromList) {
        m_requests.Remove(key);
    }
    m_retries.erase(KeyOf(key));
    if (!record.m_pData) {
        return;
    }
    record.m_pData->SetPos(0);
    if (key.m_archive == INDEX_ARCHIVE) {
        if (key.m_group == MASTER_INDEX_GROUP) {
            m_masterIndexFromCache = record.m_origin == Xr4RequestData::ORIGIN_CACHE_READ;
            DecodeMasterIndex(*record.m_pData);
            // After a refetch, archives whose index is here already keep it.
            for (int32_t id = 0; id < ARCHIVE_SLOTS; ++id) {
                const Xr4* pArchive = GetArchive(id);
                if (pArchive != nullptr && pArchive->HasIndex()) {
                    DropRequest(Xr4RequestKey{INDEX_ARCHIVE, id});
                }
            }
        } else if (Xr4* pArchive = GetArchive(key.m_group)) {
            if (!pArchive->HasIndex() && DecodeIndex(*pArchive, *record.m_pData) && pArchive->IsPrefetchAll()) {
                RequestAllGroups(key.m_group);
            }
        }
    } else if (GetArchive(key.m_archive) != nullptr && (record.m_params.m_priority & Xr4FetchPriority::URGENT) != 0) {
        StoreGroup(key.m_archive, key.m_group, record.m_pData);
    }
    record.m_pData.reset();
}

Xr4RequestData& Xr4RemoteLoader::InFlightRecord(const Xr4RequestKey& key)
{
    std::unique_ptr<Xr4RequestData>& pRecord = m_inFlight[KeyOf(key)];
    if (!pRecord) {
        pRecord = std::make_unique<Xr4RequestData>();
    }
    return *pRecord;
}

void Xr4RemoteLoader::RemoveInFlight(const Xr4RequestKey& key)
{
    m_inFlight.erase(KeyOf(key));
}

void Xr4RemoteLoader::DropRequest(const Xr4RequestKey& key)
{
    m_requests.Remove(key);
    m_retries.erase(KeyOf(key));
    // A record kept while no connection was there goes too; one still with
    // a worker is removed when it comes back.
    const auto found = m_inFlight.find(KeyOf(key));
    if (found != m_inFlight.end() && !found->second->m_busy) {
        m_inFlight.erase(found);
    }
}

void Xr4RemoteLoader::NoteFailure(const Xr4RequestKey& key, int32_t result)
{
    // Lost connections and requests that never went out are asked again as
    // soon as there is a connection; they say nothing about the group.
    if (result != Xr4RequestData::RESULT_CRC_MISMATCH && result != Xr4RequestData::RESULT_IO_ERROR) {
        return;
    }
    if (IsIndexKey(key) && result == Xr4RequestData::RESULT_CRC_MISMATCH && m_masterIndexFromCache &&
        ++m_indexCrcFailures >= m_settings.m_indexFailuresBeforeMasterRefetch) {
        RefetchMasterIndex();
        return;
    }
    RetryState& state = m_retries[KeyOf(key)];
    ++state.m_failures;
    if (key != MASTER_INDEX_KEY && state.m_failures >= m_settings.m_maxFetchAttempts) {
        GiveUp(key);
        return;
    }
    const int shift = std::min(state.m_failures - 1, 20);
    const int64_t delay = std::min<int64_t>(int64_t(m_settings.m_retryDelayMs) << shift, m_settings.m_maxRetryDelayMs);
    state.m_notBeforeMs = NowMs() + delay;
}

void Xr4RemoteLoader::GiveUp(const Xr4RequestKey& key)
{
    Xr4LogWarning("Group %d of archive %d could not be fetched; it is treated as missing.", key.m_group,
                  key.m_archive);
    DropRequest(key);
    ++m_givenUp;
    if (key.m_archive == INDEX_ARCHIVE) {
        MarkIndexMissing(key.m_group);
    } else {
        MarkGroupMissing(key.m_archive, key.m_group);
    }
}

// The cached master index lists index CRCs that the server's indexes do not
// have: it is dropped, and the server's is asked for.
void Xr4RemoteLoader::RefetchMasterIndex()
{
    Xr4LogWarning("The cached master index does not match the content server's indexes; fetching it again.");
    m_masterIndexReceived = false;
    m_masterIndexFromCache = false;
    m_masterCacheRefused = true;
    m_indexCrcFailures = 0;
    if (m_pCache->HasFolder()) {
        m_pCache->MarkBad(INDEX_ARCHIVE, MASTER_INDEX_GROUP);
    }
    for (int32_t id = 0; id < ARCHIVE_SLOTS; ++id) {
        DropRequest(Xr4RequestKey{INDEX_ARCHIVE, id});
    }
    DropRequest(MASTER_INDEX_KEY);
    QueueMasterIndex();
    m_masterCacheTried = true;
}

bool Xr4RemoteLoader::TryMasterIndexFromCache()
{
    m_masterCacheTried = true;
    if (m_masterCacheRefused || !m_pCache->HasFolder()) {
        return false;
    }
    Xr4RequestData temporary;
    temporary.ResetForIssue(INDEX_ARCHIVE, MASTER_INDEX_GROUP, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    if (m_pCache->ReadNow(&temporary) != DataStatus::READY) {
        return false;
    }
    // A request still on its way to the server is left to come back: its
    // copy then reaches the cache for the next run.
    DropRequest(MASTER_INDEX_KEY);
    Deliver(temporary, false);
    return true;
}

void Xr4RemoteLoader::IssueRequests()
{
    if (m_inFlight.size() >= MAX_IN_FLIGHT) {
        return;
    }
    const int64_t now = NowMs();
    if (!m_masterCacheTried && !m_masterIndexReceived && m_requests.Find(MASTER_INDEX_KEY) != nullptr &&
        (m_serverUnreachable || now - m_masterQueuedAtMs >= m_settings.m_masterIndexWaitMs)) {
        TryMasterIndexFromCache();
    }
    bool needConnection = false;
    for (auto it = m_requests.begin(); it != m_requests.end() && m_inFlight.size() < MAX_IN_FLIGHT;) {
        Xr4Request& request = *it;
        ++it;
        const Xr4RequestKey key = request.m_key;
        if ((request.m_record.m_priority & Xr4FetchPriority::IN_PROGRESS) != 0) {
            if (m_connectionState == CONNECTION_IDLE) {
                needConnection = true;
            }
            continue;
        }
        if (key.m_archive < INDEX_ARCHIVE) {
            const Xr4* pArchive = GetArchive(key.m_archive);
            if (pArchive == nullptr || pArchive->GetGroupTableSize() == 0) {
                continue;
            }
        } else if (key != MASTER_INDEX_KEY && !m_masterIndexReceived) {
            continue;
        }
        const auto retry = m_retries.find(KeyOf(key));
        if (retry != m_retries.end() && now < retry->second.m_notBeforeMs) {
            continue;
        }
        const auto existing = m_inFlight.find(KeyOf(key));
        if (existing != m_inFlight.end() && existing->second->m_busy) {
            // A record of an earlier request for the key has not come back.
            continue;
        }
        if (key.m_group < 0 || key.m_group > 0xFFFF || key.m_archive > 0xFF) {
            // The protocol cannot ask for it.
            GiveUp(key);
            continue;
        }
        Xr4RequestData& record = InFlightRecord(key);
        record.ResetForIssue(uint32_t(key.m_archive), key.m_group, request.m_record);
        const DataStatus* pStatus = DataStatus::MISSING;
        if ((request.m_record.m_priority & Xr4FetchPriority::URGENT) == 0) {
            pStatus = m_pCache->QueueRead(&record);
            ZUN_ASSERT(pStatus != DataStatus::READY);
            if (pStatus == DataStatus::NOTLOADED) {
                record.m_busy = true;
                request.m_record.m_priority |= Xr4FetchPriority::IN_PROGRESS;
            }
        }
        if (pStatus != DataStatus::MISSING) {
            continue;
        }
        if (m_connectionState == CONNECTION_CONNECTED) {
            record.m_busy = true;
            request.m_record.m_priority |= Xr4FetchPriority::IN_PROGRESS;
            m_pNetThread->SendRequest(&record);
        } else if (m_connectionState == CONNECTION_CONNECTING) {
            RemoveInFlight(key);
        } else {
            needConnection = true;
        }
    }
    if (needConnection && m_pNetThread) {
        m_connectionState = CONNECTION_CONNECTING;
        m_pNetThread->WantConnection();
    }
}

} // namespace zun::tidemark
