#include "libs/xr4/caching/Xr4DiskCache.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/Language.h"
#include "libs/constants/Priority.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/sqlite/SqliteMemoryGlue.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/caching/Xr4DiskCacheOwner.h"
#include "libs/xr4/caching/Xr4DiskCacheRow.h"
#include "libs/xr4/index/Xr4Index.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace zun {

namespace {

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC INTEGER);"
    "CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC INTEGER);";
constexpr const char* FIXED_PRAGMAS = "PRAGMA page_size;PRAGMA page_count;PRAGMA freelist_count;"
                                      "PRAGMA temp_store=MEMORY;PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;"
                                      "PRAGMA auto_vacuum=NONE;PRAGMA locking_mode=EXCLUSIVE;";
constexpr const char* VALIDATION_QUERY = "SELECT KEY, CRC, VERSION FROM cache";
constexpr const char* VACUUM_TEXT = "VACUUM; PRAGMA page_count;";

constexpr const char* STATEMENT_TEXTS[Xr4DiskCacheSlot::STATEMENT_COUNT] = {
    "PRAGMA page_count;",
    "INSERT OR REPLACE INTO cache(KEY,DATA,VERSION,CRC) VALUES(?,?,?,?);",
    "INSERT OR REPLACE INTO cache_index(KEY,DATA,VERSION,CRC) VALUES(1,?,?,?)",
    "SELECT DATA,VERSION,CRC FROM cache WHERE KEY = ?",
    "SELECT DATA,VERSION,CRC FROM cache_index WHERE KEY = 1",
    "SELECT DATA,VERSION,CRC,KEY FROM cache",
    "DELETE FROM cache WHERE KEY = ?",
    "DELETE FROM cache_index WHERE KEY = 1",
    "BEGIN",
    "END",
};

// Something to bind for an empty blob: a null pointer would store NULL.
const uint8_t g_emptyBlob[1] = {0};

