#include "libs/xr4/Xr4ResourceProvider.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/EncodeType.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4LocalModeLoader.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4MemoryCache.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "libs/xr4/index/Xr4Index.h"
#include "libs/xr4/index/Xr4MasterIndex.h"
#include "libs/xr4/index/Xr4MasterIndexKey.h"
#include "libs/xr4/worker/Xr4WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zun {

namespace {

vmk::string TextOf(const char* text)
{
    return vmk::string(text != nullptr ? text : "");
}

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const Xr4Index& EmptyIndex()
{
    static const Xr4Index s_empty;
    return s_empty;
}

// Windows by transport: urgent over TCP, prefetch over TCP, HTTP.
int32_t TransportOf(const Xr4WorkerRequestMessage& record)
{
    return record.m_overHttp ? 2 : (record.m_urgent ? 0 : 1);
}

Xr4Index::Digest DigestOf(const Xr4MasterIndex::Entry& entry)
{
    return Xr4Index::Digest(entry.m_digest.begin(), entry.m_digest.end());
}

vmk::shared_ptr<CheckedPacket> PacketOf(std::span<const uint8_t> bytes)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(bytes.size());
    if (!bytes.empty()) {
        memcpy(packet->GetData(), bytes.data(), bytes.size());
    }
    return packet;
}

} // namespace

bool Xr4ResourceProvider::RequestOrder::operator()(const vmk::shared_ptr<Xr4WorkerRequestMessage>& a,
                                                   const vmk::shared_ptr<Xr4WorkerRequestMessage>& b) const
{
    if (a->m_urgent != b->m_urgent) {
        return a->m_urgent;
    }
    if (a->m_archiveId != b->m_archiveId) {
        return a->m_archiveId < b->m_archiveId;
    }
    return a->m_groupId < b->m_groupId;
}

Xr4ResourceProvider::Xr4ResourceProvider(const Config& config)
    : m_storeName(TextOf(config.m_storeName))
    , m_primaryAddress(TextOf(config.m_primaryAddress))
    , m_httpBaseAddress(TextOf(config.m_httpBaseAddress))
    , m_secondaryAddress(TextOf(config.m_secondaryAddress))
    , m_handshakeBlock(config.m_handshakeBlock.begin(), config.m_handshakeBlock.end())
    , m_wordCount(config.m_wordCount)
    , m_pArchiveSet(config.m_pArchiveSet)
    , m_pMasterIndexKey(config.m_pMasterIndexKey != nullptr ? config.m_pMasterIndexKey
                                                             : &Xr4MasterIndexKey::GetDefault())
    , m_httpAvailable(!m_httpBaseAddress.empty())
    , m_diskCacheEnabled(config.m_diskCacheEnabled)
    , m_pLaunchSettings(config.m_pLaunchSettings)
    , m_pModeGame(config.m_pModeGame != nullptr ? config.m_pModeGame : ModeGame::TIDEMARK)
    , m_pLanguage(config.m_pLanguage)
    , m_memoryCacheBytes(config.m_memoryCacheBytes)
    , m_pClockMs(config.m_pClockMs)
    , m_retryDelayMs(config.m_retryDelayMs)
    , m_diskWaitMs(config.m_diskWaitMs)
    , m_tcpWindow(config.m_tcpWindow)
    , m_httpWindow(config.m_httpWindow)
{
    if (config.m_pWorkerSettings != nullptr) {
        m_workerSettings = *config.m_pWorkerSettings;
    }
    if (config.m_pDiskCacheSettings != nullptr) {
        m_diskCacheSettings = *config.m_pDiskCacheSettings;
    }
    // The configure task carries a 16-bit block length and word count.
    if (m_handshakeBlock.size() > Xr4WorkerMessages::MAX_HANDSHAKE_SIZE) {
        Xr4LogWarning("xr4 provider: handshake block of %zu bytes cut to %u", m_handshakeBlock.size(),
                      uint32_t(Xr4WorkerMessages::MAX_HANDSHAKE_SIZE));
        m_handshakeBlock.resize(Xr4WorkerMessages::MAX_HANDSHAKE_SIZE);
    }
    m_configureTask = Xr4WorkerMessages::MakeConfigureTask(
        m_primaryAddress, m_httpBaseAddress, m_secondaryAddress, m_pModeGame, m_handshakeBlock,
        uint16_t(std::clamp<int32_t>(m_wordCount, 0, 0xFFFF)));

    // The worker starts only under a registered name; this client registers
    // none, so its provider never has one.
    vmk::shared_ptr<Xr4WorkerThread> worker = vmk::make_shared<Xr4WorkerThread>(m_workerSettings);
    if (TaskRunnerManager::Instance().StartTaskRunner(Xr4WorkerThread::NAME, worker)) {
        m_pWorker = std::move(worker);
        m_pWorker->SetMessageHandler([this](const vmk::shared_ptr<Packet>& message) { OnWorkerMessage(message); });
        PostTask(m_configureTask);
    }
}

Xr4ResourceProvider::~Xr4ResourceProvider()
{
    if (m_pWorker) {
        // No delivery may reach a provider that is going.
        m_pWorker->SetMessageHandler(nullptr);
        TaskRunnerManager::Instance().StopTaskRunner(m_pWorker);
        m_pWorker->Release();
        m_pWorker.reset();
    }
    // The disk-cache thread asks for indexes until it has stopped.
    m_pDiskCache.reset();
    m_pMemoryCache.reset();
    for (PriorityQueue& queue : m_priorityQueues) {
        queue.clear();
    }
}

