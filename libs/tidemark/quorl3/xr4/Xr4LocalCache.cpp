#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/codec/Crc32.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>

namespace zun::tidemark {

namespace {

// Sectors moved per vectored call: a header, the data and (last sector) the
// zero tail each take a buffer.
constexpr uint32_t SECTORS_PER_BATCH = 256;
constexpr uint8_t ZEROS[Xr4LocalCache::SECTOR_DATA_SIZE] = {};

struct SectorHeader {
    uint32_t m_group = 0;
    uint32_t m_part = 0;
    uint32_t m_next = 0;
    uint32_t m_archive = 0;
};

void EncodeHeader(uint8_t* pOut, uint32_t group, uint32_t part, uint32_t next, uint32_t archive)
{
    pOut[0] = uint8_t(group >> 8);
    pOut[1] = uint8_t(group);
    pOut[2] = uint8_t(part >> 8);
    pOut[3] = uint8_t(part);
    pOut[4] = uint8_t(next >> 16);
    pOut[5] = uint8_t(next >> 8);
    pOut[6] = uint8_t(next);
    pOut[7] = uint8_t(archive);
}

SectorHeader DecodeHeader(const uint8_t* pIn)
{
    SectorHeader header;
    header.m_group = (uint32_t(pIn[0]) << 8) | pIn[1];
    header.m_part = (uint32_t(pIn[2]) << 8) | pIn[3];
    header.m_next = (uint32_t(pIn[4]) << 16) | (uint32_t(pIn[5]) << 8) | pIn[6];
    header.m_archive = pIn[7];
    return header;
}

// Whether a header belongs to part `part` of the record's group.
bool HeaderMatches(const SectorHeader& header, const Xr4RequestData& record, uint32_t part)
{
    return header.m_part == (part & 0xFFFF) && header.m_group == (uint32_t(record.m_group) & 0xFFFF) &&
           header.m_archive == (record.m_archive & 0xFF);
}

uint32_t SectorsFor(uint32_t length)
{
    return length == 0 ? 1 : (length + Xr4LocalCache::SECTOR_DATA_SIZE - 1) / Xr4LocalCache::SECTOR_DATA_SIZE;
}

uint64_t SectorOffset(uint32_t sector)
{
    return uint64_t(sector) * Xr4LocalCache::SECTOR_SIZE;
}

// Sector numbers are 3 bytes wide.
constexpr uint32_t MAX_SECTORS = uint32_t(1) << 24;

// A group's buffer, left as the allocator gives it: a read counts only once
// every sector of the chain has copied its part in, and the callers drop the
// buffer of a read that failed, so zeroing it first was a pass over the
// group for nothing.
vmk::shared_ptr<CheckedPacket> MakeGroupBuffer(uint32_t length)
{
    CheckedPacket buffer;
    if (length > 0) {
        buffer.ResizeUninitialised(length);
    }
    return MakeSharedPacket(std::move(buffer));
}

} // namespace

Xr4LocalCache::Xr4LocalCache(Xr4RequestStack* pDone) : m_pDone(pDone)
{
    for (Xr4RequestData* pMarker : {&m_flushMarker, &m_stopMarker}) {
        pMarker->m_archive = ARCHIVE_COUNT;
        pMarker->m_group = -1;
        pMarker->m_origin = Xr4RequestData::ORIGIN_MARKER;
    }
    m_stopMarker.m_stop = true;
}

Xr4LocalCache::~Xr4LocalCache()
{
    Stop();
}

FilePath Xr4LocalCache::IndexFileName(const FilePath& folder, uint32_t archive)
{
    vmk::SmallString<32> name;
    name.AppendFormat("%s%u", INDEX_FILE_PREFIX, archive);
    return folder.Join(name.view());
}

int32_t Xr4LocalCache::Init(const FilePath& folder)
{
    m_cacheLocation = folder;
    if (folder.empty()) {
        return 0;
    }
    int32_t error = 0;
    if (!IsDirectory(folder) && !CreateDirectories(folder, &error)) {
        error = error != 0 ? error : ENOENT;
    }
    if (error == 0) {
        error = OpenIndexFile(int32_t(INDEX_ARCHIVE));
    }
    if (error == 0) {
        error = OpenDataFile();
    }
    m_thread = std::thread([this] { ThreadMain(); });
    return error;
}

int32_t Xr4LocalCache::OpenIndexFile(int32_t archive)
{
    if (m_cacheLocation.empty()) {
        return 0;
    }
    Xr4CacheFile* pFile = archive < 0 ? nullptr : IndexFileFor(uint32_t(archive));
    if (pFile == nullptr) {
        return EINVAL;
    }
    if (pFile->IsOpen()) {
        return 0;
    }
    return pFile->Open(IndexFileName(m_cacheLocation, uint32_t(archive)), O_RDWR, INDEX_PAGE_SIZE, 0);
}

int32_t Xr4LocalCache::OpenDataFile()
{
    const FilePath path = m_cacheLocation.Join(DATA_FILE_NAME);
    int32_t error = m_readWrite.Open(path, O_RDWR, READ_WRITE_PAGE_SIZE, READ_WRITE_PAGES);
    if (error != 0) {
        return error;
    }
    int64_t size = m_readWrite.GetSize();
    if (size < 0) {
        return EIO;
    }
    if (size == 0) {
        // Sector 0 is never used: a fresh file starts with it, zeroed.
        if (!m_readWrite.Write(ZEROS, SECTOR_DATA_SIZE, 0) ||
            !m_readWrite.Write(ZEROS, SECTOR_SIZE - SECTOR_DATA_SIZE, SECTOR_DATA_SIZE) || !m_readWrite.WriteBack()) {
            return ERROR_FIRST_SECTOR;
        }
        size = SECTOR_SIZE;
    }
    m_sectorCount = uint32_t(std::min<uint64_t>((uint64_t(size) + SECTOR_SIZE - 1) / SECTOR_SIZE, MAX_SECTORS));
    return m_readOnly.Open(path, O_RDONLY, READ_ONLY_PAGE_SIZE, READ_ONLY_PAGES);
}

Xr4CacheFile* Xr4LocalCache::IndexFileFor(uint32_t archive)
{
    if (archive == INDEX_ARCHIVE) {
        return &m_indexFile255;
    }
    return archive < uint32_t(ARCHIVE_COUNT) ? &m_indexFiles[archive] : nullptr;
}

bool Xr4LocalCache::IsExcluded(const Xr4RequestData& record) const
{
    return record.m_archive == m_excludedArchive && record.m_group == m_excludedGroup;
}

void Xr4LocalCache::MarkBad(uint32_t archive, int32_t group)
{
    m_badGroups.insert(BadKey(archive, group));
}

bool Xr4LocalCache::IsBad(uint32_t archive, int32_t group) const
{
    return m_badGroups.count(BadKey(archive, group)) != 0;
}

const DataStatus* Xr4LocalCache::LookUp(Xr4RequestData& record)
{
    if (m_cacheLocation.empty() || IsExcluded(record)) {
        return DataStatus::MISSING;
    }
    record.m_origin = Xr4RequestData::ORIGIN_CACHE_READ;
    Xr4CacheFile* pFile = IndexFileFor(record.m_archive);
    uint8_t entry[INDEX_ENTRY_SIZE];
    if (pFile == nullptr || !pFile->IsOpen() || record.m_group < 0 ||
        !pFile->Read(entry, INDEX_ENTRY_SIZE, uint64_t(record.m_group) * INDEX_ENTRY_SIZE)) {
        record.m_wasInIndex = false;
        return DataStatus::MISSING;
    }
    record.m_length = (uint32_t(entry[0]) << 16) | (uint32_t(entry[1]) << 8) | entry[2];
    record.m_block = (uint32_t(entry[3]) << 16) | (uint32_t(entry[4]) << 8) | entry[5];
    record.m_wasInIndex = record.m_block != 0;
    if (record.m_block == 0 || IsBad(record.m_archive, record.m_group)) {
        // A bad group keeps its entry, so that its next write reuses the chain.
        return DataStatus::MISSING;
    }
    record.m_pData = MakeGroupBuffer(record.m_length);
    return DataStatus::NOTLOADED;
}

const DataStatus* Xr4LocalCache::QueueRead(Xr4RequestData* pRecord)
{
    ZUN_ASSERT((pRecord->m_params.m_priority & Xr4FetchPriority::URGENT) == 0);
    if (LookUp(*pRecord) == DataStatus::MISSING) {
        return DataStatus::MISSING;
    }
    PushIncoming(pRecord);
    return DataStatus::NOTLOADED;
}

const DataStatus* Xr4LocalCache::ReadNow(Xr4RequestData* pRecord)
{
    ZUN_ASSERT((pRecord->m_params.m_priority & Xr4FetchPriority::URGENT) != 0);
    if (LookUp(*pRecord) == DataStatus::MISSING || pRecord->m_group > MAX_GROUP_ID) {
        return DataStatus::MISSING;
    }
    if (ReadSectors(m_readOnly, *pRecord)) {
        return DataStatus::READY;
    }
    // The window may hold bytes from before a rewrite that has not reached
    // CompleteWrites yet: read once more from the file.
    if (pRecord->m_wasInIndex && m_readOnly.InvalidateWindow() && ReadSectors(m_readOnly, *pRecord)) {
        return DataStatus::READY;
    }
    return DataStatus::MISSING;
}

void Xr4LocalCache::QueueWrite(Xr4RequestData* pRecord)
{
    if (m_cacheLocation.empty() || IsExcluded(*pRecord)) {
        m_pDone->Push(pRecord);
        return;
    }
    PushIncoming(pRecord);
}

void Xr4LocalCache::PushIncoming(Xr4RequestData* pRecord)
{
    if (m_incoming.Push(pRecord)) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake = true;
        m_wakeCondition.notify_one();
    }
}