std::span<const uint8_t> ColumnBytes(sqlite3_stmt* pStatement, int column)
{
    const void* pBytes = sqlite3_column_blob(pStatement, column);
    const int count = sqlite3_column_bytes(pStatement, column);
    if (pBytes == nullptr || count <= 0) {
        return {};
    }
    return {static_cast<const uint8_t*>(pBytes), uint64_t(count)};
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

bool Xr4DiskCache::IsKnownArchive(int32_t archive) const
{
    return archive >= 0 && archive < ARCHIVE_SLOTS && m_archivesInCache[archive].m_configured;
}

void Xr4DiskCache::SetUpArchives()
{
    const vmk::vector<Xr4Archive*>& archives = m_pArchives->m_archiveIDArray;
    for (uint64_t id = 0; id < archives.size(); ++id) {
        const Xr4Archive* pArchive = archives[id];
        if (pArchive == nullptr) {
            continue;
        }
        ZUN_ASSERT_MSG(id < uint64_t(ARCHIVE_SLOTS) && pArchive->m_archiveId == int32_t(id),
                       "Archive %d is not a disk-cache archive id", pArchive->m_archiveId);
        const int32_t archive = int32_t(id);
        ArchiveEntry& entry = m_archivesInCache[archive];
        {
            std::lock_guard<std::mutex> lock(entry.m_mutex);
            entry.m_groupInCache.resize(uint64_t(pArchive->m_groupCount < 0 ? 0 : pArchive->m_groupCount) + 1,
                                        Xr4DiskCacheFileStatus::STATE_UNKNOWN);
            entry.m_configured = true;
            entry.m_format = pArchive->m_diskFormat;
        }
        Xr4DiskCacheSlot& slot = m_databases[archive];
        slot.m_owner = this;
        slot.m_archiveID = archive;
        slot.m_kind = Xr4DiskCacheSlot::KIND_WRITABLE;
        const bool markedForReset = pArchive->m_openPriority == Xr4Archive::OPEN_PRIORITY_RESET;
        slot.m_resetRequested = markedForReset;

        const FilePath corePath = GetDatabasePath(archive, true);
        if (IsFile(corePath)) {
            vmk::SmallString<FilePath::INLINE_CAPACITY> markerText(corePath.view());
            markerText.append("_dummy");
            const FilePath marker(markerText.view());
            if (IsFile(marker)) {
                DeleteFile(marker);
                slot.m_resetRequested = true;
            }
            Xr4DiskCacheSlot& core = m_coreDatabases[archive];
            core.m_owner = this;
            core.m_archiveID = archive;
            core.m_kind = Xr4DiskCacheSlot::KIND_CORE;
            slot.m_kind = Xr4DiskCacheSlot::KIND_WRITABLE_WITH_CORE;
            m_hasCoreDatabase[archive] = true;
        }
        // Our own configuration: a reset archive that is also prefetched
        // would be fetched whole again on every start.
        ZUN_ASSERT_MSG(!markedForReset || pArchive->GetPrefetchPriority() == Priority::NONE,
                       "Xr4Archive marked for reset but does not have preload priority NONE, this is probably "
                       "not intended.");
    }
}

void Xr4DiskCache::DeleteUnusedDatabases()
{
    const vmk::vector<Xr4Archive*>& archives = m_pArchives->m_archiveIDArray;
    for (uint64_t id = 0; id < archives.size() && id < uint64_t(ARCHIVE_SLOTS); ++id) {
        if (archives[id] != nullptr) {
            continue;
        }
        const FilePath path = GetDatabasePath(int32_t(id), false);
        if (IsFile(path)) {
            DeleteFile(path);
        }
    }
}

FilePath Xr4DiskCache::GetDatabasePath(int32_t archive, bool core)
{
    FilePath folder = m_cachePath;
    const vmk::vector<Xr4Archive*>& archives = m_pArchives->m_archiveIDArray;
    const bool translated = archive >= 0 && uint64_t(archive) < archives.size() && archives[archive] != nullptr &&
                            archives[archive]->m_translated;
    if (translated && m_pLanguage != nullptr && m_pLanguage != Language::ENGLISH) {
        folder = folder.Join("translate").Join(m_pLanguage->code);
        if (!IsDirectory(folder)) {
            CreateDirectories(folder);
        }
    }
    vmk::SmallString<32> name;
    name.AppendFormat("%sxr4-%d.zcache", core ? "core-" : "", archive);
    return folder.Join(name.view());
}

// ---------------------------------------------------------------------------
// Databases

void Xr4DiskCache::NoteResultCode(Xr4DiskCacheSlot& slot, int code)
{
    if (SqliteIsCorruptionError(code) && slot.IsWritable()) {
        slot.m_resetRequested = true;
    }
}

void Xr4DiskCache::SetPageCount(Xr4DiskCacheSlot& slot, int32_t pageCount)
{
    if (slot.m_pageCount != pageCount) {
        slot.m_pageCount = pageCount;
        m_sizesChanged = true;
    }
}

int Xr4DiskCache::PragmaCallback(void* pSlot, int columnCount, char** ppValues, char** ppNames)
{
    Xr4DiskCacheSlot& slot = *static_cast<Xr4DiskCacheSlot*>(pSlot);
    for (int column = 0; column < columnCount; ++column) {
        if (ppNames[column] == nullptr || ppValues[column] == nullptr) {
            continue;
        }
        const int32_t value = int32_t(strtol(ppValues[column], nullptr, 10));
        if (strcmp(ppNames[column], "page_size") == 0) {
            slot.m_pageSize = value;
        } else if (strcmp(ppNames[column], "page_count") == 0) {
            slot.m_owner->SetPageCount(slot, value);
        } else if (strcmp(ppNames[column], "freelist_count") == 0) {
            slot.m_freePages = value;
        }
    }
    return 0;
}

bool Xr4DiskCache::ApplyPragmas(Xr4DiskCacheSlot& slot, bool newFile)
{
    vmk::SmallString<512> text(FIXED_PRAGMAS);
    if (newFile) {
        text.AppendFormat("%s=%u;%s=%u;", "PRAGMA application_id", APPLICATION_ID, "PRAGMA user_version",
                          uint32_t(USER_VERSION));
    } else {
        text.AppendFormat("%s;%s;", "PRAGMA application_id", "PRAGMA user_version");
    }
    const int code = sqlite3_exec(slot.m_db, text.c_str(), &PragmaCallback, &slot, nullptr);
    NoteResultCode(slot, code);
    return code == SQLITE_OK;
}

bool Xr4DiskCache::OpenDatabase(Xr4DiskCacheSlot& slot)
{
    if (slot.m_path.size() > MAX_PATH_LENGTH) {
        Xr4LogWarning("Disk cache of archive %d: path of %zu characters is too long", slot.m_archiveID,
                      slot.m_path.size());
        return false;
    }
    const bool newFile = !IsFile(slot.m_path);
    // The core database is shipped with the application: never written.
    const int flags = slot.IsWritable() ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    int code = sqlite3_open_v2(slot.m_path.c_str(), &slot.m_db, flags, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_exec(slot.m_db, SCHEMA, nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            ApplyPragmas(slot, newFile);
            return true;
        }
    }
    // A failed open still leaves a handle to release.
    sqlite3_close(slot.m_db);
    slot.m_db = nullptr;
    if (code == SQLITE_ERROR || SqliteIsCorruptionError(code)) {
        if (slot.IsWritable()) {
            slot.m_resetRequested = true;
        }
    }
    Xr4LogWarning("Disk cache of archive %d: cannot open %s (SQLite %d)", slot.m_archiveID, slot.m_path.c_str(),
                  code);
    return false;
}

void Xr4DiskCache::ResetSlotFile(Xr4DiskCacheSlot& slot)
{
    slot.m_isOpen = false;
    slot.m_resetRequested = false;
    ArchiveEntry& entry = m_archivesInCache[slot.m_archiveID];
    std::lock_guard<std::mutex> lock(entry.m_mutex);
    if (slot.IsOpen()) {
        CloseSlot(slot);
    }
    if (slot.IsOpen()) {
        // The connection would not close: leave the file to the next open.
        slot.m_resetRequested = true;
        return;
    }
    if (IsFile(slot.m_path)) {
        DeleteFile(slot.m_path);
    }
    for (Xr4DiskCacheFileStatus& state : entry.m_groupInCache) {
        if (state == Xr4DiskCacheFileStatus::STATE_PRESENT) {
            state = Xr4DiskCacheFileStatus::STATE_UNKNOWN;
        }
    }
}

void Xr4DiskCache::OpenSlot(Xr4DiskCacheSlot& slot)
{
    slot.m_needsOpen = false;
    int32_t pauseMs = OPEN_RETRY_PAUSE_MS;
    while (!m_stop && !slot.m_disabled) {
        if (slot.m_db == nullptr) {
            slot.m_path = GetDatabasePath(slot.m_archiveID, slot.m_kind == Xr4DiskCacheSlot::KIND_CORE);
        }
        if (slot.m_resetRequested && slot.IsWritable()) {
            ResetSlotFile(slot);
        }
        if (slot.IsOpen()) {
            slot.m_isOpen = true;
            slot.m_openFailures = 0;
            m_sizesChanged = true;
            return;
        }
        slot.m_isOpen = false;
        if (slot.m_kind == Xr4DiskCacheSlot::KIND_WRITABLE && !IsFile(slot.m_path)) {
            // A new database holds nothing: once the index is known, every
            // group is marked missing in one pass.
            m_fullArchiveStates[slot.m_archiveID] = FULL_CHECK_REQUESTED;
        }
        if (OpenDatabase(slot)) {
            continue;
        }
        // Retried with pauses (a damaged file is deleted by the next round);
        // a database that still does not open is left out for the run, so
        // that its requests are answered instead of waiting for ever.
        if (++slot.m_openFailures >= MAX_OPEN_ATTEMPTS) {
            slot.m_disabled = true;
            slot.m_needsValidation = false;
            Xr4LogWarning("Disk cache of archive %d is off for this run", slot.m_archiveID);
            return;
        }
        for (int32_t waited = 0; waited < pauseMs && !m_stop; waited += 5) {
            this_thread::SleepMs(5);
        }
        pauseMs *= 2;
    }
}

void Xr4DiskCache::EnsureOpen(Xr4DiskCacheSlot& slot)
{
    if (slot.m_needsOpen || (!slot.IsOpen() && !slot.m_disabled)) {
        OpenSlot(slot);
    }
}

bool Xr4DiskCache::CloseSlot(Xr4DiskCacheSlot& slot)
{
    if (slot.m_inUse) {
        if (!slot.m_closeRequested.exchange(true)) {
            slot.m_closeRequestTime = SteadyClockMs();
        }
        if (slot.m_ownerThread != this_thread::GetId()) {
            while (slot.m_inUse) {
                this_thread::SleepMs(1);
            }
        }
    }
    bool finalized = true;
    if (slot.IsOpen() && slot.m_inTransaction) {
        // Without a journal a rollback is undefined: end what was written.
        EndTransaction(slot);
    }
    for (sqlite3_stmt*& pStatement : slot.m_statements) {
        if (pStatement != nullptr) {
            finalized = sqlite3_finalize(pStatement) == SQLITE_OK && finalized;
            pStatement = nullptr;
        }
    }
    if (slot.m_db == nullptr) {
        return finalized;
    }
    const int code = sqlite3_close(slot.m_db);
    if (code != SQLITE_OK) {
        NoteResultCode(slot, code);
        return false;
    }
    slot.m_db = nullptr;
    slot.m_isOpen = false;
    slot.m_inTransaction = false;
    slot.m_needsOpen = true;
    return finalized;
}

void Xr4DiskCache::CloseAll()
{
    for (int32_t archive = 0; archive < ARCHIVE_SLOTS; ++archive) {
        if (m_databases[archive].IsOpen()) {
            CloseSlot(m_databases[archive]);
        }
        if (m_coreDatabases[archive].IsOpen()) {
            CloseSlot(m_coreDatabases[archive]);
        }
    }
}

int Xr4DiskCache::PrepareStatement(Xr4DiskCacheSlot& slot, Xr4DiskCacheSlot::Statement which)
{
    if (slot.m_statements[which] != nullptr) {
        return SQLITE_OK;
    }
    if (slot.m_db == nullptr) {
        return SQLITE_MISUSE;
    }
    const int code = sqlite3_prepare_v2(slot.m_db, STATEMENT_TEXTS[which], -1, &slot.m_statements[which], nullptr);
    if (code != SQLITE_OK) {
        NoteResultCode(slot, code);
        slot.m_statements[which] = nullptr;
    }
    return code;
}

// ---------------------------------------------------------------------------
// Group states and results

void Xr4DiskCache::SetGroupState(int32_t archive, int32_t group, Xr4DiskCacheFileStatus state)
{
    ArchiveEntry& entry = m_archivesInCache[archive];
    std::lock_guard<std::mutex> lock(entry.m_mutex);
    const uint64_t index = uint64_t(int64_t(group) + Xr4Constants::NUM_SPECIAL_GROUPS);
    if (index < entry.m_groupInCache.size()) {
        entry.m_groupInCache[index] = state;
    }
}

void Xr4DiskCache::MarkBusy(int32_t archive, int32_t group)
{
    SetGroupState(archive, group, Xr4DiskCacheFileStatus::STATE_BUSY);
}

Xr4DiskCacheFileStatus Xr4DiskCache::GetGroupState(int32_t archive, int32_t group) const
{
    if (!IsKnownArchive(archive) || group < -1) {
        return Xr4DiskCacheFileStatus::STATE_MISSING;
    }
    const ArchiveEntry& entry = m_archivesInCache[archive];
    std::lock_guard<std::mutex> lock(entry.m_mutex);
    const uint64_t index = uint64_t(int64_t(group) + Xr4Constants::NUM_SPECIAL_GROUPS);
    return index < entry.m_groupInCache.size() ? entry.m_groupInCache[index] : Xr4DiskCacheFileStatus::STATE_MISSING;
}

void Xr4DiskCache::ResizeArchive(int32_t archive, int32_t groupCount)
{
    if (!IsKnownArchive(archive)) {
        return;
    }
    ArchiveEntry& entry = m_archivesInCache[archive];
    {
        std::lock_guard<std::mutex> lock(entry.m_mutex);
        entry.m_groupInCache.resize(uint64_t(groupCount < 0 ? 0 : groupCount) + 1,
                                    Xr4DiskCacheFileStatus::STATE_UNKNOWN);
    }
    m_fullArchiveStates[archive] = FULL_NONE;
}

bool Xr4DiskCache::IsValidated(int32_t archive) const
{
    return archive >= 0 && archive < ARCHIVE_SLOTS && !m_databases[archive].m_needsValidation;
}

void Xr4DiskCache::SetNeedsValidation(int32_t archive)
{
    if (IsKnownArchive(archive) && m_databases[archive].m_kind != Xr4DiskCacheSlot::KIND_CORE &&
        !m_databases[archive].m_disabled) {
        m_databases[archive].m_needsValidation = true;
        m_validationPending = true;
        m_wake.notify_all();
    }
}

bool Xr4DiskCache::HasCoreDatabase(int32_t archive) const
{
    return archive >= 0 && archive < ARCHIVE_SLOTS && m_hasCoreDatabase[archive];
}

bool Xr4DiskCache::IsArchiveDisabled(int32_t archive) const
{
    return archive >= 0 && archive < ARCHIVE_SLOTS && m_databases[archive].m_disabled;
}

void Xr4DiskCache::AddResult(Xr4DiskCacheResult&& result)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_results.push_back(std::move(result));
}

