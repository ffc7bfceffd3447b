// The archive cache's sector writer and reader against raw pwrite and pread
// of the same group bytes in one piece. Ours appends each group as a chain
// of 520-byte sectors (headers written beside the data, the last sector
// padded) and reads it back checking every header; the CRC-32 check of a
// read is left out on all sides. Reads have two baselines over the same
// file: one pread of the group's sectors with their data copied out (what
// any reader of the format must do), and one pread of the group's byte count
// (the floor). Writes have a second baseline (SectorWriteSameBytes): one
// pwrite of the sectors' byte count at the offsets the cache writes to.
// Groups of 512 B, 64 KiB and 4 MiB; the reads go round 16 MiB of groups,
// more than the reader's window holds.

#include "libs/bytepacking/SharedPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContentBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::tidemark::Xr4FetchPriority;
using zun::tidemark::Xr4LocalCache;
using zun::tidemark::Xr4RequestData;
using zun::tidemark::Xr4RequestRecord;
using zun::tidemark::Xr4RequestStack;
using zun::testing_support::TemporaryDirectory;

// Files are started again before they pass this size.
constexpr uint64_t FILE_LIMIT = uint64_t(256) << 20;

class CacheBench {
public:
    void Open()
    {
        m_pCache.reset();
        unlink((m_directory / "main_file_cache.dat2").c_str());
        m_pCache = std::make_unique<Xr4LocalCache>(&m_done);
        if (m_pCache->Init(m_directory.Path().c_str()) != 0 || m_pCache->OpenIndexFile(3) != 0) {
            fprintf(stderr, "cache did not open\n");
            abort();
        }
    }
    Xr4LocalCache& Cache() { return *m_pCache; }
    std::string DataPath() const { return m_directory / "main_file_cache.dat2"; }

private:
    TemporaryDirectory m_directory;
    Xr4RequestStack m_done;
    std::unique_ptr<Xr4LocalCache> m_pCache;
};