bool Xr4LocalCache::QueueFlush()
{
    if (m_flushPending || m_cacheLocation.empty() || !m_thread.joinable()) {
        return false;
    }
    m_flushPending = true;
    PushIncoming(&m_flushMarker);
    return true;
}

void Xr4LocalCache::CompleteWrites()
{
    Xr4RequestData* pList = m_written.TakeAllInOrder();
    bool storeIndexes = false;
    while (pList != nullptr) {
        Xr4RequestData* pRecord = pList;
        pList = pList->m_pNext;
        pRecord->m_pNext = nullptr;
        if (pRecord->m_origin == Xr4RequestData::ORIGIN_MARKER) {
            storeIndexes = true;
            if (pRecord == &m_flushMarker) {
                m_flushPending = false;
            }
            continue;
        }
        if (pRecord->m_origin == Xr4RequestData::ORIGIN_NETWORK && pRecord->m_written) {
            Xr4CacheFile* pFile = IndexFileFor(pRecord->m_archive);
            uint8_t entry[INDEX_ENTRY_SIZE];
            entry[0] = uint8_t(pRecord->m_length >> 16);
            entry[1] = uint8_t(pRecord->m_length >> 8);
            entry[2] = uint8_t(pRecord->m_length);
            entry[3] = uint8_t(pRecord->m_block >> 16);
            entry[4] = uint8_t(pRecord->m_block >> 8);
            entry[5] = uint8_t(pRecord->m_block);
            if (pFile != nullptr && pFile->IsOpen() &&
                pFile->Write(entry, INDEX_ENTRY_SIZE, uint64_t(pRecord->m_group) * INDEX_ENTRY_SIZE)) {
                storeIndexes = true;
                m_badGroups.erase(BadKey(pRecord->m_archive, pRecord->m_group));
            }
        }
        m_pDone->Push(pRecord);
    }
    if (storeIndexes) {
        m_indexFile255.WriteBack();
        for (Xr4CacheFile& file : m_indexFiles) {
            file.WriteBack();
        }
        // What the cache thread rewrote in place must not come back from
        // this thread's window.
        m_readOnly.InvalidateWindow();
    }
}

