// The disk cache's life, its two request queues and its thread.

#include "libs/xr4/caching/Xr4DiskCache.h"

#include "libs/constants/Priority.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/hal/system/callstack/CrashReporter.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/allocator/Bucket.h"
#include "libs/vmk/sqlite/SqliteMemoryGlue.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/caching/Xr4DiskCacheOwner.h"
#include "libs/xr4/index/Xr4Index.h"

#include <chrono>
#include <csetjmp>
#include <thread>

namespace zun {

namespace {

// The archive the calling thread works on (-1: none), for the crash guard.
thread_local int32_t t_currentArchive = -1;

struct CurrentArchive {
    explicit CurrentArchive(int32_t archive) { t_currentArchive = archive; }
    ~CurrentArchive() { t_currentArchive = -1; }
};

// Buckets of the disk-cache thread: slot size, count, alignment. SQLite's
// page cache and statements live in them.
constexpr uint64_t THREAD_BUCKETS[][3] = {
    {4, 256, 4},     {8, 1024, 8},   {16, 768, 16},   {32, 512, 32},    {48, 256, 16},
    {64, 128, 64},   {96, 128, 32},  {128, 512, 64},  {352, 128, 16},   {512, 16, 64},
    {1024, 64, 64},  {2048, 32, 64}, {4096, 32, 64},  {4608, 2048, 64}, {8192, 8, 64},
};

int64_t ApplicationFrameClockMs()
{
    return FrameClock::Get().GetFrameTimeMs();
}

} // namespace

// ---------------------------------------------------------------------------
// Queues

struct Xr4DiskCache::RequestNode {
    Request m_request;
    RequestNode* m_pPrevious = nullptr;
    RequestNode* m_pNext = nullptr;
    bool m_fromPool = false;
};

// Nodes for both queues: QUEUE_CAPACITY each in one block, further ones from
// the heap, so that queueing does not allocate in the common case.
class Xr4DiskCache::NodePool {
public:
    NodePool() : m_nodes(2 * uint64_t(QUEUE_CAPACITY))
    {
        for (RequestNode& node : m_nodes) {
            node.m_fromPool = true;
            node.m_pNext = m_pFree;
            m_pFree = &node;
        }
    }

    RequestNode* Allocate(Request&& request)
    {
        RequestNode* pNode = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pFree != nullptr) {
                pNode = m_pFree;
                m_pFree = pNode->m_pNext;
            }
        }
        if (pNode == nullptr) {
            pNode = new RequestNode();
        }
        pNode->m_request = std::move(request);
        pNode->m_pPrevious = nullptr;
        pNode->m_pNext = nullptr;
        return pNode;
    }

    void Release(RequestNode* pNode)
    {
        if (!pNode->m_fromPool) {
            delete pNode;
            return;
        }
        pNode->m_request = Request();
        std::lock_guard<std::mutex> lock(m_mutex);
        pNode->m_pNext = m_pFree;
        m_pFree = pNode;
    }

private:
    std::mutex m_mutex;
    vmk::vector<RequestNode> m_nodes;
    RequestNode* m_pFree = nullptr;
};

class Xr4DiskCache::RequestQueue {
public:
    bool IsEmpty() const { return m_pFront == nullptr; }
    uint32_t GetSize() const { return m_size; }
    RequestNode* Front() const { return m_pFront; }
    RequestNode* Back() const { return m_pBack; }