void WriteOurs(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    const auto bytes = zun::testcontent::SampleContent(size, 5);
    CacheBench bench;
    bench.Open();
    Xr4RequestData record;
    record.ResetForIssue(3, 1, Xr4RequestRecord{Xr4FetchPriority::PREFETCH, 0, 0});
    record.m_pData = zun::MakeSharedPacket(CheckedPacket(bytes.data(), bytes.size()));
    uint64_t written = 0;
    for (auto _ : state) {
        if (written + size + 1024 > FILE_LIMIT) {
            state.PauseTiming();
            bench.Open();
            written = 0;
            state.ResumeTiming();
        }
        record.m_wasInIndex = false;
        if (!bench.Cache().WriteSectors(record)) {
            state.SkipWithError("write failed");
            break;
        }
        written += (size / 512 + 1) * 520;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void WritePwrite(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    const auto bytes = zun::testcontent::SampleContent(size, 5);
    TemporaryDirectory directory;
    const int descriptor = open((directory / "raw").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    uint64_t offset = 0;
    for (auto _ : state) {
        if (offset + size > FILE_LIMIT) {
            state.PauseTiming();
            if (ftruncate(descriptor, 0) != 0) {
                abort();
            }
            offset = 0;
            state.ResumeTiming();
        }
        if (pwrite(descriptor, bytes.data(), size, off_t(offset)) != ssize_t(size)) {
            state.SkipWithError("pwrite failed");
            break;
        }
        offset += size;
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// One pwrite of as many bytes as the cache's sectors of the group take, at
// the offsets the cache's appends reach: the write the format itself makes,
// without the sector headers and padding being laid out. Against plain
// pwrite it shows what the format's sizes and offsets alone cost (the page
// cache is fastest with whole, aligned 64 KiB writes, which 520-byte sectors
// never give).
void WritePwriteSectorBytes(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    const uint64_t sectorBytes = (size / 512 + (size % 512 != 0 || size == 0 ? 1 : 0)) * 520;
    const auto bytes = zun::testcontent::SampleContent(sectorBytes, 5);
    TemporaryDirectory directory;
    const int descriptor = open((directory / "raw").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The cache's data file starts with one reserved sector.
    uint64_t offset = 520;
    for (auto _ : state) {
        if (offset + sectorBytes + 1024 > FILE_LIMIT) {
            state.PauseTiming();
            if (ftruncate(descriptor, 0) != 0) {
                abort();
            }
            offset = 520;
            state.ResumeTiming();
        }
        if (pwrite(descriptor, bytes.data(), sectorBytes, off_t(offset)) != ssize_t(sectorBytes)) {
            state.SkipWithError("pwrite failed");
            break;
        }
        offset += sectorBytes;
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

constexpr uint64_t READ_SPAN = uint64_t(16) << 20;

uint64_t GroupsToRead(uint64_t size)
{
    return std::max<uint64_t>(4, READ_SPAN / size);
}

// Groups of one size written by the cache's own writer; every reader below
// reads this file, so that all meet the same file layout and the same state
// of the system's file cache (which depends on how the file was written).
class CachedGroups {
public:
    explicit CachedGroups(uint64_t size) : m_size(size)
    {
        const auto bytes = zun::testcontent::SampleContent(size, 6);
        m_bench.Open();
        Xr4RequestData record;
        record.ResetForIssue(3, 1, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
        record.m_pData = zun::MakeSharedPacket(CheckedPacket(bytes.data(), bytes.size()));
        for (uint64_t i = 0; i < GroupsToRead(size); ++i) {
            if (!m_bench.Cache().WriteSectors(record)) {
                fprintf(stderr, "write failed\n");
                abort();
            }
            m_firstSectors.push_back(record.m_block);
        }
        m_descriptor = open(m_bench.DataPath().c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~CachedGroups() { close(m_descriptor); }

    Xr4LocalCache& Cache() { return m_bench.Cache(); }
    int Descriptor() const { return m_descriptor; }
    // The next group's first sector, going round them all.
    uint32_t NextGroup()
    {
        const uint32_t sector = m_firstSectors[m_next];
        m_next = m_next + 1 == m_firstSectors.size() ? 0 : m_next + 1;
        return sector;
    }
    uint64_t Size() const { return m_size; }
    uint32_t Sectors() const { return uint32_t(std::max<uint64_t>(1, (m_size + 511) / 512)); }

private:
    CacheBench m_bench;
    uint64_t m_size;
    std::vector<uint32_t> m_firstSectors;
    size_t m_next = 0;
    int m_descriptor = -1;
};

void ReadOurs(benchmark::State& state)
{
    CachedGroups groups(uint64_t(state.range(0)));
    Xr4RequestData record;
    record.ResetForIssue(3, 1, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    record.m_pData = zun::MakeSharedPacket(groups.Size());
    for (auto _ : state) {
        record.m_block = groups.NextGroup();
        record.m_length = uint32_t(groups.Size());
        record.m_wasInIndex = true;
        if (!groups.Cache().ReadSectors(groups.Cache().GetReadOnlyHandle(), record)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(record.m_pData->GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(groups.Size()));
}

// What any reader of the format does at the least: read the group's sectors
// with one call and copy each one's data out, checking nothing.
void ReadPreadCopy(benchmark::State& state)
{
    CachedGroups groups(uint64_t(state.range(0)));
    const uint64_t sectorBytes = uint64_t(groups.Sectors()) * Xr4LocalCache::SECTOR_SIZE;
    std::vector<uint8_t> sectors(sectorBytes);
    std::vector<uint8_t> out(groups.Size());
    for (auto _ : state) {
        const uint64_t offset = uint64_t(groups.NextGroup()) * Xr4LocalCache::SECTOR_SIZE;
        if (pread(groups.Descriptor(), sectors.data(), sectorBytes, off_t(offset)) != ssize_t(sectorBytes)) {
            state.SkipWithError("pread failed");
            break;
        }
        for (uint64_t done = 0, at = 0; done < groups.Size(); done += 512, at += Xr4LocalCache::SECTOR_SIZE) {
            memcpy(out.data() + done, sectors.data() + at + Xr4LocalCache::SECTOR_HEADER_SIZE,
                   std::min<uint64_t>(512, groups.Size() - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(groups.Size()));
}

// The group's byte count read from where the group starts, in one call.
void ReadPread(benchmark::State& state)
{
    CachedGroups groups(uint64_t(state.range(0)));
    std::vector<uint8_t> out(groups.Size());
    for (auto _ : state) {
        const uint64_t offset = uint64_t(groups.NextGroup()) * Xr4LocalCache::SECTOR_SIZE;
        if (pread(groups.Descriptor(), out.data(), out.size(), off_t(offset)) != ssize_t(out.size())) {
            state.SkipWithError("pread failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(groups.Size()));
}

} // namespace

BENCHMARK(WriteOurs)->Name("SectorWrite/ours")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(WritePwrite)->Name("SectorWrite/base:pwrite")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(WriteOurs)->Name("SectorWriteSameBytes/ours")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(WritePwriteSectorBytes)
    ->Name("SectorWriteSameBytes/base:pwrite_sectors")
    ->Arg(512)
    ->Arg(64 << 10)
    ->Arg(4 << 20);
BENCHMARK(ReadOurs)->Name("SectorRead/ours")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(ReadPreadCopy)->Name("SectorRead/base:pread_copy")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(ReadPread)->Name("SectorRead/base:pread")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