void Xr4LocalCache::Stop()
{
    if (!m_thread.joinable()) {
        return;
    }
    PushIncoming(&m_stopMarker);
    m_thread.join();
    // Anything queued after the stop marker gets its answer here.
    Xr4RequestData* pLate = m_incoming.TakeAllInOrder();
    while (pLate != nullptr) {
        Xr4RequestData* pRecord = pLate;
        pLate = pLate->m_pNext;
        pRecord->m_pNext = nullptr;
        if (pRecord->m_origin == Xr4RequestData::ORIGIN_NETWORK) {
            pRecord->m_written = false;
            m_written.Push(pRecord);
        } else if (pRecord->m_origin == Xr4RequestData::ORIGIN_CACHE_READ) {
            pRecord->m_result = Xr4RequestData::RESULT_CACHE_READ_FAILED;
            m_pDone->Push(pRecord);
        }
    }
    CompleteWrites();
    m_flushPending = false;
}

void Xr4LocalCache::ThreadMain()
{
    this_thread::SetName("Xr4LocalCache");
    bool stop = false;
    while (!stop) {
        Xr4RequestData* pList = m_incoming.TakeAllInOrder();
        if (pList == nullptr) {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wakeCondition.wait(lock, [this] { return m_wake; });
            m_wake = false;
            continue;
        }
        while (pList != nullptr) {
            Xr4RequestData* pRecord = pList;
            pList = pList->m_pNext;
            pRecord->m_pNext = nullptr;
            switch (pRecord->m_origin) {
            case Xr4RequestData::ORIGIN_CACHE_READ: {
                const bool read = pRecord->m_wasInIndex && pRecord->m_group >= 0 &&
                                  pRecord->m_group <= MAX_GROUP_ID && ReadSectors(m_readWrite, *pRecord);
                pRecord->m_result = read ? Xr4RequestData::RESULT_OK : Xr4RequestData::RESULT_CACHE_READ_FAILED;
                if (!read) {
                    pRecord->m_pData.reset();
                }
                m_pDone->Push(pRecord);
                break;
            }
            case Xr4RequestData::ORIGIN_NETWORK:
                WriteSectors(*pRecord);
                m_written.Push(pRecord);
                break;
            default:
                m_readWrite.WriteBack();
                stop = stop || pRecord->m_stop;
                m_written.Push(pRecord);
                break;
            }
        }
    }
}

