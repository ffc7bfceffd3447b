#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"

#include "libs/codec/Crc32.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4IndexBudget.h"
#include "libs/xr4/Xr4Log.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zun::tidemark {

namespace {

constexpr int64_t MAX_ID = std::numeric_limits<int32_t>::max();

// Sorts (hash, id) pairs by the hash as an unsigned number; of equal hashes
// the one listed last wins.
void SortNames(vmk::vector<Xr4NameEntry>& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const Xr4NameEntry& a, const Xr4NameEntry& b) { return a.m_hash < b.m_hash; });
    uint64_t kept = 0;
    for (uint64_t i = 0; i < names.size(); ++i) {
        if (i + 1 < names.size() && names[i + 1].m_hash == names[i].m_hash) {
            continue;
        }
        names[kept++] = names[i];
    }
    names.resize(kept);
}

// The index payload's reader: every read is bounded, and what does not add
// up (a count the payload cannot hold, a repeated id, tables beyond the
// index budget) ends the decode with `m_ok` false.
class IndexReader {
public:
    IndexReader(CheckedPacket& payload, uint8_t protocol) : m_payload(payload), m_wideIds(protocol >= 7) {}

    bool Ok() const { return m_ok && !m_payload.HasFailed(); }
    void Fail() { m_ok = false; }
    uint64_t Remaining() const { return m_payload.GetRemaining(); }

    // A count or id delta: 2 bytes, or for protocol 7 2 or 4.
    uint32_t ReadNumber()
    {
        return m_wideIds ? uint32_t(m_payload.GetSmart2Or4()) : m_payload.GetUInt16();
    }

    // `count` delta-coded ids, strictly ascending after the first.
    void ReadIds(uint32_t count, vmk::vector<int32_t>& ids)
    {
        ids.clear();
        int64_t id = 0;
        for (uint32_t i = 0; i < count && Ok(); ++i) {
            const uint32_t delta = ReadNumber();
            if (i > 0 && delta == 0) {
                Fail();
                return;
            }
            id += delta;
            if (id > MAX_ID) {
                Fail();
                return;
            }
            ids.push_back(int32_t(id));
        }
    }

    // A table of `slots` slots that lists `listed` ids, `size` bytes a slot.
    bool TakeTable(uint64_t listed, uint64_t slots, uint64_t size)
    {
        if (!m_budget.TakeSlots(listed, slots) || !m_budget.TakeBytes(slots, size)) {
            Fail();
        }
        return m_ok;
    }
    bool TakeBytes(uint64_t count, uint64_t size)
    {
        if (!m_budget.TakeBytes(count, size)) {
            Fail();
        }
        return m_ok;
    }

    CheckedPacket& m_payload;

private:
    bool m_wideIds;
    Xr4IndexBudget m_budget;
    bool m_ok = true;
};

