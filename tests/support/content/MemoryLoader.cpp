#include "tests/support/content/MemoryLoader.h"

#include "libs/bytepacking/SharedPacket.h"
#include "tests/support/content/IndexWriter.h"

#include <vector>

namespace zun::testcontent {

using tidemark::Xr4;
using tidemark::Xr4FetchPriority;
using tidemark::Xr4Request;
using tidemark::Xr4RequestKey;
using tidemark::Xr4RequestRecord;

void MemoryLoader::SetContainer(int32_t archive, int32_t group, Bytes container)
{
    m_containers[{archive, group}] = std::move(container);
}

void MemoryLoader::RemoveContainer(int32_t archive, int32_t group)
{
    m_containers.erase({archive, group});
}

void MemoryLoader::AddArchive(int32_t id, const ArchiveBuilder& builder, uint8_t protocol,
                              Compression indexCompression)
{
    SetContainer(INDEX_ARCHIVE, id, builder.IndexContainer(protocol, indexCompression));
    for (const auto& [group, content] : builder.Groups()) {
        SetContainer(id, group, builder.GroupContainer(group));
    }
}

void MemoryLoader::SetMasterIndexFromIndexes()
{
    std::vector<MasterIndexEntry> entries;
    for (const auto& [key, container] : m_containers) {
        if (key.first != INDEX_ARCHIVE || key.second == MASTER_INDEX_GROUP) {
            continue;
        }
        if (entries.size() <= uint64_t(key.second)) {
            entries.resize(uint64_t(key.second) + 1);
        }
        entries[uint64_t(key.second)] = MasterIndexEntry{Crc32Of(container), 0};
    }
    SetContainer(INDEX_ARCHIVE, MASTER_INDEX_GROUP, WriteMasterIndex(entries));
}

Xr4* MemoryLoader::Open(int32_t archive, bool discardPacked, bool discardUnpacked, bool prefetchAll)
{
    int32_t error = 0;
    vmk::shared_ptr<Xr4>* pSlot = OpenArchive(archive, discardPacked, discardUnpacked, prefetchAll, &error);
    return pSlot != nullptr ? pSlot->get() : nullptr;
}

vmk::shared_ptr<Xr4>* MemoryLoader::OpenArchive(int32_t archiveId, bool discardPacked, bool discardUnpacked,
                                                bool prefetchAll, int32_t* pError)
{
    if (archiveId < 0 || archiveId >= ARCHIVE_SLOTS) {
        *pError = 22;
        return nullptr;
    }
    vmk::shared_ptr<Xr4>& slot = m_archives[archiveId];
    if (m_masterIndexReceived) {
        *pError = 22;
        return &slot;
    }
    *pError = 0;
    slot = vmk::make_shared<Xr4>(this, archiveId, discardPacked, discardUnpacked, prefetchAll);
    if (!m_anyOpened) {
        m_anyOpened = true;
        // Queued, not fetched at once: archives are opened before it arrives.
        m_requests.PushFront(Xr4RequestKey{INDEX_ARCHIVE, MASTER_INDEX_GROUP},
                             Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    }
    return &slot;
}

int32_t MemoryLoader::GetDeliveries(int32_t archive, int32_t group) const
{
    const auto found = m_deliveries.find({archive, group});
    return found != m_deliveries.end() ? found->second : 0;
}

int32_t MemoryLoader::GetCrcMismatches(int32_t archive, int32_t group) const
{
    const auto found = m_mismatches.find({archive, group});
    return found != m_mismatches.end() ? found->second : 0;
}

const DataStatus* MemoryLoader::FetchNow(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    if (!m_immediate || !MayIssue(key)) {
        return DataStatus::NOTLOADED;
    }
    return Deliver(key, record) ? DataStatus::READY : DataStatus::NOTLOADED;
}

// As the remote loader: an archive's groups wait for its index, the indexes
// for the master index.
bool MemoryLoader::MayIssue(const Xr4RequestKey& key) const
{
    if (key.m_archive == INDEX_ARCHIVE) {
        return key.m_group == MASTER_INDEX_GROUP || m_masterIndexReceived;
    }
    const Xr4* pArchive = GetArchive(key.m_archive);
    return pArchive != nullptr && pArchive->GetGroupTableSize() > 0;
}

void MemoryLoader::Update()
{
    std::vector<Xr4Request> ready;
    for (const Xr4Request& request : m_requests) {
        if (MayIssue(request.m_key) && m_containers.count({request.m_key.m_archive, request.m_key.m_group}) > 0) {
            ready.push_back(request);
        }
    }
    for (const Xr4Request& request : ready) {
        m_requests.Remove(request.m_key);
        Deliver(request.m_key, request.m_record);
    }
}

bool MemoryLoader::Deliver(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    const Key mapKey{key.m_archive, key.m_group};
    const auto found = m_containers.find(mapKey);
    if (found == m_containers.end()) {
        return false;
    }
    const bool checked = record.m_crc != 0 || record.m_version != 0;
    if (checked && Crc32Of(found->second) != record.m_crc) {
        ++m_mismatches[mapKey];
        return false;
    }
    ++m_deliveries[mapKey];
    vmk::shared_ptr<CheckedPacket> pPacket =
        MakeSharedPacket(CheckedPacket(found->second.data(), found->second.size()));
    if (key.m_archive == INDEX_ARCHIVE) {
        if (key.m_group == MASTER_INDEX_GROUP) {
            DecodeMasterIndex(*pPacket);
        } else if (Xr4* pArchive = GetArchive(key.m_group)) {
            if (DecodeIndex(*pArchive, *pPacket) && pArchive->IsPrefetchAll()) {
                RequestAllGroups(key.m_group);
            }
        }
    } else if ((record.m_priority & Xr4FetchPriority::URGENT) != 0) {
        StoreGroup(key.m_archive, key.m_group, std::move(pPacket));
    }
    return true;
}

} // namespace zun::testcontent
