#include "libs/xr4/index/Xr4Index.h"

#include "libs/codec/Crc32.h"
#include "libs/crypto/Whirlpool.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4IndexBudget.h"

#include <algorithm>
#include <limits>

namespace zun {

namespace {

constexpr int64_t MAX_ID = std::numeric_limits<int32_t>::max();
constexpr uint32_t MAX_FILE_COUNT = std::numeric_limits<uint16_t>::max();

const Xr4Index::Digest NO_DIGEST;

} // namespace

Xr4Index::Xr4Index(uint32_t expectedCrc, uint32_t actualCrc, const Digest& expectedDigest, const Digest& actualDigest,
                   int32_t version, CheckedPacket& payload)
    : m_crc(actualCrc), m_digest(actualDigest), m_version(version), m_maxGroupId(-1)
{
    if (expectedCrc != actualCrc || (!actualDigest.empty() && actualDigest != expectedDigest)) {
        return;
    }
    Decode(payload, true);
}

Xr4Index::Xr4Index(uint32_t crc, const Digest& digest, CheckedPacket& payload)
    : m_crc(crc), m_digest(digest), m_maxGroupId(-1)
{
    Decode(payload, false);
}

Xr4Index::Xr4Index(Tables&& tables)
    : m_version(tables.m_version)
    , m_groupCount(uint32_t(tables.m_groupIds.size()))
    , m_groupIds(std::move(tables.m_groupIds))
    , m_groupNameHashes(std::move(tables.m_groupNameHashes))
{
    m_maxGroupId = m_groupIds.empty() ? -1 : int32_t(m_groupIds.back());
    for (uint32_t i = 0; i < m_groupIds.size() && i < m_groupNameHashes.size(); ++i) {
        if (m_groupNameHashes[i] == CACHED_GROUP_NAME_HASH) {
            m_namedGroupId = int32_t(m_groupIds[i]);
        }
    }
    uint64_t tableSize = uint64_t(int64_t(m_maxGroupId) + 1);
    tableSize = std::max<uint64_t>(tableSize, tables.m_groupCrcs.size());
    tableSize = std::max<uint64_t>(tableSize, tables.m_groupVersions.size());
    tableSize = std::max<uint64_t>(tableSize, tables.m_groupFileCounts.size());
    for (const uint32_t group : m_groupIds) {
        tableSize = std::max<uint64_t>(tableSize, uint64_t(group) + 1);
    }
    m_groupSlots.assign(tableSize, -1);
    for (const uint32_t group : m_groupIds) {
        if (m_groupSlots[group] >= 0) {
            continue;
        }
        m_groupSlots[group] = int32_t(m_groupVersions.size());
        m_groupCrcs.push_back(group < tables.m_groupCrcs.size() ? tables.m_groupCrcs[group] : 0);
        m_groupVersions.push_back(group < tables.m_groupVersions.size() ? tables.m_groupVersions[group] : -1);
        m_groupFileCounts.push_back(group < tables.m_groupFileCounts.size() ? tables.m_groupFileCounts[group] : 0);
        if (!tables.m_missingFiles.empty()) {
            m_missingFiles.push_back(group < tables.m_missingFiles.size() ? std::move(tables.m_missingFiles[group])
                                                                           : MissingFiles());
        }
    }
}

Xr4Index Xr4Index::FromContainer(uint32_t expectedCrc, const Digest& expectedDigest, int32_t version,
                                 std::span<const uint8_t> container)
{
    const uint32_t actualCrc = Crc32(container.data(), container.size(), CRC32_INITIAL);
    Digest actualDigest;
    if (!expectedDigest.empty()) {
        actualDigest.resize(DIGEST_SIZE);
        Whirlpool whirlpool;
        whirlpool.Init();
        whirlpool.Add(container.data(), uint64_t(container.size()) * 8);
        whirlpool.Finalize(actualDigest.data());
    }
    CheckedPacket payload;
    if (actualCrc == expectedCrc && (actualDigest.empty() || actualDigest == expectedDigest)) {
        int32_t failed = 0;
        payload = Xr4Compression::Decompress(container, failed);
        if (failed != 0) {
            // Nothing to decode: the index stays empty.
            payload = CheckedPacket();
        }
    }
    return Xr4Index(expectedCrc, actualCrc, expectedDigest, actualDigest, version, payload);
}

Xr4Index Xr4Index::SingleEntry(uint32_t crc, int32_t version)
{
    Xr4Index index;
    index.m_singleEntry = true;
    index.m_crc = crc;
    index.m_version = version;
    index.m_groupCount = 1;
    return index;
}

void Xr4Index::ClearTables()
{
    m_groupCount = 0;
    m_groupIds.clear();
    m_groupNameHashes.clear();
    m_nameHashToGroup.clear();
    m_namedGroupId = -1;
    m_maxGroupId = -1;
    m_groupSlots.clear();
    m_groupCrcs.clear();
    m_groupVersions.clear();
    m_groupFileCounts.clear();
    m_groupDigests.clear();
    m_missingFiles.clear();
}

bool Xr4Index::Decode(CheckedPacket& payload, bool checkMode)
{
    const int32_t version = m_version;
    if (!DecodeTables(payload, checkMode)) {
        ClearTables();
        m_version = version;
        return false;
    }
    return true;
}

bool Xr4Index::DecodeTables(CheckedPacket& payload, bool checkMode)
{
    payload.SetPos(0);
    const uint8_t protocol = payload.GetUInt8();
    if (payload.HasFailed() || protocol != PROTOCOL) {
        return false;
    }
    const int32_t version = payload.GetInt32();
    if (checkMode && version != m_version) {
        return false;
    }
    m_version = version;
    const uint8_t flags = payload.GetUInt8();
    const uint32_t count = uint32_t(payload.GetSmart2Or4());
    if (payload.HasFailed()) {
        return false;
    }
    // Every listed group takes at least an id, a CRC, a version and a file
    // count, and the sections its flags switch on: a count the payload
    // cannot hold is refused before anything is sized by it.
    uint64_t leastPerGroup = 2 + 4 + 4 + 2;
    leastPerGroup += (flags & FLAG_NAMES) != 0 ? 4 : 0;
    leastPerGroup += (flags & FLAG_EXTRA) != 0 ? 4 : 0;
    leastPerGroup += (flags & FLAG_DIGESTS) != 0 ? DIGEST_SIZE : 0;
    leastPerGroup += (flags & FLAG_PAIRS) != 0 ? 8 : 0;
    if (uint64_t(count) * leastPerGroup > payload.GetRemaining()) {
        return false;
    }
    Xr4IndexBudget budget;
    // By list position: the ids and, with names, the hashes.
    if (!budget.TakeBytes(count, sizeof(uint32_t) + ((flags & FLAG_NAMES) != 0 ? sizeof(int32_t) : 0))) {
        return false;
    }

    m_groupCount = count;
    m_groupIds.resize(count);
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum += payload.GetSmart2Or4();
        if (sum > MAX_ID) {
            return false;
        }
        m_groupIds[i] = uint32_t(sum);
        m_maxGroupId = std::max(m_maxGroupId, int32_t(sum));
    }
    const uint64_t tableSize = uint64_t(int64_t(m_maxGroupId) + 1);
    // Charged as tables by group id of a CRC, a version, a file count and,
    // with digests, a digest per slot (its 64 bytes are charged per listed
    // group below). What is kept is an entry per listed group and its
    // position per slot.
    uint64_t perSlot = sizeof(uint32_t) + sizeof(int32_t) + sizeof(uint16_t);
    perSlot += (flags & FLAG_DIGESTS) != 0 ? sizeof(Digest) : 0;
    if (payload.HasFailed() || !budget.TakeSlots(count, tableSize) || !budget.TakeBytes(tableSize, perSlot)) {
        return false;
    }
    // Ids ascend: a repeated id is the entry just made.
    m_groupSlots.assign(tableSize, -1);
    uint32_t entries = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_groupSlots[m_groupIds[i]] < 0) {
            m_groupSlots[m_groupIds[i]] = int32_t(entries++);
        }
    }
    m_groupCrcs.assign(entries, 0);
    m_groupVersions.assign(entries, -1);
    m_groupFileCounts.assign(entries, 0);
    if ((flags & FLAG_DIGESTS) != 0) {
        m_groupDigests.resize(entries);
    }
    // The entry of list position i.
    const auto entryOf = [this](uint32_t i) { return uint32_t(m_groupSlots[m_groupIds[i]]); };

    if ((flags & FLAG_NAMES) != 0) {
        // By list position (charged as if the list spanned the table).
        if (tableSize > count && !budget.TakeBytes(tableSize - count, sizeof(int32_t))) {
            return false;
        }
        m_groupNameHashes.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            m_groupNameHashes[i] = payload.GetInt32();
            if (m_groupNameHashes[i] == CACHED_GROUP_NAME_HASH) {
                m_namedGroupId = int32_t(m_groupIds[i]);
            }
        }
    }
    // A repeated id takes the values of its last listing.
    for (uint32_t i = 0; i < count; ++i) {
        m_groupCrcs[entryOf(i)] = payload.GetUInt32();
    }
    if ((flags & FLAG_EXTRA) != 0) {
        payload.Skip(uint64_t(count) * 4);
    }
    if ((flags & FLAG_DIGESTS) != 0) {
        if (!budget.TakeBytes(count, DIGEST_SIZE)) {
            return false;
        }
        for (uint32_t i = 0; i < count && !payload.HasFailed(); ++i) {
            Digest digest(DIGEST_SIZE);
            payload.GetBytes(digest.data(), DIGEST_SIZE);
            m_groupDigests[entryOf(i)] = std::move(digest);
        }
    }
    if ((flags & FLAG_PAIRS) != 0) {
        payload.Skip(uint64_t(count) * 8);
    }
    if (payload.HasFailed()) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        m_groupVersions[entryOf(i)] = payload.GetInt32();
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t files = uint32_t(payload.GetSmart2Or4());
        if (files > MAX_FILE_COUNT) {
            return false;
        }
        m_groupFileCounts[entryOf(i)] = uint16_t(files);
    }
    if (payload.HasFailed()) {
        return false;
    }

    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = entryOf(i);
        const uint32_t files = m_groupFileCounts[entry];
        const uint64_t start = payload.GetPos();
        int64_t running = 0;
        for (uint32_t f = 0; f < files; ++f) {
            const uint32_t delta = uint32_t(payload.GetSmart2Or4());
            // A repeated id would count as a file that does not exist.
            if (f > 0 && delta == 0) {
                return false;
            }
            running += delta;
            if (running > MAX_ID) {
                return false;
            }
        }
        if (payload.HasFailed()) {
            return false;
        }
        // Ids ascend: the last is the largest.
        const uint64_t slots = files == 0 ? 0 : uint64_t(running) + 1;
        if (slots == files) {
            continue;
        }
        // Holes: the slots below the last id that are not files.
        const uint64_t holes = slots - files;
        if (holes > uint64_t(MAX_FILE_COUNT) + 1 || !budget.TakeSlots(files, slots)) {
            return false;
        }
        // Charged as a hole map per slot of the group table.
        if (m_missingFiles.empty()) {
            if (!budget.TakeBytes(tableSize, sizeof(MissingFiles))) {
                return false;
            }
            m_missingFiles.resize(entries);
        }
        if (!budget.TakeBytes(holes, sizeof(MissingFiles::value_type))) {
            return false;
        }
        MissingFiles& missing = m_missingFiles[entry];
        // Holes come in ascending order: appended at the end of the map.
        missing.reserve(holes);
        payload.SetPos(start);
        int64_t last = 0;
        uint32_t ordinal = 0;
        for (uint32_t f = 0; f < files; ++f) {
            const int64_t id = last + payload.GetSmart2Or4();
            for (int64_t hole = f == 0 ? 0 : last + 1; hole < id; ++hole) {
                missing.emplace_hint(missing.end(), uint32_t(hole), uint16_t(ordinal));
                ++ordinal;
            }
            last = id;
        }
    }
    return !payload.HasFailed();
}