bool Xr4LocalCache::ReadSectors(Xr4CacheFile& handle, Xr4RequestData& record)
{
    if (record.m_length >= MAX_GROUP_LENGTH || record.m_block == 0 || !record.m_wasInIndex ||
        record.m_block >= MAX_SECTORS || !handle.IsOpen()) {
        return false;
    }
    if (!record.m_pData || record.m_pData->GetSize() != record.m_length) {
        record.m_pData = MakeGroupBuffer(record.m_length);
    }
    if (!ReadSectorsFrom(handle, record)) {
        return false;
    }
    record.m_pData->SetPos(0);
    if (record.m_params.m_crc != 0 || record.m_params.m_version != 0) {
        const CheckedPacket& data = *record.m_pData;
        return Crc32(data.GetData(), data.GetSize(), CRC32_INITIAL) == record.m_params.m_crc;
    }
    return true;
}

namespace {

// The raw bytes of a run of sectors as one read left them: the first
// m_frontLength at m_pFront, the rest at m_pBack.
struct RawRun {
    const uint8_t* m_pFront = nullptr;
    uint64_t m_frontLength = 0;
    const uint8_t* m_pBack = nullptr;

    void Copy(uint8_t* pOut, uint64_t offset, uint64_t length) const
    {
        if (offset < m_frontLength) {
            const uint64_t front = std::min(length, m_frontLength - offset);
            // The front may be the destination itself, the bytes a little
            // further on.
            memmove(pOut, m_pFront + offset, front);
            pOut += front;
            offset += front;
            length -= front;
        }
        if (length > 0) {
            memcpy(pOut, m_pBack + (offset - m_frontLength), length);
        }
    }
};

// Where a chain is while it is read.
struct ChainPosition {
    uint32_t m_part = 0;
    uint32_t m_sector = 0;
    // Times the chain went elsewhere than the next sector.
    uint32_t m_jumps = 0;
};

enum class RunEnd { GROUP_READ, FAILED, CHAIN_GOES_ON };

// Checks and takes the `whole` sectors of a run that starts at the chain's
// position. Sector i's header is read before the data of sector i - 1 is
// moved, and that data ends before it: a run read into the group's own
// buffer is taken apart in place.
RunEnd TakeRun(const RawRun& run, uint32_t whole, Xr4RequestData& record, ChainPosition& at)
{
    uint8_t* pData = record.m_pData->GetData();
    const uint32_t length = record.m_length;
    const uint32_t parts = SectorsFor(length);
    for (uint32_t i = 0; i < whole; ++i) {
        const uint64_t sectorStart = uint64_t(i) * Xr4LocalCache::SECTOR_SIZE;
        uint8_t raw[Xr4LocalCache::SECTOR_HEADER_SIZE];
        run.Copy(raw, sectorStart, sizeof(raw));
        const SectorHeader header = DecodeHeader(raw);
        if (!HeaderMatches(header, record, at.m_part)) {
            record.m_wasInIndex = false;
            return RunEnd::FAILED;
        }
        const uint32_t dataLength =
            std::min(Xr4LocalCache::SECTOR_DATA_SIZE, length - at.m_part * Xr4LocalCache::SECTOR_DATA_SIZE);
        if (dataLength != 0) {
            // An empty group has no buffer to copy into.
            run.Copy(pData + uint64_t(at.m_part) * Xr4LocalCache::SECTOR_DATA_SIZE,
                     sectorStart + Xr4LocalCache::SECTOR_HEADER_SIZE, dataLength);
        }
        if (at.m_part + 1 == parts) {
            return header.m_next == 0 ? RunEnd::GROUP_READ : RunEnd::FAILED;
        }
        if (header.m_next == 0) {
            // The chain ends before the group does.
            record.m_wasInIndex = false;
            return RunEnd::FAILED;
        }
        ++at.m_part;
        const bool turns = header.m_next != at.m_sector + 1;
        at.m_sector = header.m_next;
        if (turns) {
            ++at.m_jumps;
            return RunEnd::CHAIN_GOES_ON;
        }
    }
    return RunEnd::CHAIN_GOES_ON;
}

// The raw bytes of `run` sectors from the chain's position when the chain
// follows on, up to the data the group's last part holds.
uint64_t RunBytes(const Xr4RequestData& record, const ChainPosition& at, uint32_t run)
{
    const uint32_t lastPart = at.m_part + run - 1;
    return uint64_t(run - 1) * Xr4LocalCache::SECTOR_SIZE + Xr4LocalCache::SECTOR_HEADER_SIZE +
           std::min(Xr4LocalCache::SECTOR_DATA_SIZE, record.m_length - lastPart * Xr4LocalCache::SECTOR_DATA_SIZE);
}

} // namespace

