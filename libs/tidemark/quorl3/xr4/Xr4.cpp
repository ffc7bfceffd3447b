#include "libs/tidemark/quorl3/xr4/Xr4.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace zun::tidemark {

namespace {

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsZeroKey(const Xr4Key& key)
{
    return key[0] == 0 && key[1] == 0 && key[2] == 0 && key[3] == 0;
}

bool FileExists(const Xr4FileEntry& file)
{
    return file.m_startPos != -1;
}

// XTEA's deciphering works on int32 offsets; larger containers never unpack.
constexpr uint64_t MAX_DECIPHERED = uint64_t(std::numeric_limits<int32_t>::max());

} // namespace

Xr4::Xr4(Xr4Loader* pLoader, int32_t archiveId, bool discardPacked, bool discardUnpacked, bool prefetchAll)
    : m_pLoader(pLoader)
    , m_archiveId(archiveId)
    , m_discardPacked(discardPacked)
    , m_discardUnpacked(discardUnpacked)
    , m_prefetchAll(prefetchAll)
{
}

const DataStatus* Xr4::GetIndexStatus() const
{
    if (HasIndex()) {
        return DataStatus::READY;
    }
    return m_indexState == INDEX_STATE_NONE ? DataStatus::NOTLOADED : DataStatus::MISSING;
}

Xr4GroupEntry* Xr4::FindGroup(int32_t groupId)
{
    if (groupId < 0 || uint64_t(groupId) >= m_groupSlots.size()) {
        return nullptr;
    }
    const int32_t slot = m_groupSlots[uint64_t(groupId)];
    if (slot < 0) {
        return nullptr;
    }
    Xr4GroupEntry& entry = m_groups[uint64_t(slot)];
    return entry.m_version == -1 ? nullptr : &entry;
}

const Xr4GroupEntry* Xr4::FindGroup(int32_t groupId) const
{
    return const_cast<Xr4*>(this)->FindGroup(groupId);
}

const DataStatus* Xr4::GetFile(vmk::shared_ptr<CheckedPacket>& out, int32_t groupId, int32_t fileId,
                               const Xr4Key* pKey, bool keep)
{
    if (!HasIndex()) {
        return GetIndexStatus();
    }
    Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr || pEntry->m_unpackFailures >= UNPACK_ATTEMPTS) {
        return DataStatus::MISSING;
    }
    if (fileId < 0 || uint64_t(fileId) >= pEntry->m_files.size() ||
        !FileExists(pEntry->m_files[uint64_t(fileId)])) {
        return DataStatus::MISSING;
    }
    if (!pEntry->m_files[uint64_t(fileId)].m_pBytes) {
        const DataStatus* pStatus = LoadGroup(*pEntry, groupId, pKey);
        if (pStatus == DataStatus::MISSING) {
            return DataStatus::MISSING;
        }
        if (pStatus != DataStatus::READY || !pEntry->m_files[uint64_t(fileId)].m_pBytes) {
            return DataStatus::NOTLOADED;
        }
    }
    Xr4FileEntry& file = pEntry->m_files[uint64_t(fileId)];
    if (m_discardUnpacked && !keep) {
        out = std::move(file.m_pBytes);
        file.m_pBytes.reset();
    } else {
        out = file.m_pBytes;
    }
    out->SetPos(uint64_t(file.m_startPos));
    return DataStatus::READY;
}

const DataStatus* Xr4::TakeGroupFiles(Xr4GroupFiles& out, int32_t groupId, const Xr4Key* pKey)
{
    out.m_bytes = CheckedPacket();
    out.m_files.clear();
    if (!HasIndex()) {
        return GetIndexStatus();
    }
    Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr || pEntry->m_unpackFailures >= UNPACK_ATTEMPTS) {
        return DataStatus::MISSING;
    }
    if (!m_discardUnpacked) {
        return nullptr;
    }
    uint32_t existing = 0;
    for (const Xr4FileEntry& file : pEntry->m_files) {
        if (FileExists(file)) {
            if (file.m_pBytes) {
                return nullptr;
            }
            ++existing;
        }
    }
    if (existing < 2) {
        return nullptr;
    }
    const DataStatus* pStatus = LoadGroup(*pEntry, groupId, pKey, &out);
    if (pStatus == DataStatus::READY && out.m_files.empty()) {
        // Unpacked into files of their own after all.
        return nullptr;
    }
    return pStatus;
}