    void PushBack(RequestNode* pNode)
    {
        pNode->m_pNext = nullptr;
        pNode->m_pPrevious = m_pBack;
        (m_pBack != nullptr ? m_pBack->m_pNext : m_pFront) = pNode;
        m_pBack = pNode;
        ++m_size;
    }
    void PushFront(RequestNode* pNode)
    {
        pNode->m_pPrevious = nullptr;
        pNode->m_pNext = m_pFront;
        (m_pFront != nullptr ? m_pFront->m_pPrevious : m_pBack) = pNode;
        m_pFront = pNode;
        ++m_size;
    }
    void InsertAfter(RequestNode* pPosition, RequestNode* pNode)
    {
        if (pPosition == nullptr) {
            PushFront(pNode);
            return;
        }
        pNode->m_pPrevious = pPosition;
        pNode->m_pNext = pPosition->m_pNext;
        (pPosition->m_pNext != nullptr ? pPosition->m_pNext->m_pPrevious : m_pBack) = pNode;
        pPosition->m_pNext = pNode;
        ++m_size;
    }
    void Unlink(RequestNode* pNode)
    {
        (pNode->m_pPrevious != nullptr ? pNode->m_pPrevious->m_pNext : m_pFront) = pNode->m_pNext;
        (pNode->m_pNext != nullptr ? pNode->m_pNext->m_pPrevious : m_pBack) = pNode->m_pPrevious;
        pNode->m_pPrevious = nullptr;
        pNode->m_pNext = nullptr;
        --m_size;
    }
    // Moves every node of `other` to the end, in order, in one step.
    void SpliceBack(RequestQueue& other)
    {
        if (other.IsEmpty()) {
            return;
        }
        if (IsEmpty()) {
            m_pFront = other.m_pFront;
        } else {
            m_pBack->m_pNext = other.m_pFront;
            other.m_pFront->m_pPrevious = m_pBack;
        }
        m_pBack = other.m_pBack;
        m_size += other.m_size;
        other.m_pFront = other.m_pBack = nullptr;
        other.m_size = 0;
    }

private:
    RequestNode* m_pFront = nullptr;
    RequestNode* m_pBack = nullptr;
    uint32_t m_size = 0;
};

// ---------------------------------------------------------------------------
// Life

Xr4DiskCache::Xr4DiskCache(Xr4DiskCacheOwner* pOwner, const char* cacheFolderName, const Language* pLanguage,
                           const Xr4ArchiveSetSettings* pArchives)
    : Xr4DiskCache(pOwner, cacheFolderName, pLanguage, pArchives, Settings())
{
}

Xr4DiskCache::Xr4DiskCache(Xr4DiskCacheOwner* pOwner, const char* cacheFolderName, const Language* pLanguage,
                           const Xr4ArchiveSetSettings* pArchives, const Settings& settings)
    : m_pOwner(pOwner)
    , m_pArchives(pArchives)
    , m_pLanguage(pLanguage)
    , m_settings(settings)
    , m_cacheFolderName(cacheFolderName != nullptr ? cacheFolderName : "")
    , m_pNodePool(std::make_unique<NodePool>())
    , m_pInsertQueue(std::make_unique<RequestQueue>())
    , m_pProcessingQueue(std::make_unique<RequestQueue>())
{
    ZUN_ASSERT(m_pOwner != nullptr && m_pArchives != nullptr);
    if (m_settings.m_systemCacheFolder.empty() || m_settings.m_instanceNumber < 0) {
        SystemPaths::Init();
    }
    const FilePath systemCacheFolder =
        m_settings.m_systemCacheFolder.empty() ? SystemPaths::GetCacheFolder() : m_settings.m_systemCacheFolder;
    if (m_settings.m_instanceNumber < 0) {
        m_settings.m_instanceNumber = SystemPaths::GetInstanceNumber();
    }
    if (m_settings.m_pFrameClockMs == nullptr) {
        m_settings.m_pFrameClockMs = &ApplicationFrameClockMs;
    }
    m_cachePath = systemCacheFolder.Join(m_cacheFolderName.view());
    m_compactionTimeMs = FrameClockMs() + COMPACTION_DELAY_MS;
    // Another running instance shares the files: it neither checks nor
    // compacts them. Local mode does not use them for that either.
    if (m_settings.m_instanceNumber != 0 || m_pOwner->IsLocalMode()) {
        m_validationEnabled = false;
        m_compactionFinished = true;
    }
    Start();
}

Xr4DiskCache::~Xr4DiskCache()
{
    Stop();
    if (!m_settings.m_startThread) {
        CloseAll();
    }
    for (RequestQueue* pQueue : {m_pInsertQueue.get(), m_pProcessingQueue.get()}) {
        while (!pQueue->IsEmpty()) {
            RequestNode* pNode = pQueue->Front();
            pQueue->Unlink(pNode);
            m_pNodePool->Release(pNode);
        }
    }
}