void Xr4DiskCache::TakeResults(vmk::vector<Xr4DiskCacheResult>& results)
{
    results.clear();
    std::lock_guard<std::mutex> lock(m_resultMutex);
    results.swap(m_results);
}

void Xr4DiskCache::AnswerWithoutDatabase(const Request& qi)
{
    if (qi.m_requestType == RequestType::REQUEST_READ) {
        Xr4DiskCacheResult result;
        static_cast<Request&>(result) = qi;
        result.m_status = Xr4DiskCacheResult::STATUS_FAILED;
        AddResult(std::move(result));
    }
    if (qi.m_requestType != RequestType::REQUEST_COMMIT) {
        SetGroupState(qi.m_archive, qi.m_group, Xr4DiskCacheFileStatus::STATE_MISSING);
    }
}

// ---------------------------------------------------------------------------
// Rows

bool Xr4DiskCache::DecodeRow(std::span<const uint8_t> bytes, const Request& request, Xr4DiskCacheResult& result,
                             bool& damaged)
{
    damaged = false;
    // The index row is always enveloped.
    const Xr4DiskCacheFormat format =
        request.m_group == -1 ? Xr4DiskCacheFormat::ZLIB_COMPRESSED : request.m_diskCacheFormat;
    uint32_t fileCount = 1;
    if (!Xr4DiskCacheRow::IsEnveloped(bytes) && format == Xr4DiskCacheFormat::SERVER_COMPRESSED) {
        const vmk::shared_ptr<const Xr4Index> index = m_pOwner->GetReadyIndex(request.m_archive);
        if (!index) {
            return false;
        }
        fileCount = index->GetFileCount(uint32_t(request.m_group));
    }
    CheckedPacket decoded;
    if (Xr4DiskCacheRow::Decode(bytes, format, uint32_t(request.m_crc), fileCount, decoded) !=
        Xr4DiskCacheRow::DecodeResult::OK) {
        damaged = true;
        return false;
    }
    result.m_packet = MakeSharedPacket(std::move(decoded));
    result.m_packet->SetPos(0);
    return true;
}