const DataStatus* Xr4::AskLoader(const Xr4GroupEntry& entry, int32_t groupId)
{
    return m_pLoader->RequestGroup(m_archiveId, groupId,
                                   Xr4RequestRecord{Xr4FetchPriority::URGENT, entry.m_crc, entry.m_version});
}

// Unpacks the group, asking the loader when its bytes are not here. A
// container that does not unpack is dropped and fetched once more (it may
// have been damaged on the way); when that copy fails too, the group is
// missing for the rest of the run.
const DataStatus* Xr4::LoadGroup(Xr4GroupEntry& entry, int32_t groupId, const Xr4Key* pKey, Xr4GroupFiles* pWhole)
{
    const DataStatus* pStatus = UnpackGroup(entry, pKey, pWhole);
    if (pStatus == DataStatus::NOTLOADED && AskLoader(entry, groupId) == DataStatus::READY) {
        pStatus = UnpackGroup(entry, pKey, pWhole);
    }
    while (pStatus == DataStatus::MISSING) {
        entry.m_pPacked.reset();
        ++entry.m_unpackFailures;
        if (entry.m_unpackFailures >= UNPACK_ATTEMPTS) {
            Xr4LogWarning("Group %d of archive %d does not unpack, also when fetched again; it is treated as missing.",
                          groupId, m_archiveId);
            return DataStatus::MISSING;
        }
        if (AskLoader(entry, groupId) != DataStatus::READY) {
            return DataStatus::NOTLOADED;
        }
        pStatus = UnpackGroup(entry, pKey, pWhole);
    }
    return pStatus;
}

const DataStatus* Xr4::UnpackGroup(Xr4GroupEntry& entry, const Xr4Key* pKey, Xr4GroupFiles* pWhole)
{
    if (!entry.m_pPacked) {
        return DataStatus::NOTLOADED;
    }
    if (entry.m_files.empty()) {
        return DataStatus::READY;
    }
    uint32_t existing = 0;
    bool allHeld = true;
    for (const Xr4FileEntry& file : entry.m_files) {
        if (FileExists(file)) {
            ++existing;
            allHeld = allHeld && static_cast<bool>(file.m_pBytes);
        }
    }
    if (allHeld) {
        return DataStatus::READY;
    }

    CheckedPacket& packed = *entry.m_pPacked;
    if (entry.m_startPos > packed.GetSize()) {
        return DataStatus::MISSING;
    }
    packed.SetPos(entry.m_startPos);
    CheckedPacket* pContainer = &packed;
    CheckedPacket copy;
    if (pKey != nullptr && entry.m_needsDeciphering && !IsZeroKey(*pKey)) {
        const uint64_t length = packed.GetSize() - entry.m_startPos;
        if (length > MAX_DECIPHERED) {
            return DataStatus::MISSING;
        }
        // Packed bytes that the loader's threads still hold (being written
        // to the cache) are deciphered in a copy; only a sole holder may
        // change them in place.
        if (entry.m_pPacked.use_count() == 1) {
            entry.m_needsDeciphering = false;
            DecipherXtea(packed, *pKey, entry.m_startPos + 5, packed.GetSize());
        } else {
            copy = CheckedPacket(packed.GetData() + entry.m_startPos, length);
            DecipherXtea(copy, *pKey, 5, length);
            pContainer = &copy;
        }
    }

    CheckedPacket unpacked;
    if (!UnpackContainer(*pContainer, unpacked).m_ok) {
        return DataStatus::MISSING;
    }
    int32_t oneChunk = 0;
    if (pWhole != nullptr && existing >= 2) {
        oneChunk = OneChunkRanges(entry, unpacked, existing, pWhole->m_files);
        if (oneChunk < 0) {
            return DataStatus::MISSING;
        }
    }
    if (oneChunk > 0) {
        pWhole->m_bytes.Swap(unpacked);
    } else if (existing >= 2) {
        if (!SplitGroup(entry, unpacked, existing)) {
            return DataStatus::MISSING;
        }
    } else {
        Xr4FileEntry& file = entry.m_files.back();
        file.m_startPos = int64_t(unpacked.GetPos());
        file.m_pBytes = MakeSharedPacket(std::move(unpacked));
    }
    entry.m_unpackFailures = 0;
    if (m_discardPacked) {
        entry.m_pPacked.reset();
    }
    return DataStatus::READY;
}