void Xr4DiskCache::Start()
{
    if (m_threadStarted) {
        return;
    }
    SetUpArchives();
    m_stop = false;
    CreateDirectories(m_cachePath);
    DeleteUnusedDatabases();
    if (!m_settings.m_startThread) {
        if (!SqliteMemoryGlue::Start()) {
            for (Xr4DiskCacheSlot& slot : m_databases) {
                slot.m_disabled = true;
            }
        }
        return;
    }
    ++m_runningThreads;
    if (CreatePThread(&m_thread, nullptr, &ThreadEntry, this) != 0) {
        ZUN_FAIL("thread constructor failed");
    }
    m_threadStarted = true;
}

void Xr4DiskCache::Stop()
{
    m_stop = true;
    if (m_threadStarted) {
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_wake.notify_all();
        }
        pthread_join(m_thread, nullptr);
        m_threadStarted = false;
    }
}

int64_t Xr4DiskCache::FrameClockMs() const
{
    return m_settings.m_pFrameClockMs();
}

int64_t Xr4DiskCache::SteadyClockMs() const
{
    if (m_settings.m_pSteadyClockMs != nullptr) {
        return m_settings.m_pSteadyClockMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t Xr4DiskCache::GetFullArchiveState(int32_t archive) const
{
    return archive >= 0 && archive < ARCHIVE_SLOTS ? m_fullArchiveStates[archive].load() : FULL_NONE;
}

void Xr4DiskCache::SetFullArchiveState(int32_t archive, int32_t state)
{
    if (archive < 0 || archive >= ARCHIVE_SLOTS) {
        return;
    }
    m_fullArchiveStates[archive] = state;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_wake.notify_all();
}

void Xr4DiskCache::AddFullArchiveRequests(int32_t delta)
{
    m_fullArchiveRequests += delta;
}

int32_t Xr4DiskCache::GetFullArchiveRequests() const
{
    return m_fullArchiveRequests;
}

// ---------------------------------------------------------------------------
// Queueing

bool Xr4DiskCache::QueueRead(int32_t archive, int32_t group, const Xr4Index& index, Xr4DiskCacheFormat format,
                             const Priority* pPriority, bool urgent, bool readOnly)
{
    ZUN_ASSERT(pPriority != nullptr);
    Request request;
    request.m_requestType = RequestType::REQUEST_READ;
    request.m_archive = archive;
    request.m_group = group;
    // The index answers its own values in the single-entry form and -1
    // beyond its tables.
    request.m_crc = int32_t(index.GetGroupCrc(uint32_t(group)));
    request.m_version = index.GetGroupVersion(uint32_t(group));
    if (group == -1) {
        request.m_crc = int32_t(index.GetCrc());
        request.m_version = index.GetVersion();
    }
    request.m_diskCacheFormat = format;
    request.m_priority = pPriority;
    request.m_urgent = urgent;
    request.m_readOnlyRequest = readOnly;
    return Queue(std::move(request), urgent, true);
}

bool Xr4DiskCache::QueueWrite(int32_t archive, int32_t group, vmk::shared_ptr<CheckedPacket> data, int32_t version,
                              int32_t crc, Xr4DiskCacheFormat format)
{
    Request request;
    request.m_requestType = RequestType::REQUEST_WRITE;
    request.m_archive = archive;
    request.m_group = group;
    request.m_version = version;
    request.m_crc = crc;
    request.m_diskCacheFormat = format;
    request.m_data = std::move(data);
    request.m_urgent = true;
    request.m_priority = Priority::LOW;
    return Queue(std::move(request), false, true);
}

bool Xr4DiskCache::QueueDelete(int32_t archive, int32_t group)
{
    Request request;
    request.m_requestType = RequestType::REQUEST_DELETE;
    request.m_archive = archive;
    request.m_group = group;
    request.m_urgent = true;
    request.m_priority = Priority::LOW;
    return Queue(std::move(request), true, true);
}

bool Xr4DiskCache::Queue(Request&& request, bool setTimers, bool flushWhenFull)
{
    if (!IsKnownArchive(request.m_archive) || request.m_group < -1) {
        return false;
    }
    {
        ArchiveEntry& entry = m_archivesInCache[request.m_archive];
        std::lock_guard<std::mutex> lock(entry.m_mutex);
        const uint64_t index = uint64_t(int64_t(request.m_group) + Xr4Constants::NUM_SPECIAL_GROUPS);
        if (index >= entry.m_groupInCache.size()) {
            return false;
        }
        entry.m_groupInCache[index] = Xr4DiskCacheFileStatus::STATE_BUSY;
    }
    if (flushWhenFull && m_insertQueueSize >= QUEUE_CAPACITY) {
        FlushInsertQueue();
    }
    const int32_t priority = request.m_priority->id;
    {
        std::lock_guard<std::mutex> lock(m_insertMutex);
        m_pInsertQueue->PushBack(m_pNodePool->Allocate(std::move(request)));
        m_insertQueueSize = m_pInsertQueue->GetSize();
        ++m_insertPriorityCounts[priority];
    }
    if (setTimers) {
        const int64_t now = FrameClockMs();
        m_validationNotBeforeMs = now + VALIDATION_DELAY_MS;
        m_idleCloseMs = now + IDLE_CLOSE_MS;
    }
    m_wake.notify_all();
    return true;
}

void Xr4DiskCache::CountProcessing(const Request& request, int32_t delta)
{
    ProcessingCounts& counts = m_processingCounts[request.m_archive];
    switch (request.m_requestType) {
    case RequestType::REQUEST_READ:
        counts.m_reads += delta;
        break;
    case RequestType::REQUEST_DELETE:
        counts.m_deletes += delta;
        break;
    case RequestType::REQUEST_WRITE:
    case RequestType::REQUEST_COMMIT:
        counts.m_writes += delta;
        break;
    }
}

void Xr4DiskCache::FlushInsertQueue()
{
    std::unique_lock<std::mutex> queueLock(m_queueMutex, std::defer_lock);
    std::unique_lock<std::mutex> insertLock(m_insertMutex, std::defer_lock);
    // Both together without deadlock: lock one, try the other, back off.
    std::lock(queueLock, insertLock);
    if (!m_pInsertQueue->IsEmpty()) {
        for (RequestNode* pNode = m_pInsertQueue->Front(); pNode != nullptr; pNode = pNode->m_pNext) {
            --m_insertPriorityCounts[pNode->m_request.m_priority->id];
            CountProcessing(pNode->m_request, 1);
        }
        m_pProcessingQueue->SpliceBack(*m_pInsertQueue);
        m_insertQueueSize = 0;
    }
    insertLock.unlock();
    SortProcessingQueue();
}

void Xr4DiskCache::SortProcessingQueue()
{
    // A stable insertion sort with the queue's own rule, which is not a
    // strict order: commits gather at the front in arrival order; group
    // requests pass index-row requests and less urgent group requests; an
    // index-row request never moves ahead of anything but by a commit.
    const auto movesAhead = [](const Request& moving, const Request& ahead) {
        const bool movingCommit = moving.m_requestType == RequestType::REQUEST_COMMIT;
        const bool aheadCommit = ahead.m_requestType == RequestType::REQUEST_COMMIT;
        if (movingCommit) {
            return !aheadCommit;
        }
        return !aheadCommit && moving.m_group != -1 &&
               (ahead.m_group == -1 || moving.m_priority->id < ahead.m_priority->id);
    };
    RequestQueue& queue = *m_pProcessingQueue;
    RequestNode* pNode = queue.Front();
    while (pNode != nullptr) {
        RequestNode* pNext = pNode->m_pNext;
        RequestNode* pAhead = pNode->m_pPrevious;
        while (pAhead != nullptr && movesAhead(pNode->m_request, pAhead->m_request)) {
            pAhead = pAhead->m_pPrevious;
        }
        if (pAhead != pNode->m_pPrevious) {
            queue.Unlink(pNode);
            queue.InsertAfter(pAhead, pNode);
        }
        pNode = pNext;
    }
}

void Xr4DiskCache::Requeue(const Request& qi)
{
    m_requeued = true;
    Request copy = qi;
    m_pProcessingQueue->PushBack(m_pNodePool->Allocate(std::move(copy)));
    CountProcessing(qi, 1);
}

void Xr4DiskCache::QueueCommit(int32_t archive)
{
    Request commit;
    commit.m_requestType = RequestType::REQUEST_COMMIT;
    commit.m_archive = archive;
    commit.m_urgent = true;
    commit.m_priority = Priority::FromId(0);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    CountProcessing(commit, 1);
    m_pProcessingQueue->PushFront(m_pNodePool->Allocate(std::move(commit)));
}

void Xr4DiskCache::GetQueuedRequests(vmk::vector<Request>& insertQueue, vmk::vector<Request>& processingQueue) const
{
    insertQueue.clear();
    processingQueue.clear();
    std::unique_lock<std::mutex> queueLock(m_queueMutex, std::defer_lock);
    std::unique_lock<std::mutex> insertLock(m_insertMutex, std::defer_lock);
    std::lock(queueLock, insertLock);
    for (const RequestNode* pNode = m_pInsertQueue->Front(); pNode != nullptr; pNode = pNode->m_pNext) {
        insertQueue.push_back(pNode->m_request);
    }
    for (const RequestNode* pNode = m_pProcessingQueue->Front(); pNode != nullptr; pNode = pNode->m_pNext) {
        processingQueue.push_back(pNode->m_request);
    }
}

// ---------------------------------------------------------------------------
// Requests

void Xr4DiskCache::ProcessRequest(const Request& qi)
{
    const CurrentArchive current(qi.m_archive);
    Xr4DiskCacheSlot& slot = WritableSlot(qi.m_archive);
    EnsureOpen(slot);
    ZUN_ASSERT_MSG(!(qi.m_readOnlyRequest && qi.m_requestType != RequestType::REQUEST_READ),
                   "Error - Tried to write to the read-only archive: %i", qi.m_archive);
    Xr4DiskCacheSlot& target = qi.m_readOnlyRequest ? m_coreDatabases[qi.m_archive] : slot;
    if (qi.m_readOnlyRequest) {
        if (target.m_kind != Xr4DiskCacheSlot::KIND_CORE) {
            // No core database: the read finds nothing.
            AnswerWithoutDatabase(qi);
            return;
        }
        EnsureOpen(target);
    }
    if (!target.IsOpen()) {
        // Left out for the run (or the cache is stopping): answered at once.
        AnswerWithoutDatabase(qi);
        return;
    }
    switch (qi.m_requestType) {
    case RequestType::REQUEST_READ:
        ReadRow(target, qi, false);
        break;
    case RequestType::REQUEST_WRITE:
        ProcessWriteBatch(qi);
        break;
    case RequestType::REQUEST_DELETE:
        DeleteRow(slot, qi, false);
        break;
    case RequestType::REQUEST_COMMIT:
        if (EndTransaction(slot, true)) {
            UpdatePageCount(slot);
        }
        break;
    }
    if (slot.m_resetRequested) {
        OpenSlot(slot);
    }
}

void Xr4DiskCache::ProcessWriteBatch(const Request& qi)
{
    const int32_t archive = qi.m_archive;
    Xr4DiskCacheSlot& slot = WritableSlot(archive);
    BeginTransaction(slot);
    if (WriteRow(slot, qi, true) && !m_pOwner->IsLocalMode() && !m_stop) {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        const ProcessingCounts& counts = m_processingCounts[archive];
        if (!m_pProcessingQueue->IsEmpty() && counts.m_writes + counts.m_deletes > 0) {
            // Requests put back while the batch runs go to the end; the walk
            // stops where the queue ended when it began.
            const RequestNode* pLast = m_pProcessingQueue->Back();
            RequestNode* pNode = m_pProcessingQueue->Front();
            while (pNode != nullptr && !m_stop) {
                if (qi.m_priority == Priority::LOW &&
                    (m_insertPriorityCounts[0] > 0 || m_insertPriorityCounts[1] > 0)) {
                    break;
                }
                RequestNode* pNext = pNode == pLast ? nullptr : pNode->m_pNext;
                const Request& request = pNode->m_request;
                const bool ours = request.m_archive == archive && (request.m_requestType == RequestType::REQUEST_WRITE ||
                                                                   request.m_requestType == RequestType::REQUEST_DELETE);
                if (ours) {
                    m_pProcessingQueue->Unlink(pNode);
                    CountProcessing(request, -1);
                    const bool done = request.m_requestType == RequestType::REQUEST_WRITE
                                          ? WriteRow(slot, request, false)
                                          : DeleteRow(slot, request, true);
                    m_pNodePool->Release(pNode);
                    if (!done) {
                        break;
                    }
                }
                pNode = pNext;
            }
        }
    }
    if (EndTransaction(slot)) {
        UpdatePageCount(slot);
    }
}

// ---------------------------------------------------------------------------
// The thread

bool Xr4DiskCache::RunRound(int32_t threadNumber, bool mayWait)
{
    // Waiting requests join the processing queue when it is empty, and
    // otherwise at most once per FLUSH_PAUSE_MS after a size change, so that
    // a long batch is not re-sorted on every request.
    bool hasProcessing;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        hasProcessing = !m_pProcessingQueue->IsEmpty();
    }
    const int64_t steadyNow = SteadyClockMs();
    if (!hasProcessing || steadyNow - m_lastSizeCheckMs > FLUSH_PAUSE_MS) {
        if (m_sizesChanged.exchange(false)) {
            m_lastSizeCheckMs = steadyNow;
        }
        FlushInsertQueue();
    }

    bool didWork = false;
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (m_pProcessingQueue->IsEmpty() && FrameClockMs() > m_idleCloseMs) {
        for (int32_t archive = 0; archive < ARCHIVE_SLOTS; ++archive) {
            if (m_databases[archive].IsOpen() && !m_databases[archive].m_inTransaction) {
                CloseSlot(m_databases[archive]);
            }
            if (m_coreDatabases[archive].IsOpen()) {
                CloseSlot(m_coreDatabases[archive]);
            }
        }
        m_idleCloseMs += IDLE_CLOSE_MS;
    }

    // Whole-archive reads, outside the queue lock (they open and close the
    // database and may queue commits and deletes).
    int32_t fullReads[ARCHIVE_SLOTS];
    int32_t fullReadCount = 0;
    for (int32_t archive = 0; archive < ARCHIVE_SLOTS; ++archive) {
        const int32_t state = m_fullArchiveStates[archive];
        if ((state == FULL_READ_REQUESTED || state == FULL_CHECK_REQUESTED) && IsKnownArchive(archive) &&
            m_archivesInUse[archive] == 0 && !m_databases[archive].m_inTransaction) {
            fullReads[fullReadCount++] = archive;
        }
    }
    if (fullReadCount > 0) {
        lock.unlock();
        for (int32_t i = 0; i < fullReadCount; ++i) {
            const CurrentArchive current(fullReads[i]);
            vmk::vector<int32_t> groupsToDelete;
            if (ReadAllRows(fullReads[i], groupsToDelete)) {
                didWork = true;
            }
            for (const int32_t group : groupsToDelete) {
                Request removal;
                removal.m_requestType = RequestType::REQUEST_DELETE;
                removal.m_archive = fullReads[i];
                removal.m_group = group;
                removal.m_urgent = true;
                removal.m_priority = Priority::LOW;
                Queue(std::move(removal), true, false);
            }
        }
        lock.lock();
    }
    if (m_stop) {
        return didWork;
    }

    if (!m_pProcessingQueue->IsEmpty()) {
        RequestNode* pNode = m_pProcessingQueue->Front();
        for (; pNode != nullptr; pNode = pNode->m_pNext) {
            const Request& request = pNode->m_request;
            const bool transactionOpen = m_databases[request.m_archive].m_inTransaction;
            if ((request.m_requestType == RequestType::REQUEST_COMMIT || !transactionOpen) &&
                m_archivesInUse[request.m_archive] == 0) {
                break;
            }
        }
        if (pNode == nullptr) {
            if (mayWait) {
                m_wake.wait_for(lock, std::chrono::milliseconds(IDLE_WAIT_MS));
            }
            return false;
        }
        const int32_t archive = pNode->m_request.m_archive;
        m_archivesInUse[archive] = int8_t(threadNumber);
        m_pProcessingQueue->Unlink(pNode);
        CountProcessing(pNode->m_request, -1);
        bool moreUrgentWaiting = false;
        for (int32_t id = 0; id < pNode->m_request.m_priority->id; ++id) {
            moreUrgentWaiting = moreUrgentWaiting || m_insertPriorityCounts[id] > 0;
        }
        if (moreUrgentWaiting) {
            m_pProcessingQueue->PushBack(pNode);
            CountProcessing(pNode->m_request, 1);
            lock.unlock();
            FlushInsertQueue();
            lock.lock();
            m_archivesInUse[archive] = 0;
            return true;
        }
        lock.unlock();
        m_compactionTimeMs = FrameClockMs() + COMPACTION_DELAY_MS;
        ZUN_ASSERT(m_archivesInUse[archive] == threadNumber);
        ProcessRequest(pNode->m_request);
        ZUN_ASSERT(m_archivesInUse[archive] == threadNumber);
        m_pNodePool->Release(pNode);
        lock.lock();
        m_archivesInUse[archive] = 0;
        return true;
    }

    if (m_validationEnabled) {
        bool pending = false;
        int32_t picked = -1;
        for (int32_t archive = 0; archive < ARCHIVE_SLOTS; ++archive) {
            const Xr4DiskCacheSlot& slot = m_databases[archive];
            if (!IsKnownArchive(archive) || !slot.m_needsValidation) {
                continue;
            }
            pending = true;
            if (!slot.m_inUse && slot.m_kind != Xr4DiskCacheSlot::KIND_CORE && !slot.m_inTransaction &&
                m_archivesInUse[archive] == 0) {
                picked = archive;
                break;
            }
        }
        m_validationPending = pending;
        if (picked >= 0) {
            m_archivesInUse[picked] = int8_t(threadNumber);
            lock.unlock();
            {
                const CurrentArchive current(picked);
                didWork = ValidateArchive(picked) || didWork;
            }
            lock.lock();
            m_archivesInUse[picked] = 0;
        } else {
            lock.unlock();
            const int32_t archive = ChooseArchiveToVacuum();
            lock.lock();
            if (archive >= 0 && m_archivesInUse[archive] == 0) {
                m_archivesInUse[archive] = int8_t(threadNumber);
                lock.unlock();
                {
                    std::unique_lock<std::mutex> compaction(m_compactionMutex, std::try_to_lock);
                    if (compaction.owns_lock()) {
                        const CurrentArchive current(archive);
                        VacuumArchive(archive);
                        didWork = true;
                    }
                }
                lock.lock();
                m_archivesInUse[archive] = 0;
            }
        }
    }
    if (!didWork && mayWait && !m_stop && m_insertQueueSize == 0) {
        m_wake.wait_for(lock, std::chrono::milliseconds(IDLE_WAIT_MS));
    }
    return didWork;
}

void Xr4DiskCache::RunLoop(int32_t threadNumber)
{
    while (!m_stop) {
        RunRound(threadNumber, true);
        if (m_requeued.exchange(false) && !m_stop) {
            // Another process holds the database: give it a moment.
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
}

bool Xr4DiskCache::OnCrash(const CrashException& exception, void* pCache, uint64_t)
{
    // A fault inside SQLite is taken for a damaged database: the archive is
    // reset when it is next opened. The fault still ends the process.
    Xr4DiskCache& cache = *static_cast<Xr4DiskCache*>(pCache);
    const int32_t archive = t_currentArchive;
    if (archive >= 0 && archive < ARCHIVE_SLOTS) {
        cache.m_databases[archive].m_resetRequested = true;
        cache.m_archivesInUse[archive] = 0;
    }
    if (CrashReporter* pReporter = CrashHandler::GetReporter()) {
        pReporter->Report(exception);
    }
    return false;
}

void* Xr4DiskCache::ThreadEntry(void* pCache)
{
    static_cast<Xr4DiskCache*>(pCache)->ThreadMain(THREAD_NUMBER);
    return nullptr;
}

void Xr4DiskCache::ThreadMain(int32_t threadNumber)
{
    vmk::SmallString<16> name;
    name.AppendFormat("SQLCache-%d", threadNumber);
    this_thread::SetName(name.c_str());
    vmk::Bucket::Init(128, 0);
    for (const auto& bucket : THREAD_BUCKETS) {
        vmk::Bucket::CreateBucket(bucket[0], bucket[1], bucket[2]);
    }
    if (!SqliteMemoryGlue::Start()) {
        // Without SQLite every request is answered at once as not cached.
        for (Xr4DiskCacheSlot& slot : m_databases) {
            slot.m_disabled = true;
        }
    }
    CrashGuard guard;
    CrashHandler::PushGuard(guard, &OnCrash, this, uint64_t(-1));
    if (sigsetjmp(guard.m_jumpBuffer, 1) == 0) {
        RunLoop(threadNumber);
        if (threadNumber == THREAD_NUMBER) {
            CloseAll();
        }
    }
    CrashHandler::PopGuard(guard);
    vmk::Bucket::ReportUsage();
    --m_runningThreads;
}

} // namespace zun
