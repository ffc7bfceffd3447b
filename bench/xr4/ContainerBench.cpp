// Container decompression against the raw libraries on the same bytes: raw
// inflate of the gzip member's deflate data, BZ2_bzDecompress of the bzip2
// payload (its missing header fed first, as the reader does) and LzmaDecode
// of the LZMA stream. Both sides allocate their output once per run.

#include "libs/xr4/Xr4Compression.h"
#include "tests/support/content/ContainerWriter.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include "LzmaDec.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

using namespace zun::testcontent;

const Bytes& Container(Compression compression, int64_t megabytes)
{
    static std::map<std::pair<int, int64_t>, Bytes> s_containers;
    Bytes& container = s_containers[{int(compression), megabytes}];
    if (container.empty()) {
        const Bytes plain = SampleContent(uint64_t(megabytes) << 20, 17);
        if (compression == Compression::LZMA) {
            const Bytes stream = LzmaStream(plain, 1);
            container = ContainerHeader(3, uint32_t(stream.size() - 5), uint32_t(plain.size()));
            AppendBytes(container, stream);
        } else {
            container = WriteContainer(compression, plain);
        }
    }
    return container;
}

uint32_t Declared(const Bytes& container)
{
    return (uint32_t(container[5]) << 24) | (uint32_t(container[6]) << 16) | (uint32_t(container[7]) << 8) |
           uint32_t(container[8]);
}

void Ours(benchmark::State& state, Compression compression)
{
    const Bytes& container = Container(compression, state.range(0));
    for (auto _ : state) {
        int32_t failed = 1;
        zun::CheckedPacket result = zun::Xr4Compression::Decompress(std::span<const uint8_t>(container), failed);
        if (failed != 0) {
            state.SkipWithError("did not unpack");
            break;
        }
        benchmark::DoNotOptimize(result.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}

void RawInflate(benchmark::State& state)
{
    const Bytes& container = Container(Compression::GZIP, state.range(0));
    const uint32_t plainSize = Declared(container);
    for (auto _ : state) {
        auto* pOut = static_cast<uint8_t*>(malloc(plainSize));
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(container.data() + 19);
        stream.avail_in = uInt(container.size() - 27);
        stream.next_out = pOut;
        stream.avail_out = plainSize;
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("inflate failed");
        }
        inflateEnd(&stream);
        benchmark::DoNotOptimize(pOut);
        free(pOut);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}

void RawBzip2(benchmark::State& state)
{
    const Bytes& container = Container(Compression::BZIP2, state.range(0));
    const uint32_t plainSize = Declared(container);
    static char s_header[4] = {'B', 'Z', 'h', '1'};
    for (auto _ : state) {
        auto* pOut = static_cast<char*>(malloc(plainSize));
        bz_stream stream{};
        BZ2_bzDecompressInit(&stream, 0, 0);
        stream.next_in = s_header;
        stream.avail_in = 4;
        stream.next_out = pOut;
        stream.avail_out = plainSize;
        BZ2_bzDecompress(&stream);
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(container.data() + 9));
        stream.avail_in = unsigned(container.size() - 9);
        if (BZ2_bzDecompress(&stream) != BZ_STREAM_END) {
            state.SkipWithError("BZ2_bzDecompress failed");
        }
        BZ2_bzDecompressEnd(&stream);
        benchmark::DoNotOptimize(pOut);
        free(pOut);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}

void* LzmaAlloc(void*, size_t size)
{
    return malloc(size);
}
void LzmaFree(void*, void* address)
{
    free(address);
}

void RawLzma(benchmark::State& state)
{
    const Bytes& container = Container(Compression::LZMA, state.range(0));
    const uint32_t plainSize = Declared(container);
    ISzAlloc alloc = {&LzmaAlloc, &LzmaFree};
    for (auto _ : state) {
        auto* pOut = static_cast<uint8_t*>(malloc(plainSize));
        SizeT outLength = plainSize;
        SizeT inLength = container.size() - 14;
        ELzmaStatus status;
        if (LzmaDecode(pOut, &outLength, container.data() + 14, &inLength, container.data() + 9, 5, LZMA_FINISH_ANY,
                       &status, &alloc) != SZ_OK) {
            state.SkipWithError("LzmaDecode failed");
        }
        benchmark::DoNotOptimize(pOut);
        free(pOut);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}

} // namespace

// Each size runs ours and the baseline back to back.
[[maybe_unused]] static const int REGISTERED = [] {
    for (const int64_t megabytes : {1, 2, 4, 8}) {
        benchmark::RegisterBenchmark("Gzip/ours", Ours, Compression::GZIP)->Arg(megabytes);
        benchmark::RegisterBenchmark("Gzip/base:zlib", RawInflate)->Arg(megabytes);
        benchmark::RegisterBenchmark("Bzip2/ours", Ours, Compression::BZIP2)->Arg(megabytes);
        benchmark::RegisterBenchmark("Bzip2/base:libbz2", RawBzip2)->Arg(megabytes);
        benchmark::RegisterBenchmark("Lzma/ours", Ours, Compression::LZMA)->Arg(megabytes);
        benchmark::RegisterBenchmark("Lzma/base:lzmasdk", RawLzma)->Arg(megabytes);
    }
    return 0;
}();

BENCHMARK_MAIN();