const Xr4Index::MissingFiles* Xr4Index::FindMissingFiles(uint32_t group) const
{
    const int32_t entry = FindEntry(group);
    if (entry < 0 || m_missingFiles.empty() || m_missingFiles[uint32_t(entry)].empty()) {
        return nullptr;
    }
    return &m_missingFiles[uint32_t(entry)];
}

bool Xr4Index::IsPresent(uint32_t group) const
{
    const int32_t entry = FindEntry(group);
    return entry >= 0 && m_groupVersions[uint32_t(entry)] != -1;
}

// Compared as unsigned numbers: with no group listed (-1) every id passes
// and the listed groups answer.
bool Xr4Index::PassesGroupChecks(uint32_t group) const
{
    return group <= uint32_t(m_maxGroupId) && IsPresent(group);
}

uint32_t Xr4Index::GetGroupFileCount(uint32_t group) const
{
    const int32_t entry = FindEntry(group);
    if (entry < 0) {
        return 0;
    }
    const MissingFiles* pMissing = FindMissingFiles(group);
    return uint32_t(m_groupFileCounts[uint32_t(entry)]) + (pMissing != nullptr ? uint32_t(pMissing->size()) : 0);
}

bool Xr4Index::IsFileListContiguous(uint32_t group) const
{
    return PassesGroupChecks(group) && FindMissingFiles(group) == nullptr;
}