// The unpacked bytes of a group of several files end with a size table: one
// row per chunk of one big-endian number per existing file, the last byte
// the chunk count. Within a row the numbers are deltas whose running sum is
// the length of each file's piece in that chunk; the pieces follow each
// other from offset 0, chunk by chunk. Sizes are checked in full before any
// file is made.
bool Xr4::SplitGroup(Xr4GroupEntry& entry, CheckedPacket& unpacked, uint32_t existing)
{
    const uint8_t* pData = unpacked.GetData();
    const uint64_t size = unpacked.GetSize();
    if (size < 1) {
        return false;
    }
    const uint32_t chunks = pData[size - 1];
    const uint64_t tableBytes = uint64_t(existing) * chunks * 4;
    if (tableBytes > size - 1) {
        return false;
    }
    const uint64_t dataEnd = size - 1 - tableBytes;

    vmk::small_vector<uint64_t, 16> totals(existing, 0);
    uint64_t used = 0;
    const uint8_t* pRow = pData + dataEnd;
    for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
        int64_t piece = 0;
        for (uint32_t k = 0; k < existing; ++k, pRow += 4) {
            piece += int32_t(ReadBig32(pRow));
            if (piece < 0) {
                return false;
            }
            used += uint64_t(piece);
            if (used > dataEnd) {
                return false;
            }
            totals[k] += uint64_t(piece);
        }
    }

    vmk::small_vector<CheckedPacket*, 16> targets;
    vmk::small_vector<uint64_t, 16> written(existing, 0);
    for (Xr4FileEntry& file : entry.m_files) {
        if (FileExists(file)) {
            file.m_pBytes = MakeSharedPacket(totals[targets.size()]);
            file.m_startPos = 0;
            targets.push_back(file.m_pBytes.get());
        }
    }
    const uint8_t* pPiece = pData;
    pRow = pData + dataEnd;
    for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
        int64_t piece = 0;
        for (uint32_t k = 0; k < existing; ++k, pRow += 4) {
            piece += int32_t(ReadBig32(pRow));
            if (piece > 0) {
                memcpy(targets[k]->GetData() + written[k], pPiece, uint64_t(piece));
                written[k] += uint64_t(piece);
                pPiece += piece;
            }
        }
    }
    return true;
}