bool DecodeTables(IndexReader& reader, bool names, vmk::vector<Xr4GroupEntry>& groups,
                  vmk::vector<int32_t>& groupSlots, vmk::vector<Xr4NameEntry>& groupNames)
{
    CheckedPacket& payload = reader.m_payload;
    const uint32_t groupCount = reader.ReadNumber();
    // Each listed group takes at least an id, a CRC, a version and a file
    // count (and a name hash): a count the payload cannot hold is refused
    // before anything is sized by it.
    const uint64_t leastPerGroup = 2 + 4 + 4 + 2 + (names ? 4 : 0);
    if (!reader.Ok() || uint64_t(groupCount) * leastPerGroup > reader.Remaining()) {
        return false;
    }
    // Per listed group: its id and file count while decoding, its name.
    const uint64_t perListedGroup = sizeof(int32_t) + sizeof(uint16_t) + (names ? sizeof(Xr4NameEntry) : 0);
    if (!reader.TakeBytes(groupCount, perListedGroup)) {
        return false;
    }
    vmk::vector<int32_t> groupIds;
    groupIds.reserve(groupCount);
    reader.ReadIds(groupCount, groupIds);
    const uint64_t tableSize = groupIds.empty() ? 0 : uint64_t(groupIds.back()) + 1;
    if (!reader.Ok() || !reader.TakeTable(groupCount, tableSize, sizeof(Xr4GroupEntry))) {
        return false;
    }
    // The table is charged as if every slot held an entry; it holds an
    // entry per listed group and a number per slot.
    groupSlots.assign(tableSize, -1);
    groups.resize(groupCount);
    for (uint32_t i = 0; i < groupCount; ++i) {
        groups[i].m_id = groupIds[i];
        groupSlots[uint64_t(groupIds[i])] = int32_t(i);
    }
    if (names) {
        groupNames.reserve(groupCount);
        for (Xr4GroupEntry& entry : groups) {
            const int32_t hash = payload.GetInt32();
            entry.m_nameHash = hash;
            groupNames.push_back(Xr4NameEntry{uint32_t(hash), entry.m_id});
        }
    }
    for (Xr4GroupEntry& entry : groups) {
        entry.m_crc = payload.GetUInt32();
    }
    for (Xr4GroupEntry& entry : groups) {
        entry.m_version = payload.GetInt32();
    }
    vmk::vector<uint16_t> fileCounts(groupCount);
    uint64_t fileTotal = 0;
    for (uint16_t& count : fileCounts) {
        count = payload.GetUInt16();
        fileTotal += count;
    }
    if (!reader.Ok() || fileTotal * 2 > reader.Remaining()) {
        return false;
    }
    vmk::vector<int32_t> fileIds;
    fileIds.reserve(10000);
    for (uint32_t i = 0; i < groupCount; ++i) {
        reader.ReadIds(fileCounts[i], fileIds);
        // A group without files keeps one absent slot.
        const uint64_t slots = fileIds.empty() ? 1 : uint64_t(fileIds.back()) + 1;
        if (!reader.Ok() || !reader.TakeTable(fileIds.size(), slots, sizeof(Xr4FileEntry)) ||
            (names && !reader.TakeBytes(fileIds.size(), sizeof(Xr4NameEntry)))) {
            return false;
        }
        Xr4GroupEntry& entry = groups[i];
        entry.m_files.resize(slots);
        for (const int32_t id : fileIds) {
            entry.m_files[uint64_t(id)].m_startPos = 0;
        }
    }
    if (names) {
        for (uint32_t i = 0; i < groupCount && reader.Ok(); ++i) {
            Xr4GroupEntry& entry = groups[i];
            entry.m_fileNames.reserve(fileCounts[i]);
            for (uint64_t fileId = 0; fileId < entry.m_files.size() && reader.Ok(); ++fileId) {
                Xr4FileEntry& file = entry.m_files[fileId];
                if (file.m_startPos != -1) {
                    file.m_nameHash = payload.GetInt32();
                    entry.m_fileNames.push_back(Xr4NameEntry{uint32_t(file.m_nameHash), int32_t(fileId)});
                }
            }
            SortNames(entry.m_fileNames);
        }
        SortNames(groupNames);
    }
    return reader.Ok();
}

} // namespace

Xr4Loader::~Xr4Loader() = default;

Xr4* Xr4Loader::GetArchive(int32_t archiveId) const
{
    if (archiveId < 0 || archiveId >= ARCHIVE_SLOTS) {
        return nullptr;
    }
    return m_archives[archiveId].get();
}

const DataStatus* Xr4Loader::RequestGroup(int32_t archive, int32_t group, const Xr4RequestRecord& record)
{
    if (group < 0 || GetArchive(archive) == nullptr) {
        return DataStatus::MISSING;
    }
    return QueueRequest(Xr4RequestKey{archive, group}, record);
}

const DataStatus* Xr4Loader::QueueRequest(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    if (const Xr4Request* pQueued = m_requests.Find(key)) {
        const uint32_t queued = pQueued->m_record.m_priority;
        if (queued >= record.m_priority || (queued & Xr4FetchPriority::IN_PROGRESS) != 0) {
            return DataStatus::NOTLOADED;
        }
        ZUN_ASSERT(record.m_priority == Xr4FetchPriority::URGENT);
        m_requests.Remove(key);
    }
    bool bQueued;
    if ((record.m_priority & Xr4FetchPriority::URGENT) != 0) {
        if (FetchNow(key, record) == DataStatus::READY) {
            return DataStatus::READY;
        }
        bQueued = m_requests.PushFront(key, record);
    } else {
        bQueued = m_requests.PushBack(key, record);
    }
    ZUN_ASSERT(bQueued);
    return DataStatus::NOTLOADED;
}