int64_t Xr4ResourceProvider::NowMs() const
{
    return m_pClockMs != nullptr ? m_pClockMs() : SteadyMs();
}

bool Xr4ResourceProvider::CheckArchive(const Xr4Archive& archive) const
{
    return m_pArchiveSet != nullptr && archive.m_archiveId >= 0 && archive.m_archiveId < ARCHIVES &&
           uint64_t(archive.m_archiveId) < m_pArchiveSet->m_archiveIDArray.size() &&
           m_pArchiveSet->m_archiveIDArray[uint64_t(archive.m_archiveId)] == &archive;
}

const Xr4Index& Xr4ResourceProvider::CurrentIndex(int32_t archiveId) const
{
    // Written only on this thread, so reading needs no lock.
    const vmk::shared_ptr<const Xr4Index>& index = m_indexes[archiveId];
    return index ? *index : EmptyIndex();
}

bool Xr4ResourceProvider::IsIndexEmpty(const Xr4Index& index) const
{
    return index.GetGroupCount() == 0 && !index.IsSingleEntry();
}

bool Xr4ResourceProvider::PassesFileCheck(const Xr4Index& index, int32_t group, int32_t file) const
{
    return group >= 0 && file >= 0 && index.HasFile(uint32_t(group), uint32_t(file));
}

void Xr4ResourceProvider::ReplaceIndex(int32_t archiveId, Xr4Index&& index)
{
    vmk::shared_ptr<const Xr4Index> replacement = vmk::make_shared<Xr4Index>(std::move(index));
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // A caller may still hold the pointer FindIndex gave it.
    if (m_indexes[archiveId]) {
        m_retiredIndexes.push_back(std::move(m_indexes[archiveId]));
    }
    m_indexes[archiveId] = std::move(replacement);
}

void Xr4ResourceProvider::ReplaceCoreIndex(int32_t archiveId, Xr4Index&& index)
{
    vmk::shared_ptr<const Xr4Index> replacement = vmk::make_shared<Xr4Index>(std::move(index));
    std::lock_guard<std::mutex> lock(m_indexMutex);
    if (m_coreIndexes[archiveId]) {
        m_retiredIndexes.push_back(std::move(m_coreIndexes[archiveId]));
    }
    m_coreIndexes[archiveId] = std::move(replacement);
}

vmk::shared_ptr<const Xr4Index> Xr4ResourceProvider::GetReadyIndex(int32_t archiveId)
{
    if (archiveId < 0 || archiveId >= ARCHIVES) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_indexMutex);
    const vmk::shared_ptr<const Xr4Index>& index = m_indexes[archiveId];
    return index && !IsIndexEmpty(*index) ? index : vmk::shared_ptr<const Xr4Index>();
}

void Xr4ResourceProvider::SetLocalModeLoader(int32_t archiveId, std::unique_ptr<Xr4LocalModeLoader> loader)
{
    ZUN_ASSERT(archiveId >= 0 && archiveId < ARCHIVES);
    m_localModeLoaders[archiveId] = std::move(loader);
}

// ---------------------------------------------------------------------------
// Operations

const DataStatus* Xr4ResourceProvider::RequestIndex(const Xr4Archive& archive)
{
    if (!m_pMasterIndex) {
        return DataStatus::NOTLOADED;
    }
    ZUN_ASSERT_MSG(m_pArchiveSet != nullptr &&
                       uint64_t(archive.m_archiveId) < m_pArchiveSet->m_archiveIDArray.size(),
                   "archiveID < m_archiveIDArray.size()");
    ZUN_ASSERT_MSG(CheckArchive(archive), "CheckArchive(archive)");
    const int32_t archiveId = archive.m_archiveId;
    // The master index comes from the server: an archive it does not list
    // has no index to fetch.
    if (archiveId > m_pMasterIndex->GetMaximumArchiveId()) {
        return DataStatus::MISSING;
    }
    const bool coreIndexWanted =
        m_pDiskCache && m_pDiskCache->HasCoreDatabase(archiveId) && !m_coreIndexChecked[archiveId];
    if (IsIndexEmpty(CurrentIndex(archiveId)) || coreIndexWanted) {
        return FetchIndex(archiveId);
    }
    return DataStatus::READY;
}

const DataStatus* Xr4ResourceProvider::FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    const DataStatus* pStatus = Xr4ResourceProvider::RequestIndex(archive);
    pIndex = pStatus == DataStatus::READY ? &CurrentIndex(archive.m_archiveId) : nullptr;
    return pStatus;
}

const DataStatus* Xr4ResourceProvider::GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    return Xr4ResourceProvider::FindIndex(pIndex, archive);
}