bool Xr4DiskCache::ReadRow(Xr4DiskCacheSlot& slot, const Request& qi, bool queueLocked)
{
    MarkBusy(qi.m_archive, qi.m_group);
    const bool indexRow = qi.m_group == -1;
    Xr4DiskCacheResult result;
    static_cast<Request&>(result) = qi;
    result.m_status = Xr4DiskCacheResult::STATUS_FAILED;
    Xr4DiskCacheFileStatus state = Xr4DiskCacheFileStatus::STATE_MISSING;
    bool error = false;
    bool deleteRow = false;

    const Xr4DiskCacheSlot::Statement which =
        indexRow ? Xr4DiskCacheSlot::STATEMENT_SELECT_INDEX : Xr4DiskCacheSlot::STATEMENT_SELECT_GROUP;
    int code = PrepareStatement(slot, which);
    if (code == SQLITE_OK) {
        sqlite3_stmt* pStatement = slot.m_statements[which];
        if (!indexRow) {
            sqlite3_bind_int(pStatement, 1, qi.m_group);
        }
        code = sqlite3_step(pStatement);
        if (code == SQLITE_DONE) {
            result.m_status = Xr4DiskCacheResult::STATUS_NOT_FOUND;
        } else if (code == SQLITE_ROW) {
            const int32_t version = sqlite3_column_int(pStatement, 1);
            const int32_t crc = sqlite3_column_int(pStatement, 2);
            const int32_t expectedCrc = indexRow ? Xr4DiskCacheRow::IndexCrcColumn(qi.m_crc)
                                                 : Xr4DiskCacheRow::CrcColumn(qi.m_crc, qi.m_diskCacheFormat);
            const bool matches = (crc == expectedCrc && version == qi.m_version) || (indexRow && qi.m_readOnlyRequest);
            bool damaged = false;
            if (matches && DecodeRow(ColumnBytes(pStatement, 0), qi, result, damaged)) {
                result.m_status = Xr4DiskCacheResult::STATUS_FOUND;
                state = Xr4DiskCacheFileStatus::STATE_PRESENT;
            } else if (matches && !damaged) {
                // The index that format-2 rows need is not there yet: a
                // failed read, the row stays.
                result.m_status = Xr4DiskCacheResult::STATUS_FAILED;
            } else {
                // Stale or damaged: gone from a writable database; the core
                // database is never written, its row just does not count.
                result.m_status = Xr4DiskCacheResult::STATUS_NOT_FOUND;
                deleteRow = slot.IsWritable();
            }
            code = SQLITE_DONE;
        } else {
            error = true;
        }
        sqlite3_reset(pStatement);
        sqlite3_clear_bindings(pStatement);
    } else {
        error = true;
    }

    if (error && SqliteIsBusyError(code)) {
        if (queueLocked) {
            Requeue(qi);
        } else {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            Requeue(qi);
        }
        return true;
    }
    if (error) {
        NoteResultCode(slot, code);
        result.m_status = Xr4DiskCacheResult::STATUS_FAILED;
        result.m_packet.reset();
    }
    if (deleteRow) {
        Request removal = qi;
        removal.m_requestType = RequestType::REQUEST_DELETE;
        removal.m_urgent = true;
        DeleteRow(slot, removal, queueLocked);
    }
    ZUN_ASSERT(result.m_archive == qi.m_archive && result.m_group == qi.m_group &&
               result.m_requestType == qi.m_requestType);
    AddResult(std::move(result));
    SetGroupState(qi.m_archive, qi.m_group, error ? Xr4DiskCacheFileStatus::STATE_MISSING : state);
    return !error;
}