void Xr4Loader::MakeUrgent(int32_t archive, int32_t group)
{
    const Xr4RequestKey key{archive, group};
    Xr4Request* pQueued = m_requests.Find(key);
    if (pQueued == nullptr) {
        return;
    }
    Xr4RequestRecord& record = pQueued->m_record;
    if ((record.m_priority & ~Xr4FetchPriority::IN_PROGRESS) == Xr4FetchPriority::URGENT) {
        return;
    }
    if ((record.m_priority & Xr4FetchPriority::IN_PROGRESS) != 0) {
        record.m_priority = Xr4FetchPriority::IN_PROGRESS | Xr4FetchPriority::URGENT;
        return;
    }
    Xr4RequestRecord urgent = record;
    urgent.m_priority = Xr4FetchPriority::URGENT;
    m_requests.Remove(key);
    m_requests.PushFront(key, urgent);
}

void Xr4Loader::Demote(int32_t archive, int32_t group)
{
    const Xr4RequestKey key{archive, group};
    Xr4Request* pQueued = m_requests.Find(key);
    if (pQueued == nullptr || pQueued->m_record.m_priority != Xr4FetchPriority::URGENT) {
        return;
    }
    Xr4RequestRecord prefetch = pQueued->m_record;
    prefetch.m_priority = Xr4FetchPriority::PREFETCH;
    m_requests.Remove(key);
    m_requests.PushBack(key, prefetch);
}

void Xr4Loader::DemoteGroup(Xr4& archive, int32_t group)
{
    if (archive.m_pLoader != nullptr) {
        archive.m_pLoader->Demote(archive.m_archiveId, group);
    }
}

bool Xr4Loader::IsUrgentInProgress() const
{
    for (const Xr4Request& request : m_requests) {
        if (request.m_record.m_priority == (Xr4FetchPriority::IN_PROGRESS | Xr4FetchPriority::URGENT)) {
            return true;
        }
    }
    return false;
}

void Xr4Loader::RequestAllGroups(int32_t archive)
{
    Xr4* pArchive = GetArchive(archive);
    if (pArchive == nullptr) {
        return;
    }
    for (uint64_t i = 0; i < pArchive->m_groups.size(); ++i) {
        const Xr4GroupEntry& entry = pArchive->m_groups[i];
        if (entry.m_version != -1) {
            RequestGroup(archive, entry.m_id,
                         Xr4RequestRecord{Xr4FetchPriority::PREFETCH, entry.m_crc, entry.m_version});
        }
    }
}

void Xr4Loader::StoreGroup(int32_t archive, int32_t group, vmk::shared_ptr<CheckedPacket> container)
{
    Xr4* pArchive = GetArchive(archive);
    Xr4GroupEntry* pEntry = pArchive != nullptr ? pArchive->FindGroup(group) : nullptr;
    // A group given up on keeps nothing.
    if (pEntry == nullptr || !container || pEntry->m_unpackFailures >= Xr4::UNPACK_ATTEMPTS) {
        return;
    }
    pEntry->m_startPos = container->GetPos();
    pEntry->m_pPacked = std::move(container);
    pEntry->m_needsDeciphering = true;
}

void Xr4Loader::MarkGroupMissing(int32_t archive, int32_t group)
{
    Xr4* pArchive = GetArchive(archive);
    Xr4GroupEntry* pEntry = pArchive != nullptr ? pArchive->FindGroup(group) : nullptr;
    if (pEntry != nullptr) {
        pEntry->m_unpackFailures = Xr4::UNPACK_ATTEMPTS;
        pEntry->m_pPacked.reset();
    }
}

