#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/allocator/Bucket.h"
#include "libs/vmk/allocator/SimpleAllocator.h"
#include "libs/vmk/sqlite/SqliteMemoryGlue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

using zun::SqliteMemoryGlue;

struct BucketShape {
    uint64_t m_slotSize;
    uint64_t m_slotCount;
    uint64_t m_alignment;
};

// What the archive disk-cache thread sets up: among others a 4-byte bucket
// aligned 4, which SQLite must never be served from.
constexpr BucketShape DISK_CACHE_BUCKETS[] = {
    {4, 256, 4},     {8, 1024, 8},   {16, 768, 16},  {32, 512, 32},   {48, 256, 16},
    {64, 128, 64},   {96, 128, 32},  {128, 512, 64}, {352, 128, 16},  {512, 16, 64},
    {1024, 64, 64},  {2048, 32, 64}, {4096, 32, 64}, {4608, 2048, 64}, {8192, 8, 64},
};

void SetUpDiskCacheBuckets()
{
    zun::this_thread::SetName("SQLCache-0");
    vmk::Bucket::Init(128, 0);
    for (const BucketShape& shape : DISK_CACHE_BUCKETS) {
        vmk::Bucket::CreateBucket(shape.m_slotSize, shape.m_slotCount, shape.m_alignment);
    }
}

uint64_t SlotsInUseOnThisThread()
{
    uint64_t inUse = 0;
    for (uint32_t i = 0; i < vmk::Bucket::GetBucketCount(); ++i) {
        inUse += vmk::Bucket::GetBucketAllocator(i)->GetSlotsInUse();
    }
    return inUse;
}

// Forwards to the glue's methods and checks every block SQLite gets.
sqlite3_mem_methods g_glueMethods;
std::atomic<int> g_blocks{0};
std::atomic<int> g_misaligned{0};

void* CheckedAllocate(int size)
{
    void* block = g_glueMethods.xMalloc(size);
    ++g_blocks;
    g_misaligned += reinterpret_cast<uintptr_t>(block) % 8 != 0 ? 1 : 0;
    return block;
}

void* CheckedReallocate(void* pointer, int size)
{
    void* block = g_glueMethods.xRealloc(pointer, size);
    g_misaligned += reinterpret_cast<uintptr_t>(block) % 8 != 0 ? 1 : 0;
    return block;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// Start configures SQLite once; SQLite then runs on the disk-cache thread's
// buckets with every block 8-byte aligned. The connection outlives the
// thread: it is closed, and SQLite shut down, on this thread, which releases
// blocks of the ended thread's slabs.
TEST(SqliteMemoryGlue, RunsOnABucketedThreadAndReleasesAcrossThreads)
{
    ASSERT_TRUE(SqliteMemoryGlue::Start());
    ASSERT_TRUE(SqliteMemoryGlue::Start());

    // Put a checking layer over the glue's methods.
    ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_glueMethods), SQLITE_OK);
    ASSERT_EQ(g_glueMethods.xMalloc, &SqliteMemoryGlue::Allocate);
    ASSERT_EQ(g_glueMethods.xRealloc, &SqliteMemoryGlue::Reallocate);
    sqlite3_mem_methods checked = g_glueMethods;
    checked.xMalloc = &CheckedAllocate;
    checked.xRealloc = &CheckedReallocate;
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &checked), SQLITE_OK);
    // A second start does not configure SQLite again.
    ASSERT_TRUE(SqliteMemoryGlue::Start());
    sqlite3_mem_methods current{};
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_GETMALLOC, &current), SQLITE_OK);
    ASSERT_EQ(current.xMalloc, &CheckedAllocate);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);

    const uint64_t retiredBefore = vmk::SimpleAllocator::GetRetiredCount();
    sqlite3* db = nullptr;
    std::thread diskCache([&db] {
        SetUpDiskCacheBuckets();
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        Exec(db, "CREATE TABLE cache (id INTEGER PRIMARY KEY, data BLOB, note TEXT)");
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO cache (id, data, note) VALUES (?, ?, ?)", -1, &insert, nullptr),
                  SQLITE_OK);
        char blob[700];
        for (int i = 0; i < 300; ++i) {
            memset(blob, i & 0xFF, sizeof(blob));
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_blob(insert, 2, blob, 1 + i * 2, SQLITE_TRANSIENT);
            const std::string note(static_cast<size_t>(i % 37), 'n');
            sqlite3_bind_text(insert, 3, note.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        EXPECT_GT(SlotsInUseOnThisThread(), 0u);

        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(length(data)), sum(length(note)) FROM cache", -1, &select,
                                     nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(select, 0), 300);
        EXPECT_EQ(sqlite3_column_int64(select, 1), 300 + 299 * 300);
        int notes = 0;
        for (int i = 0; i < 300; ++i) {
            notes += i % 37;
        }
        EXPECT_EQ(sqlite3_column_int64(select, 2), notes);
        sqlite3_finalize(select);
    });
    diskCache.join();
    ASSERT_NE(db, nullptr);
    EXPECT_GT(vmk::SimpleAllocator::GetRetiredCount(), retiredBefore);

    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM cache WHERE id = 250", -1, &select, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    ASSERT_EQ(sqlite3_column_bytes(select, 0), 501);
    EXPECT_EQ(static_cast<const uint8_t*>(sqlite3_column_blob(select, 0))[500], 250);
    sqlite3_finalize(select);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    EXPECT_EQ(sqlite3_shutdown(), SQLITE_OK);

    EXPECT_GT(g_blocks.load(), 100);
    EXPECT_EQ(g_misaligned.load(), 0);
    // Every block of the ended thread is back, so its slabs are gone.
    EXPECT_EQ(vmk::SimpleAllocator::GetRetiredCount(), retiredBefore);
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &g_glueMethods), SQLITE_OK);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
}