int32_t Xr4::OneChunkRanges(const Xr4GroupEntry& entry, const CheckedPacket& unpacked, uint32_t existing,
                            vmk::vector<Xr4GroupFiles::Range>& ranges)
{
    ranges.clear();
    const uint8_t* pData = unpacked.GetData();
    const uint64_t size = unpacked.GetSize();
    if (size < 1) {
        return -1;
    }
    if (pData[size - 1] != 1) {
        return 0;
    }
    // The same checks as SplitGroup's for one chunk.
    const uint64_t tableBytes = uint64_t(existing) * 4;
    if (tableBytes > size - 1) {
        return -1;
    }
    const uint64_t dataEnd = size - 1 - tableBytes;
    ranges.resize(entry.m_files.size());
    const uint8_t* pRow = pData + dataEnd;
    int64_t piece = 0;
    uint64_t used = 0;
    uint64_t k = 0;
    for (uint64_t id = 0; id < entry.m_files.size(); ++id) {
        if (!FileExists(entry.m_files[id])) {
            continue;
        }
        piece += int32_t(ReadBig32(pRow + k * 4));
        ++k;
        if (piece < 0) {
            ranges.clear();
            return -1;
        }
        Xr4GroupFiles::Range& range = ranges[id];
        range.m_start = used;
        used += uint64_t(piece);
        if (used > dataEnd) {
            ranges.clear();
            return -1;
        }
        range.m_end = used;
        range.m_exists = true;
    }
    return 1;
}

Xr4UnpackResult Xr4::UnpackContainer(CheckedPacket& container, CheckedPacket& out)
{
    const uint64_t pos = container.GetPos();
    const uint64_t available = container.GetSize() - pos;
    const uint8_t* pStart = container.GetData() + pos;
    CheckedPacket result;
    bool ok = false;
    if (available >= Xr4Compression::STORED_HEADER_SIZE && pStart[0] == uint8_t(Xr4ContainerType::STORED)) {
        const uint64_t length = ReadBig32(pStart + 1);
        if (length <= available - Xr4Compression::STORED_HEADER_SIZE) {
            if (length > 0) {
                result.ResizeUninitialised(length);
                memcpy(result.GetData(), pStart + Xr4Compression::STORED_HEADER_SIZE, length);
            }
            container.SetPos(pos + Xr4Compression::STORED_HEADER_SIZE);
            ok = true;
        }
    } else {
        int32_t failed = 0;
        result = Xr4Compression::Decompress(std::span<const uint8_t>(pStart, available), failed);
        ok = failed == 0;
    }
    out.Swap(result);
    return Xr4UnpackResult{&out, out.GetSize(), ok};
}

void Xr4::DecipherXtea(CheckedPacket& packet, const Xr4Key& key, uint64_t first, uint64_t end)
{
    if (first >= end || end > packet.GetSize() || end > MAX_DECIPHERED) {
        return;
    }
    const uint32_t words[4] = {key[0], key[1], key[2], key[3]};
    packet.XteaDecrypt(words, int32_t(first), int32_t(end));
}

const DataStatus* Xr4::GetFileById(vmk::shared_ptr<CheckedPacket>& out, int32_t id, bool keep)
{
    if (!HasIndex()) {
        return GetIndexStatus();
    }
    if (m_groupSlots.size() == 1) {
        return GetFile(out, 0, id, nullptr, keep);
    }
    const Xr4GroupEntry* pEntry = FindGroup(id);
    if (pEntry == nullptr) {
        return DataStatus::MISSING;
    }
    if (pEntry->m_files.size() == 1) {
        return GetFile(out, id, 0, nullptr, keep);
    }
    Xr4LogWarning("Attempting to load id %d from xr4 %d, but that was ambiguous!", id, m_archiveId);
    return DataStatus::MISSING;
}

int32_t Xr4::FindName(const vmk::vector<Xr4NameEntry>& names, uint32_t hash)
{
    const auto found = std::lower_bound(names.begin(), names.end(), hash,
                                        [](const Xr4NameEntry& entry, uint32_t value) { return entry.m_hash < value; });
    return found != names.end() && found->m_hash == hash ? found->m_id : -1;
}

int32_t Xr4::GetGroupId(std::string_view name) const
{
    return FindName(m_groupNames, uint32_t(HashStringLowercase(name)));
}

int32_t Xr4::GetFileId(int32_t groupId, std::string_view name) const
{
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    return pEntry != nullptr ? FindName(pEntry->m_fileNames, uint32_t(HashStringLowercase(name))) : -1;
}