const DataStatus* Xr4ResourceProvider::GetMasterIndex(const Xr4MasterIndex*& pMasterIndex)
{
    pMasterIndex = m_pMasterIndex.get();
    return m_pMasterIndex ? DataStatus::READY : DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::RequestFile(const Xr4Archive& archive, int32_t group, int32_t file,
                                                   const Priority* pPriority, bool urgent)
{
    const DataStatus* pStatus = Xr4ResourceProvider::RequestIndex(archive);
    if (pStatus != DataStatus::READY) {
        return pStatus;
    }
    const int32_t archiveId = archive.m_archiveId;
    const Xr4Index& index = CurrentIndex(archiveId);
    if (!PassesFileCheck(index, group, file)) {
        return DataStatus::MISSING;
    }
    if (m_pMemoryCache && m_pMemoryCache->Find(archiveId, group, index) != nullptr) {
        return DataStatus::READY;
    }
    if (ReadFromDisk(archiveId, group, pPriority, true) == DiskRead::ABSENT) {
        RequestFromServer(archiveId, group, pPriority, urgent);
    }
    return DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::CacheGroup(const Xr4Archive& archive, int32_t group, bool& fetchStarted)
{
    fetchStarted = false;
    if (Xr4ResourceProvider::RequestIndex(archive) != DataStatus::READY) {
        return DataStatus::NOTLOADED;
    }
    const int32_t archiveId = archive.m_archiveId;
    const vmk::shared_ptr<const Xr4Index> index = m_indexes[archiveId];
    if (group < 0 || group > index->GetMaxGroupId() || index->GetGroupVersion(uint32_t(group)) == -1) {
        return DataStatus::MISSING;
    }
    if (m_pDiskCache) {
        const Xr4DiskCacheFileStatus state = m_pDiskCache->GetGroupState(archiveId, group);
        if (state == Xr4DiskCacheFileStatus::STATE_BUSY) {
            return DataStatus::NOTLOADED;
        }
        if (state == Xr4DiskCacheFileStatus::STATE_PRESENT) {
            return DataStatus::READY;
        }
        const vmk::shared_ptr<const Xr4Index>& core = m_coreIndexes[archiveId];
        if (core && core->GetGroupCrc(uint32_t(group)) == index->GetGroupCrc(uint32_t(group)) &&
            core->GetGroupVersion(uint32_t(group)) == index->GetGroupVersion(uint32_t(group))) {
            return DataStatus::READY;
        }
    }
    if (ReadFromDisk(archiveId, group, Priority::LOW, false) == DiskRead::ABSENT) {
        RequestFromServer(archiveId, group, Priority::LOW, false);
        fetchStarted = true;
    }
    return DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive,
                                               int32_t group, int32_t file, const Priority* pPriority, bool urgent,
                                               bool eraseAfter, bool wait)
{
    const DataStatus* pStatus = Xr4ResourceProvider::RequestIndex(archive);
    if (pStatus != DataStatus::READY) {
        return pStatus;
    }
    const int32_t archiveId = archive.m_archiveId;
    if (!PassesFileCheck(CurrentIndex(archiveId), group, file)) {
        return DataStatus::MISSING;
    }
    // A layout that does not hold a file its index lists (MISSING) came
    // through every check: fetching it again would give the same.
    pStatus = m_pMemoryCache->GetFile(bytes, archiveId, group, file, CurrentIndex(archiveId), eraseAfter);
    if (pStatus != DataStatus::NOTLOADED) {
        return pStatus;
    }
    ZUN_ASSERT_MSG(pPriority->id < Priority::LOW->id, "priority->id < Priority::LOW->id");
    if (ReadFromDisk(archiveId, group, pPriority, true) == DiskRead::ABSENT) {
        RequestFromServer(archiveId, group, pPriority, urgent);
        return DataStatus::NOTLOADED;
    }
    if (!wait) {
        return DataStatus::NOTLOADED;
    }
    // Waits for the disk read, with a deadline: the disk cache's thread may
    // be busy with other archives.
    const int64_t deadline = NowMs() + m_diskWaitMs;
    while (m_pDiskCache && m_pendingDiskReads[archiveId].contains(group)) {
        TakeDiskResults();
        pStatus = m_pMemoryCache->GetFile(bytes, archiveId, group, file, CurrentIndex(archiveId), eraseAfter);
        if (pStatus != DataStatus::NOTLOADED) {
            return pStatus;
        }
        if (m_pDiskCache->GetGroupState(archiveId, group) == Xr4DiskCacheFileStatus::STATE_MISSING) {
            RequestFromServer(archiveId, group, pPriority, urgent);
            return DataStatus::NOTLOADED;
        }
        if (NowMs() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TakeDiskResults();
    pStatus = m_pMemoryCache->GetFile(bytes, archiveId, group, file, CurrentIndex(archiveId), eraseAfter);
    return pStatus == DataStatus::READY ? pStatus : DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive,
                                                int32_t group, const Priority* pPriority, bool urgent,
                                                bool eraseAfter)
{
    const DataStatus* pStatus = Xr4ResourceProvider::RequestIndex(archive);
    if (pStatus != DataStatus::READY) {
        return pStatus;
    }
    const int32_t archiveId = archive.m_archiveId;
    const Xr4Index& index = CurrentIndex(archiveId);
    if (group < 0 || group > index.GetMaxGroupId() || index.GetGroupVersion(uint32_t(group)) == -1) {
        return DataStatus::MISSING;
    }
    if (m_pMemoryCache->GetGroup(bytes, archiveId, group, index, eraseAfter) == DataStatus::READY) {
        return DataStatus::READY;
    }
    ZUN_ASSERT_MSG(pPriority->id < Priority::LOW->id, "priority->id < Priority::LOW->id");
    if (ReadFromDisk(archiveId, group, pPriority, true) == DiskRead::ABSENT) {
        RequestFromServer(archiveId, group, pPriority, urgent);
    }
    return DataStatus::NOTLOADED;
}

bool Xr4ResourceProvider::RequestFullArchive(const Xr4Archive& archive)
{
    if (!m_pDiskCache) {
        return false;
    }
    const int32_t archiveId = archive.m_archiveId;
    switch (m_pDiskCache->GetFullArchiveState(archiveId)) {
    case Xr4DiskCache::FULL_NONE:
        if (Xr4ResourceProvider::RequestIndex(archive) == DataStatus::READY) {
            m_pDiskCache->AddFullArchiveRequests(1);
            m_pDiskCache->SetFullArchiveState(archiveId, Xr4DiskCache::FULL_READ_REQUESTED);
        }
        return false;
    case Xr4DiskCache::FULL_READ_DONE:
        TakeDiskResults();
        m_pDiskCache->SetFullArchiveState(archiveId, Xr4DiskCache::FULL_DONE);
        m_pDiskCache->AddFullArchiveRequests(-1);
        return true;
    case Xr4DiskCache::FULL_DONE:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Fetching

const DataStatus* Xr4ResourceProvider::FetchIndex(int32_t archiveId)
{
    if (m_archiveState[archiveId] > ARCHIVE_DISK_REQUESTED) {
        return DataStatus::NOTLOADED;
    }
    if (ReadFromDisk(archiveId, -1, Priority::URGENT, true) == DiskRead::TAKEN) {
        return DataStatus::NOTLOADED;
    }
    PostIndexTask(archiveId);
    m_archiveState[archiveId] = ARCHIVE_SERVER_REQUESTED;
    return DataStatus::NOTLOADED;
}

void Xr4ResourceProvider::PostIndexTask(int32_t archiveId)
{
    const Xr4MasterIndex::Entry& entry = m_pMasterIndex->GetEntry(archiveId);
    PostTask(Xr4WorkerMessages::MakeArchiveIndexTask(uint8_t(archiveId), entry.m_crc,
                                                     std::span<const uint8_t, 64>(entry.m_digest)));
}

Xr4ResourceProvider::DiskRead Xr4ResourceProvider::ReadFromDisk(int32_t archiveId, int32_t group,
                                                                const Priority* pPriority, bool urgent)
{
    if (IsLocalMode()) {
        LoadLocally(archiveId, group);
        return DiskRead::ABSENT;
    }
    if (!m_diskCacheEnabled) {
        return DiskRead::ABSENT;
    }
    if (!m_pDiskCache) {
        return DiskRead::TAKEN;
    }
    // A prefetch check before the archive's cache has been validated would
    // trust rows nobody has compared with the index yet: it waits.
    if (!urgent && !m_pDiskCache->IsValidated(archiveId)) {
        return DiskRead::TAKEN;
    }
    const Xr4Archive* pArchive = m_pArchiveSet->m_archiveIDArray[uint64_t(archiveId)];
    vmk::shared_ptr<const Xr4Index> index = m_indexes[archiveId];
    const Xr4Index* pExpected = nullptr;
    bool readOnly = false;
    if (group == -1) {
        const Xr4MasterIndex::Entry& entry = m_pMasterIndex->GetEntry(archiveId);
        std::unique_ptr<Xr4Index>& expected = m_expectedIndexes[archiveId];
        if (!expected || expected->GetCrc() != entry.m_crc || expected->GetVersion() != entry.m_version) {
            expected = std::make_unique<Xr4Index>(Xr4Index::SingleEntry(entry.m_crc, entry.m_version));
        }
        pExpected = expected.get();
    } else {
        if (!index) {
            return DiskRead::ABSENT;
        }
        pExpected = index.get();
        const vmk::shared_ptr<const Xr4Index>& core = m_coreIndexes[archiveId];
        if (core && core->GetGroupCrc(uint32_t(group)) == index->GetGroupCrc(uint32_t(group)) &&
            core->GetGroupVersion(uint32_t(group)) == index->GetGroupVersion(uint32_t(group))) {
            pExpected = core.get();
            readOnly = true;
        }
    }
    const Xr4DiskCacheFileStatus state = m_pDiskCache->GetGroupState(archiveId, group);
    if (state == Xr4DiskCacheFileStatus::STATE_MISSING) {
        return DiskRead::ABSENT;
    }
    if (state == Xr4DiskCacheFileStatus::STATE_BUSY) {
        return DiskRead::TAKEN;
    }
    int32_t inFlight = 0;
    for (int32_t priority = 0; priority <= pPriority->id; ++priority) {
        inFlight += m_diskRequestCount[priority];
    }
    if (inFlight > MAX_DISK_REQUESTS - 1) {
        return DiskRead::TAKEN;
    }
    vmk::flat_map<int32_t, int32_t>& pending = m_pendingDiskReads[archiveId];
    if (pending.contains(group)) {
        return DiskRead::TAKEN;
    }
    bool queued = false;
    if (group == -1) {
        queued = m_pDiskCache->QueueRead(archiveId, -1, *pExpected, Xr4DiskCacheFormat::ZLIB_COMPRESSED, pPriority,
                                         urgent, false);
        if (queued) {
            m_archiveState[archiveId] = ARCHIVE_DISK_REQUESTED;
            ++m_diskRequestCount[pPriority->id];
            if (m_pDiskCache->HasCoreDatabase(archiveId) &&
                m_pDiskCache->QueueRead(archiveId, -1, *pExpected, Xr4DiskCacheFormat::ZLIB_COMPRESSED, pPriority,
                                        urgent, true)) {
                ++m_diskRequestCount[pPriority->id];
            }
        }
    } else {
        queued = m_pDiskCache->QueueRead(archiveId, group, *pExpected, pArchive->m_diskFormat, pPriority, urgent,
                                         readOnly);
        if (queued) {
            ++m_diskRequestCount[pPriority->id];
        }
    }
    // A group the cache's table does not reach (the index lists more groups
    // than the master index counted) is fetched from the server instead.
    if (!queued) {
        return DiskRead::ABSENT;
    }
    pending.emplace(group, pPriority->id);
    return DiskRead::TAKEN;
}

void Xr4ResourceProvider::LoadLocally(int32_t archiveId, int32_t group)
{
    const std::unique_ptr<Xr4LocalModeLoader>& loader = m_localModeLoaders[archiveId];
    if (!loader || group < 0 || !m_pMemoryCache) {
        return;
    }
    const Xr4Index& index = CurrentIndex(archiveId);
    m_pMemoryCache->Put(archiveId, group, index.GetGroupVersion(uint32_t(group)),
                        int32_t(index.GetGroupCrc(uint32_t(group))), MakeSharedPacket(loader->GetGroup(group)));
}

void Xr4ResourceProvider::RemoveFromQueue(const vmk::shared_ptr<Xr4WorkerRequestMessage>& record)
{
    const int32_t priorityId = record->m_pPriority->id;
    std::lock_guard<std::mutex> lock(m_queueLocks[priorityId]);
    m_priorityQueues[priorityId].erase(record);
}

void Xr4ResourceProvider::RequestFromServer(int32_t archiveId, int32_t group, const Priority* pPriority, bool urgent)
{
    if (IsLocalMode()) {
        LoadLocally(archiveId, group);
        return;
    }
    const Xr4Archive* pArchive = m_pArchiveSet->m_archiveIDArray[uint64_t(archiveId)];
    if (pArchive->m_overHttp && !pArchive->m_httpCurrent) {
        return;
    }
    if ((urgent ? m_serverUrgentRequestCount : m_serverPrefetchRequestCount) > MAX_SERVER_REQUESTS) {
        return;
    }
    const Xr4Index& index = CurrentIndex(archiveId);
    std::lock_guard<std::mutex> archiveLock(m_archiveLocks[archiveId]);
    auto& pending = m_pendingRequests[archiveId];
    const auto found = pending.find(group);
    if (found != pending.end()) {
        const vmk::shared_ptr<Xr4WorkerRequestMessage>& record = found->second;
        if (record->m_sent) {
            return;
        }
        if (pPriority->id >= record->m_pPriority->id && (!urgent || record->m_urgent)) {
            return;
        }
        RemoveFromQueue(record);
        pending.erase(found);
    }
    vmk::shared_ptr<Xr4WorkerRequestMessage> record = Xr4WorkerRequestMessage::Create();
    record->m_archiveId = archiveId;
    record->m_groupId = group;
    record->m_fileCount = int32_t(index.GetFileCount(uint32_t(group)));
    if (pArchive->m_pEncodeType != nullptr) {
        record->m_pEncodeType = pArchive->m_pEncodeType;
    }
    record->m_overHttp = pArchive->m_overHttp;
    record->m_urgent = urgent;
    record->m_sent = false;
    record->m_diskFormat = pArchive->m_diskFormat;
    record->m_crc = int32_t(index.GetGroupCrc(uint32_t(group)));
    record->m_version = index.GetGroupVersion(uint32_t(group));
    record->m_pPriority = pPriority;
    const Xr4Index::Digest& digest = index.GetGroupDigest(uint32_t(group));
    if (digest.size() == Xr4WorkerRequestMessage::DIGEST_SIZE) {
        record->m_digest.assign(digest.begin(), digest.end());
    }
    pending.emplace(group, record);
    std::lock_guard<std::mutex> queueLock(m_queueLocks[pPriority->id]);
    m_priorityQueues[pPriority->id].insert(std::move(record));
}

// ---------------------------------------------------------------------------
// The step and the worker

void Xr4ResourceProvider::PostTask(vmk::shared_ptr<CheckedPacket> task)
{
    if (m_pWorker) {
        m_pWorker->PostTask(vmk::make_shared<Packet>(task->GetData(), task->GetSize()));
    }
}

void Xr4ResourceProvider::Update()
{
    TakeDiskResults();
    AskForMasterIndexes();
    SendRequests();
}

void Xr4ResourceProvider::AskForMasterIndexes()
{
    if (!m_pWorker) {
        return;
    }
    const int64_t now = NowMs();
    if (!m_pMasterIndex && !m_tcpMasterIndexRequested && now >= m_masterIndexRetryMs) {
        PostTask(Xr4WorkerMessages::MakeMasterIndexTask(false));
        m_tcpMasterIndexRequested = true;
    }
    if (!m_pMasterIndex || !m_httpAvailable || m_pHttpMasterIndex || m_httpMasterIndexRequested ||
        now < m_httpMasterIndexRetryMs || m_pArchiveSet == nullptr) {
        return;
    }
    // Only archives fetched over HTTP need the HTTP copy.
    const auto& archives = m_pArchiveSet->m_archiveIDArray;
    if (std::any_of(archives.begin(), archives.end(),
                    [](const Xr4Archive* pArchive) { return pArchive != nullptr && pArchive->m_overHttp; })) {
        PostTask(Xr4WorkerMessages::MakeMasterIndexTask(true));
        m_httpMasterIndexRequested = true;
    }
}

void Xr4ResourceProvider::SendRequests()
{
    if (!m_pWorker || NowMs() < m_resendNotBeforeMs) {
        return;
    }
    for (int32_t priorityId = 0; priorityId < PRIORITIES; ++priorityId) {
        std::lock_guard<std::mutex> lock(m_queueLocks[priorityId]);
        for (const vmk::shared_ptr<Xr4WorkerRequestMessage>& record : m_priorityQueues[priorityId]) {
            if (record->m_sent) {
                continue;
            }
            const int32_t transport = TransportOf(*record);
            if (m_inFlight[transport] >= (transport == 2 ? m_httpWindow : m_tcpWindow)) {
                continue;
            }
            int32_t& count = record->m_urgent ? m_serverUrgentRequestCount : m_serverPrefetchRequestCount;
            if (count >= MAX_SERVER_REQUESTS) {
                continue;
            }
            record->m_sent = true;
            ++count;
            ++m_inFlight[transport];
            PostTask(record->Serialise());
        }
    }
}

void Xr4ResourceProvider::OnWorkerMessage(const vmk::shared_ptr<Packet>& message)
{
    if (!message) {
        return;
    }
    // Delivered once: the bytes move over to a checked reader.
    const CheckedPacket packet(std::move(*message));
    Xr4WorkerResult result;
    if (!Xr4WorkerMessages::ReadResult(packet, result)) {
        Xr4LogWarning("xr4 provider: worker message of kind %u cut short", packet.GetSize() > 0 ? packet.GetData()[0] : 0u);
        return;
    }
    HandleResult(result);
}

void Xr4ResourceProvider::HandleResult(const Xr4WorkerResult& result)
{
    m_messageSeen = true;
    switch (result.m_kind) {
    case Xr4MessageKind::TEXT:
        break;
    case Xr4MessageKind::RESERVED:
        Xr4LogWarning("xr4 provider: worker message of the reserved kind 3 ignored");
        break;
    case Xr4MessageKind::CONNECTION_STATUS:
        m_connectionFailures = result.m_failureCount;
        m_connectionStatus = result.m_connectionStatus;
        m_messageSeen = false;
        break;
    case Xr4MessageKind::MASTER_INDEX_TCP:
        if (result.m_masterIndex.empty() || !SetMasterIndex(result.m_masterIndex)) {
            // Asked for again after the pause; the one held stays.
            m_tcpMasterIndexRequested = false;
            m_masterIndexRetryMs = NowMs() + m_retryDelayMs;
        }
        break;
    case Xr4MessageKind::ARCHIVE_INDEX:
        OnIndexResult(result);
        break;
    case Xr4MessageKind::GROUP:
        OnGroupResult(result);
        break;
    case Xr4MessageKind::MASTER_INDEX_HTTP: {
        std::unique_ptr<Xr4MasterIndex> pMasterIndex = std::make_unique<Xr4MasterIndex>();
        if (result.m_masterIndex.empty() || !m_pMasterIndex ||
            !AcceptMasterIndex(result.m_masterIndex, pMasterIndex)) {
            m_httpMasterIndexRequested = false;
            m_httpMasterIndexRetryMs = NowMs() + m_retryDelayMs;
            break;
        }
        m_pHttpMasterIndex = std::move(pMasterIndex);
        CompareHttpMasterIndex();
        break;
    }
    default:
        break;
    }
}

bool Xr4ResourceProvider::SetMasterIndex(std::span<const uint8_t> container)
{
    std::unique_ptr<Xr4MasterIndex> pMasterIndex = std::make_unique<Xr4MasterIndex>();
    if (!AcceptMasterIndex(container, pMasterIndex)) {
        return false;
    }
    m_pMasterIndex = std::move(pMasterIndex);
    m_masterIndexContainer.assign(container.begin(), container.end());
    ApplyMasterIndex();
    return true;
}

bool Xr4ResourceProvider::AcceptMasterIndex(std::span<const uint8_t> bytes, std::unique_ptr<Xr4MasterIndex>& out)
{
    if (Xr4MasterIndex::Decode(m_pMasterIndexKey, bytes, *out) != Xr4MasterIndex::DecodeResult::OK) {
        return false;
    }
    // The tables hold 62 archives; a master index that lists more is not
    // one this provider can follow.
    if (out->GetMaximumArchiveId() >= ARCHIVES) {
        Xr4LogWarning("xr4 provider: master index of %d archives refused (at most %d)",
                      out->GetMaximumArchiveId() + 1, ARCHIVES);
        return false;
    }
    return true;
}

void Xr4ResourceProvider::ApplyMasterIndex()
{
    const Xr4MasterIndex& masterIndex = *m_pMasterIndex;
    const int32_t maximumArchiveId = masterIndex.GetMaximumArchiveId();
    if (m_pArchiveSet != nullptr) {
        for (Xr4Archive* pArchive : m_pArchiveSet->m_archiveIDArray) {
            if (pArchive != nullptr && pArchive->m_archiveId <= maximumArchiveId) {
                pArchive->m_groupCount = masterIndex.GetGroupCount(pArchive->m_archiveId);
                pArchive->m_secondMasterValue = masterIndex.GetSecondValue(pArchive->m_archiveId);
            }
        }
    }
    if (!m_pMemoryCache) {
        m_pMemoryCache = std::make_unique<Xr4MemoryCache>(m_memoryCacheBytes);
        if (m_diskCacheEnabled && m_pArchiveSet != nullptr) {
            m_pDiskCache = std::make_unique<Xr4DiskCache>(this, m_storeName.c_str(), m_pLanguage, m_pArchiveSet,
                                                          m_diskCacheSettings);
        }
    } else {
        for (int32_t archiveId = 0; archiveId <= maximumArchiveId; ++archiveId) {
            const Xr4Index& index = CurrentIndex(archiveId);
            if (index.GetCrc() != masterIndex.GetCrc(archiveId) ||
                index.GetVersion() != masterIndex.GetVersion(archiveId)) {
                if (!IsIndexEmpty(index)) {
                    ReplaceIndex(archiveId, Xr4Index());
                }
                m_archiveState[archiveId] = ARCHIVE_IDLE;
                m_coreIndexChecked[archiveId] = false;
            }
        }
    }
    if (m_pDiskCache && m_pArchiveSet != nullptr) {
        for (const Xr4Archive* pArchive : m_pArchiveSet->m_archiveIDArray) {
            if (pArchive != nullptr && pArchive->m_archiveId <= maximumArchiveId) {
                m_pDiskCache->ResizeArchive(pArchive->m_archiveId, pArchive->m_groupCount);
            }
        }
    }
    m_pHttpMasterIndex.reset();
    m_httpMasterIndexRequested = false;
}

void Xr4ResourceProvider::CompareHttpMasterIndex()
{
    if (m_pArchiveSet == nullptr) {
        return;
    }
    for (Xr4Archive* pArchive : m_pArchiveSet->m_archiveIDArray) {
        if (pArchive == nullptr || !pArchive->m_overHttp) {
            continue;
        }
        const int32_t archiveId = pArchive->m_archiveId;
        pArchive->m_httpCurrent = archiveId <= m_pMasterIndex->GetMaximumArchiveId() &&
                                  archiveId <= m_pHttpMasterIndex->GetMaximumArchiveId() &&
                                  m_pHttpMasterIndex->GetCrc(archiveId) == m_pMasterIndex->GetCrc(archiveId) &&
                                  m_pHttpMasterIndex->GetVersion(archiveId) == m_pMasterIndex->GetVersion(archiveId);
    }
}

void Xr4ResourceProvider::OnIndexResult(const Xr4WorkerResult& result)
{
    const int32_t archiveId = result.m_archiveId;
    if (archiveId >= ARCHIVES) {
        return;
    }
    if (result.m_status != uint8_t(Xr4IndexStatus::OK) || !m_pMasterIndex ||
        archiveId > m_pMasterIndex->GetMaximumArchiveId()) {
        m_archiveState[archiveId] = ARCHIVE_IDLE;
        return;
    }
    const Xr4MasterIndex::Entry& entry = m_pMasterIndex->GetEntry(archiveId);
    vmk::shared_ptr<CheckedPacket> payload = PacketOf(result.m_index);
    CheckedPacket reading(payload->GetData(), payload->GetSize());
    Xr4Index index(entry.m_crc, DigestOf(entry), reading);
    // An index that passed its checks and does not decode is fetched again
    // on the next request rather than kept empty.
    if (IsIndexEmpty(index)) {
        Xr4LogWarning("xr4 provider: index of archive %d does not decode", archiveId);
        m_archiveState[archiveId] = ARCHIVE_IDLE;
        return;
    }
    ReplaceIndex(archiveId, std::move(index));
    if (m_pDiskCache) {
        m_pDiskCache->QueueWrite(archiveId, -1, std::move(payload), entry.m_version, int32_t(entry.m_crc),
                                 Xr4DiskCacheFormat::ZLIB_COMPRESSED);
        m_pDiskCache->SetNeedsValidation(archiveId);
    }
    m_archiveState[archiveId] = ARCHIVE_HELD;
}

void Xr4ResourceProvider::OnGroupResult(const Xr4WorkerResult& result)
{
    const int32_t archiveId = result.m_archiveId;
    const int32_t group = result.m_groupId;
    if (archiveId >= ARCHIVES || m_pArchiveSet == nullptr ||
        uint64_t(archiveId) >= m_pArchiveSet->m_archiveIDArray.size() ||
        m_pArchiveSet->m_archiveIDArray[uint64_t(archiveId)] == nullptr) {
        return;
    }
    if (result.m_status == uint8_t(Xr4GroupStatus::OK)) {
        const Xr4Archive& archive = *m_pArchiveSet->m_archiveIDArray[uint64_t(archiveId)];
        const Xr4Index& index = CurrentIndex(archiveId);
        const int32_t crc = int32_t(index.GetGroupCrc(uint32_t(group)));
        const int32_t version = index.GetGroupVersion(uint32_t(group));
        vmk::shared_ptr<CheckedPacket> diskForm = PacketOf(result.m_diskForm);
        if (m_pDiskCache) {
            m_pDiskCache->QueueWrite(archiveId, group, diskForm, version, crc, archive.m_diskFormat);
        }
        if (result.m_urgent && m_pMemoryCache) {
            // Often the same bytes twice (a decoded group that is stored as
            // it is kept): one packet serves both.
            const bool same = result.m_memoryForm.size() == result.m_diskForm.size() &&
                              (result.m_memoryForm.empty() ||
                               memcmp(result.m_memoryForm.data(), result.m_diskForm.data(), result.m_diskForm.size()) ==
                                   0);
            m_pMemoryCache->Put(archiveId, group, version, crc, same ? diskForm : PacketOf(result.m_memoryForm));
        }
    }
    std::lock_guard<std::mutex> archiveLock(m_archiveLocks[archiveId]);
    auto& pending = m_pendingRequests[archiveId];
    const auto found = pending.find(group);
    // Only a request that went out is counted in flight; a result for
    // anything else changes no count.
    if (found == pending.end() || !found->second->m_sent) {
        return;
    }
    const vmk::shared_ptr<Xr4WorkerRequestMessage> record = found->second;
    --(record->m_urgent ? m_serverUrgentRequestCount : m_serverPrefetchRequestCount);
    --m_inFlight[TransportOf(*record)];
    if (result.m_status == uint8_t(Xr4GroupStatus::NOT_SENT)) {
        record->m_sent = false;
        m_resendNotBeforeMs = NowMs() + m_retryDelayMs;
        return;
    }
    RemoveFromQueue(record);
    pending.erase(found);
}

// ---------------------------------------------------------------------------
// Disk-cache results

void Xr4ResourceProvider::TakeDiskResults()
{
    if (!m_pDiskCache) {
        return;
    }
    vmk::vector<Xr4DiskCacheResult> results;
    m_pDiskCache->TakeResults(results);
    for (const Xr4DiskCacheResult& result : results) {
        if (result.m_requestType != Xr4DiskCacheRequest::RequestType::REQUEST_READ || result.m_archive < 0 ||
            result.m_archive >= ARCHIVES) {
            continue;
        }
        if (result.m_status == Xr4DiskCacheResult::STATUS_FOUND && result.m_packet) {
            OnDiskHit(result);
        } else {
            OnDiskMiss(result);
        }
    }
}

void Xr4ResourceProvider::OnDiskHit(const Xr4DiskCacheResult& result)
{
    const int32_t archiveId = result.m_archive;
    const int32_t group = result.m_group;
    if (group == -1) {
        const bool known = m_pMasterIndex && archiveId <= m_pMasterIndex->GetMaximumArchiveId();
        if (result.m_readOnlyRequest) {
            if (known) {
                const Xr4MasterIndex::Entry& entry = m_pMasterIndex->GetEntry(archiveId);
                CheckedPacket reading(result.m_packet->GetData(), result.m_packet->GetSize());
                ReplaceCoreIndex(archiveId, Xr4Index(entry.m_crc, DigestOf(entry), reading));
            }
            m_coreIndexChecked[archiveId] = true;
        } else if (known && IsIndexEmpty(CurrentIndex(archiveId))) {
            const Xr4MasterIndex::Entry& entry = m_pMasterIndex->GetEntry(archiveId);
            CheckedPacket reading(result.m_packet->GetData(), result.m_packet->GetSize());
            Xr4Index index(entry.m_crc, DigestOf(entry), reading);
            if (IsIndexEmpty(index)) {
                // A stored index that does not decode: the server's copy.
                PostIndexTask(archiveId);
                m_archiveState[archiveId] = ARCHIVE_SERVER_REQUESTED;
            } else {
                ReplaceIndex(archiveId, std::move(index));
                m_archiveState[archiveId] = ARCHIVE_HELD;
                m_pDiskCache->SetNeedsValidation(archiveId);
            }
        }
    } else if (result.m_urgent && m_pMemoryCache) {
        m_pMemoryCache->Put(archiveId, group, result.m_version, result.m_crc, result.m_packet);
    }
    if (!result.m_fromFullRead) {
        FinishDiskRead(result);
    }
}

void Xr4ResourceProvider::OnDiskMiss(const Xr4DiskCacheResult& result)
{
    const int32_t archiveId = result.m_archive;
    const int32_t group = result.m_group;
    if (group == -1) {
        if (result.m_readOnlyRequest) {
            m_coreIndexChecked[archiveId] = true;
        } else if (m_pMasterIndex && archiveId <= m_pMasterIndex->GetMaximumArchiveId() &&
                   IsIndexEmpty(CurrentIndex(archiveId)) && m_archiveState[archiveId] <= ARCHIVE_DISK_REQUESTED) {
            PostIndexTask(archiveId);
            m_archiveState[archiveId] = ARCHIVE_SERVER_REQUESTED;
        }
    } else if (result.m_urgent && !result.m_fromFullRead) {
        RequestFromServer(archiveId, group, result.m_priority != nullptr ? result.m_priority : Priority::HIGH, true);
    }
    if (!result.m_fromFullRead) {
        FinishDiskRead(result);
    }
}

void Xr4ResourceProvider::FinishDiskRead(const Xr4DiskCacheResult& result)
{
    const int32_t priorityId = result.m_priority != nullptr ? result.m_priority->id : 0;
    if (m_diskRequestCount[priorityId] >= 1) {
        --m_diskRequestCount[priorityId];
    } else {
        Xr4LogWarning("xr4 provider: disk read of %d,%d finished that was not counted", result.m_archive,
                      result.m_group);
    }
    m_pendingDiskReads[result.m_archive].erase(result.m_group);
}

// ---------------------------------------------------------------------------
// Diagnostics

const Xr4WorkerRequestMessage* Xr4ResourceProvider::FindPendingRequest(int32_t archiveId, int32_t groupId) const
{
    std::lock_guard<std::mutex> lock(m_archiveLocks[archiveId]);
    const auto found = m_pendingRequests[archiveId].find(groupId);
    return found != m_pendingRequests[archiveId].end() ? found->second.get() : nullptr;
}

uint32_t Xr4ResourceProvider::GetQueuedRequestCount(int32_t priorityId) const
{
    std::lock_guard<std::mutex> lock(m_queueLocks[priorityId]);
    return uint32_t(m_priorityQueues[priorityId].size());
}

} // namespace zun
