#pragma once
// One open (or openable) database of the disk cache: an archive's writable
// database, or its read-only core database. Its connection and statements
// are used by the disk-cache thread only; the flags other threads read are
// atomics.

#include "libs/hal/file/FilePath.h"

#include <atomic>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace zun {

class Xr4DiskCache;

struct Xr4DiskCacheSlot {
    enum Kind : int32_t {
        KIND_CORE = 0,
        KIND_WRITABLE = 1,
        // Writable, with a core database beside it.
        KIND_WRITABLE_WITH_CORE = 2,
    };

    // The statements prepared on first use and kept until the slot closes.
    enum Statement : uint32_t {
        STATEMENT_PAGE_COUNT,
        STATEMENT_INSERT_GROUP,
        STATEMENT_INSERT_INDEX,
        STATEMENT_SELECT_GROUP,
        STATEMENT_SELECT_INDEX,
        STATEMENT_SELECT_ALL,
        STATEMENT_DELETE_GROUP,
        STATEMENT_DELETE_INDEX,
        STATEMENT_BEGIN,
        STATEMENT_END,
        STATEMENT_COUNT,
    };

    bool IsOpen() const { return m_db != nullptr; }
    bool IsWritable() const { return m_kind != KIND_CORE; }

    Xr4DiskCache* m_owner = nullptr;
    int32_t m_archiveID = -1;
    bool m_isOpen = false;
    // The rows must be checked against the archive index; read by the
    // provider (IsValidated).
    std::atomic<bool> m_needsValidation{false};
    // A validation scan runs on the slot.
    std::atomic<bool> m_inUse{false};
    // Another caller asked to close the slot during a scan, which stops at
    // its next row.
    std::atomic<bool> m_closeRequested{false};
    int64_t m_closeRequestTime = 0;
    bool m_needsOpen = true;
    int32_t m_kind = KIND_WRITABLE;
    // Delete the file and create it again at the next open (writable only).
    bool m_resetRequested = false;
    bool m_inTransaction = false;
    std::atomic<uint64_t> m_ownerThread{0};
    FilePath m_path;
    int32_t m_pageSize = 0;
    int32_t m_pageCount = 0;
    int32_t m_freePages = 0;
    bool m_hasBeenVacuumed = false;
    // Opens that failed in a row; past the limit the slot is disabled for
    // the run and answers every request without SQL.
    int32_t m_openFailures = 0;
    std::atomic<bool> m_disabled{false};
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statements[STATEMENT_COUNT] = {};
};

} // namespace zun
