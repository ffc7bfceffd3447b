#pragma once
// Runs SQLite on the engine's allocators, and tells the disk cache whether a
// result code means a damaged database or one that is only busy.

namespace zun {

class SqliteMemoryGlue {
public:
    // Configures SQLite once for the process (its memory methods below, no
    // memory statistics, no log) and starts it. False when SQLite refused a
    // setting or did not start; later calls give the same answer at once (a
    // failed start is not retried).
    static bool Start();

    // The memory methods given to SQLite. Blocks come from the calling
    // thread's buckets when it has them, else from the heap; any thread may
    // release them.
    static void* Allocate(int size);
    static void Free(void* pointer);
    // Blocks never shrink: a smaller size keeps the block.
    static void* Reallocate(void* pointer, int size);
    static int Size(void* pointer);
    static int Roundup(int size);
    static int Initialise(void* appData);
    static void Shutdown(void* appData);
};

// SQLITE_CORRUPT, SQLITE_SCHEMA, SQLITE_NOLFS, SQLITE_FORMAT, SQLITE_NOTADB.
bool SqliteIsCorruptionError(int resultCode);
// SQLITE_BUSY, SQLITE_LOCKED.
bool SqliteIsBusyError(int resultCode);

} // namespace zun