void Xr4Index::GetFileIds(uint32_t group, vmk::vector<uint32_t>& ids) const
{
    ids.clear();
    if (!PassesGroupChecks(group)) {
        return;
    }
    const MissingFiles* pMissing = FindMissingFiles(group);
    if (pMissing == nullptr) {
        ZUN_FAIL("Xr4Index: Fix caller to first check IsFileListContiguous() before trying to get a file list that "
                 "is just a sequential list.");
    }
    // The holes ascend: one walk beside them, not a lookup per id.
    const uint32_t slots = GetGroupFileCount(group);
    ids.reserve(m_groupFileCounts[uint32_t(FindEntry(group))]);
    auto hole = pMissing->begin();
    for (uint32_t id = 0; id < slots; ++id) {
        if (hole != pMissing->end() && hole->first == id) {
            ++hole;
        } else {
            ids.push_back(id);
        }
    }
}

uint32_t Xr4Index::GetFileIndex(uint32_t group, uint32_t fileId) const
{
    if (!PassesGroupChecks(group)) {
        ZUN_FAIL_NO_MESSAGE();
    }
    const MissingFiles* pMissing = FindMissingFiles(group);
    if (pMissing == nullptr) {
        return fileId;
    }
    const MissingFiles& missingFiles = *pMissing;
    ZUN_ASSERT(missingFiles.find(fileId) == missingFiles.end());
    const auto above = missingFiles.upper_bound(fileId);
    const uint32_t below = above != missingFiles.end() ? above->second : uint32_t(missingFiles.rbegin()->second) + 1;
    return fileId - below;
}