// Reads the chain a run of consecutive sectors (the usual chain of a group
// written by appending) at a time, checking every header before its data is
// taken. Long runs are read straight into the group's buffer and taken apart
// there, in pieces that stay in the processor's caches meanwhile; short ones
// come through the handle's window, which brings in the neighbouring small
// groups with them.
bool Xr4LocalCache::ReadSectorsFrom(Xr4CacheFile& handle, Xr4RequestData& record)
{
    // A chain that turns away this often is read one sector at a time from
    // then on: reading ahead would mostly bring in other groups' sectors.
    constexpr uint32_t MAX_JUMPS_READ_AHEAD = 4;
    // Runs at least this long are read into the group's buffer.
    constexpr uint32_t MIN_DIRECT_RUN = 16;
    // Sectors per read into the group's buffer. Each read holds 8 bytes per
    // sector more than the group has room for after it; those few land in
    // `tail`.
    constexpr uint32_t MAX_DIRECT_RUN = 512;
    // Sectors per read through the window.
    constexpr uint32_t MAX_RUN_PER_PEEK = 128;
    uint8_t tail[MAX_DIRECT_RUN * SECTOR_HEADER_SIZE];

    uint8_t* pData = record.m_pData->GetData();
    const uint32_t parts = SectorsFor(record.m_length);
    ChainPosition at;
    at.m_sector = record.m_block;
    while (at.m_part < parts) {
        if (at.m_sector == 0 || at.m_sector >= MAX_SECTORS) {
            record.m_wasInIndex = false;
            return false;
        }
        // As if the rest of the chain followed on: only the group's last
        // sector may end short.
        const uint32_t left = std::min(parts - at.m_part, MAX_SECTORS - at.m_sector);
        const bool readAhead = at.m_jumps <= MAX_JUMPS_READ_AHEAD;
        RawRun raw;
        uint32_t run;
        uint64_t got;
        uint64_t wanted;
        if (readAhead && left >= MIN_DIRECT_RUN) {
            run = std::min(left, MAX_DIRECT_RUN);
            wanted = RunBytes(record, at, run);
            const uint64_t start = uint64_t(at.m_part) * SECTOR_DATA_SIZE;
            const uint64_t room = std::min<uint64_t>(wanted, record.m_length - start);
            const iovec buffers[2] = {{pData + start, room}, {tail, wanted - room}};
            got = handle.ReadVectored(buffers, wanted > room ? 2 : 1, SectorOffset(at.m_sector));
            raw = RawRun{pData + start, room, tail};
        } else {
            run = readAhead ? std::min(left, MAX_RUN_PER_PEEK) : 1;
            wanted = RunBytes(record, at, run);
            raw.m_pFront = handle.Peek(SectorOffset(at.m_sector), wanted, got);
            raw.m_frontLength = got;
        }
        const uint32_t whole = got == wanted ? run : uint32_t(got / SECTOR_SIZE);
        if (whole == 0) {
            return false;
        }
        switch (TakeRun(raw, whole, record, at)) {
        case RunEnd::GROUP_READ:
            return true;
        case RunEnd::FAILED:
            return false;
        case RunEnd::CHAIN_GOES_ON:
            break;
        }
    }
    return false;
}