void Xr4Loader::MarkIndexMissing(int32_t archive)
{
    Xr4* pArchive = GetArchive(archive);
    if (pArchive != nullptr && !pArchive->HasIndex()) {
        pArchive->m_indexState = Xr4::INDEX_STATE_UNAVAILABLE;
    }
}

bool Xr4Loader::DecodeIndex(Xr4& archive, CheckedPacket& container)
{
    archive.m_indexCrc = Crc32(container.GetData(), container.GetSize(), CRC32_INITIAL);
    CheckedPacket payload;
    if (!Xr4::UnpackContainer(container, payload).m_ok) {
        archive.m_indexState = Xr4::INDEX_STATE_UNPACK_FAILED;
        Xr4LogWarning("The index of archive %d does not unpack.", archive.m_archiveId);
        return false;
    }
    const uint8_t protocol = payload.GetUInt8();
    if (payload.HasFailed()) {
        archive.m_indexState = Xr4::INDEX_STATE_MALFORMED;
        Xr4LogWarning("The index of archive %d is empty.", archive.m_archiveId);
        return false;
    }
    if (protocol < 5 || protocol > 7) {
        // Nothing would ever ask for the index again: the archive must answer
        // MISSING, not wait for it.
        archive.m_indexState = Xr4::INDEX_STATE_UNKNOWN_PROTOCOL;
        Xr4LogWarning("The index of archive %d has protocol %u, which is not known.", archive.m_archiveId,
                      unsigned(protocol));
        return false;
    }
    const int32_t version = protocol >= 6 ? payload.GetInt32() : 0;
    const uint8_t flags = payload.GetUInt8();
    if (!payload.HasFailed() && flags >= 2) {
        archive.m_indexState = Xr4::INDEX_STATE_BAD_FLAGS;
        Xr4LogWarning("The index of archive %d has flags %u.", archive.m_archiveId, unsigned(flags));
        return false;
    }

    IndexReader reader(payload, protocol);
    vmk::vector<Xr4GroupEntry> groups;
    vmk::vector<int32_t> groupSlots;
    vmk::vector<Xr4NameEntry> groupNames;
    if (!DecodeTables(reader, (flags & 1) != 0, groups, groupSlots, groupNames)) {
        archive.m_indexState = Xr4::INDEX_STATE_MALFORMED;
        Xr4LogWarning("The index of archive %d is malformed.", archive.m_archiveId);
        return false;
    }
    archive.m_indexState = protocol;
    archive.m_indexVersion = version;
    archive.m_groups = std::move(groups);
    archive.m_groupSlots = std::move(groupSlots);
    archive.m_groupNames = std::move(groupNames);
    return true;
}

void Xr4Loader::DecodeMasterIndex(const CheckedPacket& masterIndex)
{
    m_masterIndexReceived = true;
    const uint8_t* pData = masterIndex.GetData();
    for (int32_t id = 0; id < ARCHIVE_SLOTS; ++id) {
        Xr4* pArchive = m_archives[id].get();
        if (pArchive == nullptr) {
            continue;
        }
        const uint64_t offset = MASTER_INDEX_FIRST_ENTRY + MASTER_INDEX_ENTRY_SIZE * uint64_t(id);
        if (masterIndex.GetSize() < offset + MASTER_INDEX_ENTRY_SIZE) {
            pArchive->m_indexState = Xr4::INDEX_STATE_NOT_LISTED;
            Xr4LogWarning("The master index has no entry for archive %d.", id);
            continue;
        }
        const uint8_t* pEntry = pData + offset;
        const uint32_t crc = (uint32_t(pEntry[0]) << 24) | (uint32_t(pEntry[1]) << 16) |
                             (uint32_t(pEntry[2]) << 8) | uint32_t(pEntry[3]);
        const int32_t version = int32_t((uint32_t(pEntry[4]) << 24) | (uint32_t(pEntry[5]) << 16) |
                                        (uint32_t(pEntry[6]) << 8) | uint32_t(pEntry[7]));
        QueueRequest(Xr4RequestKey{INDEX_ARCHIVE, id}, Xr4RequestRecord{Xr4FetchPriority::URGENT, crc, version});
    }
}

} // namespace zun::tidemark