bool Xr4DiskCache::WriteRow(Xr4DiskCacheSlot& slot, const Request& qi, bool lockQueueOnBusy)
{
    if (!slot.IsWritable()) {
        Xr4LogWarning("Tried to write an entry in read-only archive: %i", qi.m_archive);
        SetGroupState(qi.m_archive, qi.m_group, Xr4DiskCacheFileStatus::STATE_MISSING);
        return false;
    }
    MarkBusy(qi.m_archive, qi.m_group);
    const bool indexRow = qi.m_group == -1;
    const Xr4DiskCacheSlot::Statement which =
        indexRow ? Xr4DiskCacheSlot::STATEMENT_INSERT_INDEX : Xr4DiskCacheSlot::STATEMENT_INSERT_GROUP;
    int code = PrepareStatement(slot, which);
    if (code != SQLITE_OK) {
        SetGroupState(qi.m_archive, qi.m_group, Xr4DiskCacheFileStatus::STATE_MISSING);
        return false;
    }
    const Xr4DiskCacheFormat format = indexRow ? Xr4DiskCacheFormat::ZLIB_COMPRESSED : qi.m_diskCacheFormat;
    std::span<const uint8_t> data;
    if (qi.m_data) {
        data = std::span<const uint8_t>(qi.m_data->GetData(), qi.m_data->GetSize());
    }
    vmk::vector<uint8_t> envelope;
    if (format == Xr4DiskCacheFormat::ZLIB_COMPRESSED) {
        Xr4DiskCacheRow::Envelope(data, envelope);
        data = envelope;
    }
    sqlite3_stmt* pStatement = slot.m_statements[which];
    int parameter = 1;
    if (!indexRow) {
        sqlite3_bind_int(pStatement, parameter++, qi.m_group);
    }
    // The bytes outlive the step and the reset below, so SQLite need not
    // copy them.
    sqlite3_bind_blob(pStatement, parameter++, data.empty() ? g_emptyBlob : data.data(), int(data.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(pStatement, parameter++, qi.m_version);
    sqlite3_bind_int(pStatement, parameter, Xr4DiskCacheRow::CrcColumn(qi.m_crc, format));
    code = sqlite3_step(pStatement);
    sqlite3_reset(pStatement);
    sqlite3_clear_bindings(pStatement);

    if (SqliteIsBusyError(code)) {
        if (lockQueueOnBusy) {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            Requeue(qi);
        } else {
            Requeue(qi);
        }
        return true;
    }
    const bool error = code != SQLITE_DONE;
    if (error) {
        NoteResultCode(slot, code);
    }
    SetGroupState(qi.m_archive, qi.m_group,
                  error ? Xr4DiskCacheFileStatus::STATE_MISSING : Xr4DiskCacheFileStatus::STATE_PRESENT);
    return !error;
}

bool Xr4DiskCache::DeleteRow(Xr4DiskCacheSlot& slot, const Request& qi, bool queueLocked)
{
    if (!slot.IsWritable()) {
        Xr4LogWarning("Tried to delete an entry in read-only archive: %i", qi.m_archive);
        SetGroupState(qi.m_archive, qi.m_group, Xr4DiskCacheFileStatus::STATE_MISSING);
        return false;
    }
    MarkBusy(qi.m_archive, qi.m_group);
    const bool indexRow = qi.m_group == -1;
    const Xr4DiskCacheSlot::Statement which =
        indexRow ? Xr4DiskCacheSlot::STATEMENT_DELETE_INDEX : Xr4DiskCacheSlot::STATEMENT_DELETE_GROUP;
    int code = PrepareStatement(slot, which);
    if (code == SQLITE_OK) {
        sqlite3_stmt* pStatement = slot.m_statements[which];
        if (!indexRow) {
            sqlite3_bind_int(pStatement, 1, qi.m_group);
        }
        code = sqlite3_step(pStatement);
        sqlite3_reset(pStatement);
        sqlite3_clear_bindings(pStatement);
    }
    if (SqliteIsBusyError(code)) {
        Request removal = qi;
        removal.m_requestType = RequestType::REQUEST_DELETE;
        if (queueLocked) {
            Requeue(removal);
        } else {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            Requeue(removal);
        }
        return true;
    }
    const bool error = code != SQLITE_DONE;
    if (error) {
        NoteResultCode(slot, code);
    }
    SetGroupState(qi.m_archive, qi.m_group, Xr4DiskCacheFileStatus::STATE_MISSING);
    return !error;
}

bool Xr4DiskCache::BeginTransaction(Xr4DiskCacheSlot& slot)
{
    if (slot.m_inTransaction) {
        Xr4LogWarning("Disk cache of archive %d: a transaction is already open", slot.m_archiveID);
        return false;
    }
    int code = PrepareStatement(slot, Xr4DiskCacheSlot::STATEMENT_BEGIN);
    if (code == SQLITE_OK) {
        code = sqlite3_step(slot.m_statements[Xr4DiskCacheSlot::STATEMENT_BEGIN]);
        sqlite3_reset(slot.m_statements[Xr4DiskCacheSlot::STATEMENT_BEGIN]);
    }
    if (code == SQLITE_DONE) {
        slot.m_inTransaction = true;
        return true;
    }
    NoteResultCode(slot, code);
    return code == SQLITE_OK;
}

bool Xr4DiskCache::EndTransaction(Xr4DiskCacheSlot& slot, bool retryAtBack)
{
    if (!slot.m_inTransaction) {
        return true;
    }
    int code = PrepareStatement(slot, Xr4DiskCacheSlot::STATEMENT_END);
    if (code == SQLITE_OK) {
        code = sqlite3_step(slot.m_statements[Xr4DiskCacheSlot::STATEMENT_END]);
        sqlite3_reset(slot.m_statements[Xr4DiskCacheSlot::STATEMENT_END]);
    }
    if (code == SQLITE_DONE) {
        slot.m_inTransaction = false;
        return true;
    }
    if (SqliteIsBusyError(code)) {
        if (retryAtBack) {
            Request commit;
            commit.m_requestType = RequestType::REQUEST_COMMIT;
            commit.m_archive = slot.m_archiveID;
            commit.m_urgent = true;
            commit.m_priority = Priority::FromId(0);
            std::lock_guard<std::mutex> lock(m_queueMutex);
            Requeue(commit);
        } else {
            QueueCommit(slot.m_archiveID);
        }
        return false;
    }
    NoteResultCode(slot, code);
    // A failed END may already have ended the transaction itself.
    slot.m_inTransaction = slot.m_db != nullptr && sqlite3_get_autocommit(slot.m_db) == 0;
    return code == SQLITE_OK;
}

void Xr4DiskCache::UpdatePageCount(Xr4DiskCacheSlot& slot)
{
    const int code = PrepareStatement(slot, Xr4DiskCacheSlot::STATEMENT_PAGE_COUNT);
    if (code != SQLITE_OK) {
        return;
    }
    sqlite3_stmt* pStatement = slot.m_statements[Xr4DiskCacheSlot::STATEMENT_PAGE_COUNT];
    const int step = sqlite3_step(pStatement);
    if (step == SQLITE_ROW) {
        SetPageCount(slot, sqlite3_column_int(pStatement, 0));
    } else if (step != SQLITE_DONE) {
        NoteResultCode(slot, step);
    }
    sqlite3_reset(pStatement);
}

// ---------------------------------------------------------------------------
// Validation, whole archives, compaction

bool Xr4DiskCache::ValidateArchive(int32_t archive)
{
    if (!m_validationEnabled || FrameClockMs() < m_validationNotBeforeMs) {
        return false;
    }
    Xr4DiskCacheSlot& slot = WritableSlot(archive);
    EnsureOpen(slot);
    if (slot.m_disabled) {
        slot.m_needsValidation = false;
        return true;
    }
    if (!slot.IsOpen()) {
        return false;
    }
    slot.m_inUse = true;
    slot.m_closeRequested = false;
    slot.m_closeRequestTime = 0;
    slot.m_ownerThread = this_thread::GetId();

    bool progress = false;
    vmk::shared_ptr<const Xr4Index> index;
    if (m_fullArchiveStates[archive] == FULL_DONE) {
        slot.m_needsValidation = false;
        progress = true;
    } else if ((index = m_pOwner->GetReadyIndex(archive))) {
        sqlite3_stmt* pStatement = nullptr;
        int code = sqlite3_prepare_v2(slot.m_db, VALIDATION_QUERY, -1, &pStatement, nullptr);
        ArchiveEntry& entry = m_archivesInCache[archive];
        vmk::vector<Xr4DiskCacheFileStatus> scratch;
        {
            std::lock_guard<std::mutex> lock(entry.m_mutex);
            scratch = entry.m_groupInCache;
        }
        const Xr4DiskCacheFormat format = entry.m_format;
        const int64_t maxGroup = index->GetMaxGroupId();
        bool ranToEnd = false;
        while (code == SQLITE_OK && !m_stop && !slot.m_closeRequested) {
            if (!m_validationEnabled || FrameClockMs() < m_validationNotBeforeMs) {
                break;
            }
            const int step = sqlite3_step(pStatement);
            if (step == SQLITE_DONE) {
                ranToEnd = true;
                break;
            }
            if (step != SQLITE_ROW) {
                NoteResultCode(slot, step);
                progress = true;
                break;
            }
            const int64_t key = sqlite3_column_int64(pStatement, 0);
            // Rows of no listed group, and keys no group can have, say nothing.
            if (key < 0 || key > maxGroup || uint64_t(key) + 1 >= scratch.size()) {
                continue;
            }
            Xr4DiskCacheFileStatus& state = scratch[uint64_t(key) + 1];
            if (state == Xr4DiskCacheFileStatus::STATE_UNKNOWN) {
                const bool current =
                    sqlite3_column_int(pStatement, 1) ==
                        Xr4DiskCacheRow::CrcColumn(int32_t(index->GetGroupCrc(uint32_t(key))), format) &&
                    sqlite3_column_int(pStatement, 2) == index->GetGroupVersion(uint32_t(key));
                state = current ? Xr4DiskCacheFileStatus::STATE_PRESENT : Xr4DiskCacheFileStatus::STATE_MISSING;
            }
        }
        if (code != SQLITE_OK) {
            NoteResultCode(slot, code);
            progress = true;
        }
        if (ranToEnd && !m_stop) {
            std::lock_guard<std::mutex> lock(entry.m_mutex);
            for (uint64_t i = 0; i < entry.m_groupInCache.size(); ++i) {
                if (entry.m_groupInCache[i] != Xr4DiskCacheFileStatus::STATE_UNKNOWN) {
                    continue;
                }
                const Xr4DiskCacheFileStatus found =
                    i < scratch.size() ? scratch[i] : Xr4DiskCacheFileStatus::STATE_UNKNOWN;
                entry.m_groupInCache[i] = found == Xr4DiskCacheFileStatus::STATE_UNKNOWN
                                              ? Xr4DiskCacheFileStatus::STATE_MISSING
                                              : found;
            }
            slot.m_needsValidation = false;
            progress = true;
        }
        sqlite3_finalize(pStatement);
    }
    slot.m_inUse = false;
    CloseSlot(slot);
    slot.m_ownerThread = 0;
    return progress;
}

bool Xr4DiskCache::ReadAllRows(int32_t archive, vmk::vector<int32_t>& groupsToDelete)
{
    const vmk::shared_ptr<const Xr4Index> index = m_pOwner->GetReadyIndex(archive);
    if (!index) {
        return false;
    }
    const int32_t fullState = m_fullArchiveStates[archive];
    Xr4DiskCacheSlot& slot = WritableSlot(archive);
    EnsureOpen(slot);
    ArchiveEntry& entry = m_archivesInCache[archive];
    vmk::flat_map<int32_t, Xr4DiskCacheFileStatus> states;
    states.reserve(index->GetGroupIds().size());
    for (const uint32_t group : index->GetGroupIds()) {
        states.emplace(int32_t(group), Xr4DiskCacheFileStatus::STATE_MISSING);
    }
    vmk::vector<Xr4DiskCacheResult> results;

    if (!slot.m_disabled) {
        if (!slot.IsOpen() || PrepareStatement(slot, Xr4DiskCacheSlot::STATEMENT_SELECT_ALL) != SQLITE_OK) {
            return false;
        }
        sqlite3_stmt* pStatement = slot.m_statements[Xr4DiskCacheSlot::STATEMENT_SELECT_ALL];
        const Xr4DiskCacheFormat format = entry.m_format;
        const int64_t maxGroup = index->GetMaxGroupId();
        int step;
        while ((step = sqlite3_step(pStatement)) == SQLITE_ROW) {
            const int64_t key = sqlite3_column_int64(pStatement, 3);
            if (key < 0 || key > INT32_MAX) {
                continue;
            }
            const int32_t group = int32_t(key);
            const int32_t version = sqlite3_column_int(pStatement, 1);
            const int32_t indexVersion = index->GetGroupVersion(uint32_t(group));
            const int32_t indexCrc = int32_t(index->GetGroupCrc(uint32_t(group)));
            const bool current = version == indexVersion &&
                                 sqlite3_column_int(pStatement, 2) == Xr4DiskCacheRow::CrcColumn(indexCrc, format);
            if (current) {
                states[group] = Xr4DiskCacheFileStatus::STATE_PRESENT;
                if (fullState == FULL_READ_REQUESTED) {
                    Xr4DiskCacheResult result;
                    result.m_requestType = RequestType::REQUEST_READ;
                    result.m_archive = archive;
                    result.m_group = group;
                    result.m_version = version;
                    result.m_crc = indexCrc;
                    result.m_priority = Priority::FromId(0);
                    result.m_urgent = true;
                    result.m_fromFullRead = true;
                    result.m_diskCacheFormat = format;
                    bool damaged = false;
                    if (DecodeRow(ColumnBytes(pStatement, 0), result, result, damaged)) {
                        result.m_status = Xr4DiskCacheResult::STATUS_FOUND;
                        results.push_back(std::move(result));
                    } else {
                        // A row that does not decode is not there.
                        states[group] = Xr4DiskCacheFileStatus::STATE_MISSING;
                        groupsToDelete.push_back(group);
                    }
                }
            } else if (key <= maxGroup) {
                if (indexCrc != 0 && indexCrc != -1) {
                    states[group] = Xr4DiskCacheFileStatus::STATE_MISSING;
                } else {
                    // The index no longer lists the group.
                    groupsToDelete.push_back(group);
                }
            }
        }
        sqlite3_reset(pStatement);
        if (step != SQLITE_DONE) {
            NoteResultCode(slot, step);
            groupsToDelete.clear();
            CloseSlot(slot);
            return false;
        }
        CloseSlot(slot);
    }

    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        for (Xr4DiskCacheResult& result : results) {
            m_results.push_back(std::move(result));
        }
    }
    {
        std::lock_guard<std::mutex> lock(entry.m_mutex);
        for (const auto& [group, state] : states) {
            const uint64_t slotIndex = uint64_t(group) + Xr4Constants::NUM_SPECIAL_GROUPS;
            if (slotIndex < entry.m_groupInCache.size() &&
                entry.m_groupInCache[slotIndex] != Xr4DiskCacheFileStatus::STATE_BUSY) {
                entry.m_groupInCache[slotIndex] = state;
            }
        }
    }
    m_fullArchiveStates[archive] = fullState == FULL_CHECK_REQUESTED ? FULL_DONE : FULL_READ_DONE;
    return true;
}

int32_t Xr4DiskCache::ChooseArchiveToVacuum()
{
    if (m_compactionFinished || FrameClockMs() < m_compactionTimeMs) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(m_compactionMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return -1;
    }
    m_compactionTimeMs = FrameClockMs() + COMPACTION_DELAY_MS;
    int32_t best = -1;
    int32_t bestPercent = -1;
    // Databases closed since they were opened count too: their page counts
    // are those of their last open, and compaction opens them again (idle
    // databases are closed long before compaction may start).
    for (int32_t archive = 0; archive < ARCHIVE_SLOTS; ++archive) {
        const Xr4DiskCacheSlot& slot = m_databases[archive];
        if (!IsKnownArchive(archive) || slot.m_disabled || slot.m_hasBeenVacuumed ||
            !IsVacuumCandidate(slot.m_freePages, slot.m_pageCount)) {
            continue;
        }
        const int32_t percent = int32_t(int64_t(slot.m_freePages) * 100 / slot.m_pageCount);
        if (percent > bestPercent) {
            best = archive;
            bestPercent = percent;
        }
    }
    if (best < 0) {
        m_compactionFinished = true;
    }
    return best;
}

void Xr4DiskCache::VacuumArchive(int32_t archive)
{
    Xr4DiskCacheSlot& slot = WritableSlot(archive);
    ZUN_ASSERT(!slot.m_hasBeenVacuumed);
    EnsureOpen(slot);
    if (slot.IsOpen() && !slot.m_inTransaction) {
        const int code = sqlite3_exec(slot.m_db, VACUUM_TEXT, &PragmaCallback, &slot, nullptr);
        if (code == SQLITE_OK) {
            slot.m_freePages = 0;
            slot.m_hasBeenVacuumed = true;
        } else {
            NoteResultCode(slot, code);
        }
    }
    m_compactionTimeMs = FrameClockMs() + COMPACTION_DELAY_MS;
}

} // namespace zun