bool Xr4Index::HasFile(uint32_t group, uint32_t fileId) const
{
    if (!PassesGroupChecks(group) || fileId >= GetGroupFileCount(group)) {
        return false;
    }
    const MissingFiles* pMissing = FindMissingFiles(group);
    return pMissing == nullptr || pMissing->find(fileId) == pMissing->end();
}

void Xr4Index::BuildNameMap() const
{
    if (!m_nameHashToGroup.empty() || m_groupNameHashes.empty()) {
        return;
    }
    m_nameHashToGroup.reserve(m_groupIds.size());
    for (uint32_t i = 0; i < m_groupCount && i < m_groupIds.size() && i < m_groupNameHashes.size(); ++i) {
        // The last group in list order wins.
        m_nameHashToGroup[m_groupNameHashes[i]] = int32_t(m_groupIds[i]);
    }
}

const DataStatus* Xr4Index::FindGroupByNameHash(int32_t nameHash, int32_t& group) const
{
    if (m_namedGroupId >= 0 && nameHash == CACHED_GROUP_NAME_HASH) {
        group = m_namedGroupId;
        return DataStatus::READY;
    }
    BuildNameMap();
    const auto found = m_nameHashToGroup.find(nameHash);
    if (found == m_nameHashToGroup.end()) {
        return DataStatus::MISSING;
    }
    group = found->second;
    return DataStatus::READY;
}

uint32_t Xr4Index::GetGroupCrc(uint32_t group) const
{
    if (m_singleEntry) {
        return m_crc;
    }
    if (group >= m_groupSlots.size()) {
        return uint32_t(-1);
    }
    const int32_t entry = FindEntry(group);
    return entry >= 0 ? m_groupCrcs[uint32_t(entry)] : 0;
}

int32_t Xr4Index::GetGroupVersion(uint32_t group) const
{
    if (m_singleEntry) {
        return m_version;
    }
    const int32_t entry = FindEntry(group);
    return entry >= 0 ? m_groupVersions[uint32_t(entry)] : -1;
}

uint32_t Xr4Index::GetFileCount(uint32_t group) const
{
    if (m_singleEntry) {
        return m_groupCount;
    }
    const int32_t entry = FindEntry(group);
    return entry >= 0 ? m_groupFileCounts[uint32_t(entry)] : 0;
}

const Xr4Index::Digest& Xr4Index::GetGroupDigest(uint32_t group) const
{
    const int32_t entry = FindEntry(group);
    return entry >= 0 && uint32_t(entry) < m_groupDigests.size() ? m_groupDigests[uint32_t(entry)] : NO_DIGEST;
}

} // namespace zun