int RefuseToInitialise(void*)
{
    return SQLITE_ERROR;
}

// A page cache that will not start: sqlite3_initialize fails.
const sqlite3_pcache_methods2 REFUSING_PAGE_CACHE = {1, nullptr, &RefuseToInitialise, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The glue starts once per process, so each case runs in a process of its
// own: a start that failed, or that SQLite refused to be configured for,
// is reported as a failure to the first caller and to every later one.
TEST(SqliteMemoryGlueDeathTest, AFailedStartIsReportedToEveryCaller)
{
    const auto startTwice = [] {
        const bool first = SqliteMemoryGlue::Start();
        const bool second = SqliteMemoryGlue::Start();
        _exit(first ? 1 : second ? 2 : 0);
    };
    // Started by someone else first: the memory methods are refused.
    EXPECT_EXIT(
        {
            if (sqlite3_initialize() != SQLITE_OK) {
                _exit(3);
            }
            startTwice();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (sqlite3_config(SQLITE_CONFIG_PCACHE2, &REFUSING_PAGE_CACHE) != SQLITE_OK) {
                _exit(3);
            }
            startTwice();
        },
        testing::ExitedWithCode(0), "");
}

TEST(SqliteMemoryGlue, ReallocationKeepsOrGrowsBlocks)
{
    std::thread([] {
        SetUpDiskCacheBuckets();
        auto* block = static_cast<uint8_t*>(SqliteMemoryGlue::Allocate(20));
        EXPECT_EQ(SqliteMemoryGlue::Size(block), 32);
        EXPECT_EQ(SqliteMemoryGlue::Reallocate(block, 10), block);
        EXPECT_EQ(SqliteMemoryGlue::Reallocate(block, 32), block);
        for (int i = 0; i < 32; ++i) {
            block[i] = static_cast<uint8_t>(i + 1);
        }
        auto* grown = static_cast<uint8_t*>(SqliteMemoryGlue::Reallocate(block, 40));
        ASSERT_NE(grown, block);
        EXPECT_EQ(SqliteMemoryGlue::Size(grown), 48);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(grown[i], i + 1);
        }
        EXPECT_EQ(block[0], 0xDD); // the old slot went back
        SqliteMemoryGlue::Free(grown);

        // Past every bucket: a heap block, sized by the heap.
        void* large = SqliteMemoryGlue::Allocate(20000);
        EXPECT_GE(SqliteMemoryGlue::Size(large), 20000);
        SqliteMemoryGlue::Free(large);
    }).join();
}

TEST(SqliteMemoryGlue, RoundsSizesToFourBytes)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {4093, 4096}};
    for (const auto& [size, rounded] : cases) {
        EXPECT_EQ(SqliteMemoryGlue::Roundup(size), rounded) << size;
    }
    EXPECT_EQ(SqliteMemoryGlue::Initialise(nullptr), SQLITE_OK);
}

TEST(SqliteMemoryGlue, ClassifiesDamagedAndBusyResults)
{
    const std::set<int> damaged = {SQLITE_CORRUPT, SQLITE_SCHEMA, SQLITE_NOLFS, SQLITE_FORMAT, SQLITE_NOTADB};
    const std::set<int> busy = {SQLITE_BUSY, SQLITE_LOCKED};
    for (int code = 0; code <= SQLITE_DONE; ++code) {
        EXPECT_EQ(zun::SqliteIsCorruptionError(code), damaged.count(code) != 0) << code;
        EXPECT_EQ(zun::SqliteIsBusyError(code), busy.count(code) != 0) << code;
    }
    EXPECT_EQ(damaged.count(11), 1u); // the codes by number, as the disk cache sees them
    EXPECT_FALSE(zun::SqliteIsCorruptionError(5));
    EXPECT_FALSE(zun::SqliteIsCorruptionError(12));
    EXPECT_FALSE(zun::SqliteIsCorruptionError(13));
    EXPECT_FALSE(zun::SqliteIsBusyError(11));
}

} // namespace