bool Xr4LocalCache::WriteSectors(Xr4RequestData& record)
{
    record.m_written = false;
    const uint64_t size = record.m_pData ? record.m_pData->GetSize() : 0;
    if (size >= MAX_GROUP_LENGTH || record.m_group < 0 || record.m_group > MAX_GROUP_ID ||
        record.m_archive > INDEX_ARCHIVE || !m_readWrite.IsOpen()) {
        return false;
    }
    record.m_length = uint32_t(size);
    bool written = false;
    if (record.m_wasInIndex && record.m_block != 0 && record.m_block < m_sectorCount) {
        written = OverwriteChain(record);
    }
    // A chain that meets another group's sector (or cannot be read) is left
    // as it is; the group gets a fresh one at the end of the file.
    if (!written) {
        written = AppendChain(record);
    }
    written = m_readWrite.WriteBack() && written;
    record.m_written = written;
    return written;
}

bool Xr4LocalCache::AppendChain(Xr4RequestData& record)
{
    const uint32_t length = record.m_length;
    const uint32_t parts = SectorsFor(length);
    const uint32_t start = m_sectorCount;
    if (uint64_t(start) + parts > MAX_SECTORS) {
        return false;
    }
    const uint8_t* pData = record.m_pData ? record.m_pData->GetData() : nullptr;
    uint8_t headers[SECTORS_PER_BATCH * SECTOR_HEADER_SIZE];
    iovec buffers[SECTORS_PER_BATCH * 2 + 1];
    for (uint32_t first = 0; first < parts; first += SECTORS_PER_BATCH) {
        const uint32_t batch = std::min(SECTORS_PER_BATCH, parts - first);
        int count = 0;
        for (uint32_t i = 0; i < batch; ++i) {
            const uint32_t part = first + i;
            const uint32_t sector = start + part;
            const bool last = part + 1 == parts;
            uint8_t* pHeader = headers + i * SECTOR_HEADER_SIZE;
            EncodeHeader(pHeader, uint32_t(record.m_group), part, last ? 0 : sector + 1, record.m_archive);
            buffers[count++] = iovec{pHeader, SECTOR_HEADER_SIZE};
            const uint32_t dataLength = std::min(SECTOR_DATA_SIZE, length - part * SECTOR_DATA_SIZE);
            if (dataLength > 0) {
                buffers[count++] =
                    iovec{const_cast<uint8_t*>(pData + uint64_t(part) * SECTOR_DATA_SIZE), dataLength};
            }
            if (last && dataLength < SECTOR_DATA_SIZE) {
                buffers[count++] = iovec{const_cast<uint8_t*>(ZEROS), SECTOR_DATA_SIZE - dataLength};
            }
        }
        if (!m_readWrite.WriteVectored(buffers, count, SectorOffset(start + first))) {
            return false;
        }
    }
    m_sectorCount = start + parts;
    record.m_block = start;
    return true;
}

