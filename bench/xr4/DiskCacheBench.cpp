// The engine disk cache against plain SQLite and zlib.
//
// RowWrites: a batch of rows through the cache (queued, then written by one
// round of the cache's loop in one transaction) against a plain sqlite3
// bulk insert of the same bytes: same file layout, same pragmas, one
// prepared INSERT OR REPLACE in one transaction. The rows are server
// containers (stored as they are), so both sides write the same bytes.
// RowDecode: reading a zlib-enveloped row against a raw `uncompress` of the
// same stream into a buffer of the stated size.

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/caching/Xr4DiskCache.h"
#include "libs/xr4/caching/Xr4DiskCacheOwner.h"
#include "libs/xr4/caching/Xr4DiskCacheRow.h"
#include "libs/xr4/index/Xr4Index.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Xr4DiskCache;
using zun::Xr4DiskCacheFormat;
using zun::testcontent::Bytes;

constexpr int32_t GROUPS = 1000;

class Owner : public zun::Xr4DiskCacheOwner {
public:
    vmk::shared_ptr<const zun::Xr4Index> GetReadyIndex(int32_t) override { return {}; }
    bool IsLocalMode() const override { return false; }
};

std::vector<vmk::shared_ptr<CheckedPacket>> Rows(uint64_t rowSize)
{
    std::vector<vmk::shared_ptr<CheckedPacket>> rows;
    for (int32_t group = 0; group < GROUPS; ++group) {
        const Bytes container = zun::testcontent::WriteContainer(zun::testcontent::Compression::STORED,
                                                                 zun::testcontent::SampleContent(rowSize - 5, uint32_t(group)));
        rows.push_back(vmk::make_shared<CheckedPacket>(container.data(), container.size()));
    }
    return rows;
}

void RowWritesOurs(benchmark::State& state)
{
    const uint64_t rowSize = uint64_t(state.range(0));
    const int32_t batch = int32_t(state.range(1));
    zun::testing_support::TemporaryDirectory directory;
    Owner owner;
    zun::Xr4Archive archive;
    archive.m_archiveId = 1;
    archive.m_groupCount = GROUPS;
    archive.m_diskFormat = Xr4DiskCacheFormat::SERVER_COMPRESSED;
    zun::Xr4ArchiveSetSettings settings;
    settings.m_archiveIDArray = {nullptr, &archive};
    Xr4DiskCache::Settings cacheSettings;
    cacheSettings.m_systemCacheFolder = directory.Path().c_str();
    cacheSettings.m_instanceNumber = 1; // no validation or compaction in the way
    cacheSettings.m_pFrameClockMs = [] { return int64_t(0); };
    cacheSettings.m_startThread = false;
    Xr4DiskCache cache(&owner, "bench", nullptr, &settings, cacheSettings);
    const std::vector<vmk::shared_ptr<CheckedPacket>> rows = Rows(rowSize);
    int32_t next = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < batch; ++i, next = (next + 1) % GROUPS) {
            cache.QueueWrite(1, next, rows[uint64_t(next)], 1, 7, Xr4DiskCacheFormat::SERVER_COMPRESSED);
        }
        while (cache.RunRound(Xr4DiskCache::THREAD_NUMBER, false)) {
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}

void RowWritesSqlite(benchmark::State& state)
{
    const uint64_t rowSize = uint64_t(state.range(0));
    const int32_t batch = int32_t(state.range(1));
    zun::testing_support::TemporaryDirectory directory;
    sqlite3* pDb = nullptr;
    const std::string path = directory / "plain.zcache";
    if (sqlite3_open_v2(path.c_str(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(pDb,
                     "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC INTEGER);"
                     "CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC "
                     "INTEGER);PRAGMA temp_store=MEMORY;PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;"
                     "PRAGMA auto_vacuum=NONE;PRAGMA locking_mode=EXCLUSIVE;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        fprintf(stderr, "plain database did not open\n");
        abort();
    }
    sqlite3_stmt* pInsert = nullptr;
    sqlite3_prepare_v2(pDb, "INSERT OR REPLACE INTO cache(KEY,DATA,VERSION,CRC) VALUES(?,?,?,?);", -1, &pInsert,
                       nullptr);
    const std::vector<vmk::shared_ptr<CheckedPacket>> rows = Rows(rowSize);
    int32_t next = 0;
    for (auto _ : state) {
        sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr);
        for (int32_t i = 0; i < batch; ++i, next = (next + 1) % GROUPS) {
            const CheckedPacket& row = *rows[uint64_t(next)];
            sqlite3_bind_int(pInsert, 1, next);
            sqlite3_bind_blob(pInsert, 2, row.GetData(), int(row.GetSize()), SQLITE_STATIC);
            sqlite3_bind_int(pInsert, 3, 1);
            sqlite3_bind_int(pInsert, 4, 9);
            sqlite3_step(pInsert);
            sqlite3_reset(pInsert);
        }
        sqlite3_exec(pDb, "END", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(pInsert);
    sqlite3_close(pDb);
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}

Bytes Enveloped(uint64_t size)
{
    vmk::vector<uint8_t> row;
    zun::Xr4DiskCacheRow::Envelope(zun::testcontent::SampleContent(size, 3), row);
    return Bytes(row.begin(), row.end());
}

void RowDecodeOurs(benchmark::State& state)
{
    const Bytes row = Enveloped(uint64_t(state.range(0)));
    for (auto _ : state) {
        CheckedPacket out;
        zun::Xr4DiskCacheRow::Decode(row, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1, out);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void RowDecodeZlib(benchmark::State& state)
{
    const Bytes row = Enveloped(uint64_t(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[uint64_t(state.range(0))]);
        uLongf length = uLongf(state.range(0));
        uncompress(out.get(), &length, row.data() + 8, uLong(row.size() - 8));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(RowWritesOurs)->Name("RowWrites/ours")->Args({4096, 200})->Args({65536, 50});
BENCHMARK(RowWritesSqlite)->Name("RowWrites/base:sqlite3")->Args({4096, 200})->Args({65536, 50});
BENCHMARK(RowDecodeOurs)->Name("RowDecode/ours")->Arg(4096)->Arg(262144);
BENCHMARK(RowDecodeZlib)->Name("RowDecode/base:zlib")->Arg(4096)->Arg(262144);

BENCHMARK_MAIN();
