#include "libs/vmk/sqlite/SqliteMemoryGlue.h"

#include "libs/vmk/allocator/Bucket.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace zun {

namespace {

// SQLite needs 8-byte alignment; the buckets honour the 16 asked here.
constexpr uint64_t SQLITE_ALIGNMENT = 16;

enum class GlueState { NOT_STARTED, STARTED, FAILED };

std::mutex g_glueMutex;
GlueState g_state = GlueState::NOT_STARTED;

const sqlite3_mem_methods g_memoryMethods = {
    &SqliteMemoryGlue::Allocate, &SqliteMemoryGlue::Free,       &SqliteMemoryGlue::Reallocate,
    &SqliteMemoryGlue::Size,     &SqliteMemoryGlue::Roundup,    &SqliteMemoryGlue::Initialise,
    &SqliteMemoryGlue::Shutdown, nullptr,
};

void ShutdownAtExit()
{
    sqlite3_shutdown();
}

} // namespace

bool SqliteMemoryGlue::Start()
{
    std::lock_guard<std::mutex> lock(g_glueMutex);
    if (g_state != GlueState::NOT_STARTED) {
        return g_state == GlueState::STARTED;
    }
    // Whatever happens, SQLite is configured only once; a failure is
    // reported to every caller. SQLite refuses configuration once it runs
    // (someone started it before us), which would leave it on its own
    // allocator.
    g_state = GlueState::FAILED;
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_LOG, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_MALLOC, &g_memoryMethods) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK) {
        return false;
    }
    g_state = GlueState::STARTED;
    std::atexit(&ShutdownAtExit);
    return true;
}

void* SqliteMemoryGlue::Allocate(int size)
{
    return vmk::Bucket::Allocate(static_cast<uint64_t>(size), SQLITE_ALIGNMENT, 0).m_address;
}

void SqliteMemoryGlue::Free(void* pointer)
{
    vmk::Bucket::Free(pointer);
}

void* SqliteMemoryGlue::Reallocate(void* pointer, int size)
{
    const uint64_t oldSize = vmk::Bucket::GetAllocationSize(pointer);
    if (oldSize >= static_cast<uint64_t>(size)) {
        return pointer;
    }
    void* newPointer = Allocate(size);
    memcpy(newPointer, pointer, oldSize);
    Free(pointer);
    return newPointer;
}

int SqliteMemoryGlue::Size(void* pointer)
{
    const uint64_t size = vmk::Bucket::GetAllocationSize(pointer);
    return size < static_cast<uint64_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX;
}

int SqliteMemoryGlue::Roundup(int size)
{
    return (size + 3) / 4 * 4;
}

int SqliteMemoryGlue::Initialise(void*)
{
    return SQLITE_OK;
}

void SqliteMemoryGlue::Shutdown(void*)
{
}

bool SqliteIsCorruptionError(int resultCode)
{
    switch (resultCode) {
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA:
    case SQLITE_NOLFS:
    case SQLITE_FORMAT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

bool SqliteIsBusyError(int resultCode)
{
    return resultCode == SQLITE_BUSY || resultCode == SQLITE_LOCKED;
}

} // namespace zun