const DataStatus* Xr4::GetGroupIds(vmk::vector<int32_t>& ids) const
{
    if (!HasIndex()) {
        return GetIndexStatus();
    }
    ids.clear();
    ids.reserve(m_groups.size());
    for (const Xr4GroupEntry& entry : m_groups) {
        if (entry.m_version != -1) {
            ids.push_back(entry.m_id);
        }
    }
    return DataStatus::READY;
}

const DataStatus* Xr4::GetFileIds(vmk::vector<int32_t>& ids, int32_t groupId) const
{
    if (!HasIndex()) {
        return GetIndexStatus();
    }
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr) {
        return DataStatus::MISSING;
    }
    if (pEntry->m_files.empty()) {
        return DataStatus::NOTLOADED;
    }
    ids.clear();
    ids.reserve(pEntry->m_files.size());
    for (uint64_t id = 0; id < pEntry->m_files.size(); ++id) {
        if (FileExists(pEntry->m_files[id])) {
            ids.push_back(int32_t(id));
        }
    }
    return DataStatus::READY;
}

const DataStatus* Xr4::RequestGroup(int32_t groupId)
{
    Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr || pEntry->m_unpackFailures >= UNPACK_ATTEMPTS) {
        return DataStatus::MISSING;
    }
    if (IsGroupHeld(groupId)) {
        return DataStatus::READY;
    }
    AskLoader(*pEntry, groupId);
    return DataStatus::NOTLOADED;
}

bool Xr4::IsGroupHeld(int32_t groupId) const
{
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr) {
        return false;
    }
    if (pEntry->m_pPacked) {
        return true;
    }
    for (const Xr4FileEntry& file : pEntry->m_files) {
        if (FileExists(file) && !file.m_pBytes) {
            return false;
        }
    }
    return true;
}

const DataStatus* Xr4::RequestAllGroups()
{
    if (m_groups.empty()) {
        return DataStatus::MISSING;
    }
    bool allReady = true;
    // By position, not by reference: a loader that answers at once may
    // decode the index again.
    for (uint64_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].m_version != -1) {
            allReady = (RequestGroup(m_groups[i].m_id) == DataStatus::READY) && allReady;
        }
    }
    return allReady ? DataStatus::READY : DataStatus::NOTLOADED;
}

void Xr4::MakeGroupUrgent(int32_t groupId)
{
    m_pLoader->MakeUrgent(m_archiveId, groupId);
}

uint32_t Xr4::GetGroupCrc(int32_t groupId) const
{
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    return pEntry != nullptr ? pEntry->m_crc : 0;
}

int32_t Xr4::GetGroupVersion(int32_t groupId) const
{
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    return pEntry != nullptr ? pEntry->m_version : 0;
}

int32_t Xr4::GetIndexPercent() const
{
    return HasIndex() ? 100 : m_pLoader->GetIndexPercent(m_archiveId);
}

int32_t Xr4::GetGroupPercent(int32_t groupId) const
{
    const Xr4GroupEntry* pEntry = FindGroup(groupId);
    if (pEntry == nullptr) {
        return 0;
    }
    return pEntry->m_pPacked ? 100 : m_pLoader->GetGroupPercent(m_archiveId, groupId);
}

// Groups weigh by their file-slot count. The sums are 64-bit: archives with
// many files would overflow 32 bits.
int32_t Xr4::GetArchivePercent() const
{
    if (m_groups.empty()) {
        return 0;
    }
    int64_t done = 0;
    int64_t total = 1;
    for (const Xr4GroupEntry& entry : m_groups) {
        if (entry.m_version == -1) {
            continue;
        }
        const int64_t weight = int64_t(entry.m_files.size()) * 1000;
        const int64_t percent = entry.m_pPacked ? 100 : m_pLoader->GetGroupPercent(m_archiveId, entry.m_id);
        done += weight * percent / 100;
        total += weight;
    }
    return int32_t(done * 100 / total);
}

} // namespace zun::tidemark
