// The archive cache's sector writer and reader against raw pwrite and pread
// of the same group bytes in one piece. Ours appends each group as a chain
// of 520-byte sectors (headers written beside the data, the last sector
// padded) and reads it back checking every header; the CRC-32 check of a
// read is left out on both sides. Groups of 512 B, 64 KiB and 4 MiB; the
// reads go round 16 MiB of groups, more than the reader's window holds.

#include "libs/bytepacking/SharedPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContentBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

constexpr uint64_t READ_SPAN = uint64_t(16) << 20;

uint64_t GroupsToRead(uint64_t size)
{
    return std::max<uint64_t>(4, READ_SPAN / size);
}

void ReadOurs(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    const auto bytes = zun::testcontent::SampleContent(size, 6);
    CacheBench bench;
    bench.Open();
    Xr4RequestData record;
    record.ResetForIssue(3, 1, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    record.m_pData = zun::MakeSharedPacket(CheckedPacket(bytes.data(), bytes.size()));
    std::vector<uint32_t> firstSectors;
    for (uint64_t i = 0; i < GroupsToRead(size); ++i) {
        if (!bench.Cache().WriteSectors(record)) {
            state.SkipWithError("write failed");
            return;
        }
        firstSectors.push_back(record.m_block);
    }
    record.m_pData = zun::MakeSharedPacket(size);
    size_t next = 0;
    for (auto _ : state) {
        record.m_block = firstSectors[next];
        next = next + 1 == firstSectors.size() ? 0 : next + 1;
        record.m_length = uint32_t(size);
        record.m_wasInIndex = true;
        if (!bench.Cache().ReadSectors(bench.Cache().GetReadOnlyHandle(), record)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(record.m_pData->GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void ReadPread(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    const auto bytes = zun::testcontent::SampleContent(size, 6);
    TemporaryDirectory directory;
    const int descriptor = open((directory / "raw").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const uint64_t groups = GroupsToRead(size);
    for (uint64_t i = 0; i < groups; ++i) {
        if (pwrite(descriptor, bytes.data(), size, off_t(i * size)) != ssize_t(size)) {
            state.SkipWithError("pwrite failed");
            return;
        }
    }
    std::vector<uint8_t> out(size);
    uint64_t next = 0;
    for (auto _ : state) {
        if (pread(descriptor, out.data(), size, off_t(next * size)) != ssize_t(size)) {
            state.SkipWithError("pread failed");
            break;
        }
        next = next + 1 == groups ? 0 : next + 1;
        benchmark::DoNotOptimize(out.data());
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(WriteOurs)->Name("SectorWrite/ours")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(WritePwrite)->Name("SectorWrite/base:pwrite")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(ReadOurs)->Name("SectorRead/ours")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(ReadPread)->Name("SectorRead/base:pread")->Arg(512)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