// Rewrites the group along its old chain, sector by sector: each sector must
// still hold this part of this group. Where the old chain ends early it
// continues by appending; a longer old chain is cut at the new end.
bool Xr4LocalCache::OverwriteChain(Xr4RequestData& record)
{
    const uint32_t length = record.m_length;
    const uint32_t parts = SectorsFor(length);
    const uint8_t* pData = record.m_pData ? record.m_pData->GetData() : nullptr;
    uint32_t target = record.m_block;
    for (uint32_t part = 0; part < parts; ++part) {
        const bool last = part + 1 == parts;
        uint32_t sector;
        uint32_t next;
        bool writeHeader = true;
        if (target == 0 || target >= m_sectorCount) {
            sector = m_sectorCount;
            if (sector >= MAX_SECTORS - 1) {
                return false;
            }
            ++m_sectorCount;
            next = last ? 0 : m_sectorCount;
        } else {
            sector = target;
            uint8_t raw[SECTOR_HEADER_SIZE];
            if (!m_readWrite.Read(raw, SECTOR_HEADER_SIZE, SectorOffset(sector))) {
                return false;
            }
            const SectorHeader header = DecodeHeader(raw);
            if (!HeaderMatches(header, record, part)) {
                return false;
            }
            if (last) {
                next = 0;
                writeHeader = header.m_next != 0;
            } else if (header.m_next != 0 && header.m_next < m_sectorCount && header.m_next != sector) {
                next = header.m_next;
                writeHeader = false;
            } else {
                next = m_sectorCount;
            }
        }
        const uint64_t offset = SectorOffset(sector);
        if (writeHeader) {
            uint8_t raw[SECTOR_HEADER_SIZE];
            EncodeHeader(raw, uint32_t(record.m_group), part, next, record.m_archive);
            if (!m_readWrite.Write(raw, SECTOR_HEADER_SIZE, offset)) {
                return false;
            }
        }
        const uint32_t dataLength = std::min(SECTOR_DATA_SIZE, length - part * SECTOR_DATA_SIZE);
        if (dataLength > 0 &&
            !m_readWrite.Write(pData + uint64_t(part) * SECTOR_DATA_SIZE, dataLength, offset + SECTOR_HEADER_SIZE)) {
            return false;
        }
        if (last && dataLength < SECTOR_DATA_SIZE &&
            !m_readWrite.Write(ZEROS, SECTOR_DATA_SIZE - dataLength, offset + SECTOR_HEADER_SIZE + dataLength)) {
            return false;
        }
        target = next;
    }
    return true;
}

} // namespace zun::tidemark
