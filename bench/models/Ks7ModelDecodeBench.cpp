// Decoding a 2 MB engine model packet (geometry batches of 512 vertices with
// three LODs, face colours and labels, bone ids; a billboard batch; particle
// sources) into a new Model, against memcpy of the same bytes. The counter
// "allocs/batch" is what the engine heap saw per batch of one decode (on a
// thread without allocator buckets, so every container block counts) and
// "allocs/decode" the same per packet; "pooled allocs/batch" only counts
// taking the batch instances and batches from their pools (0 while the
// pools have room), the rest being the arrays of the model, its batches
// and their part records.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/heap/HeapInterface.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zun::graphics::Model;
using zun::graphics::ModelDecodeStatus;

constexpr uint64_t PACKET_BYTES = 2 * 1024 * 1024;

const zun::testcontent::Bytes& PacketBytes()
{
    static const zun::testcontent::Bytes s_bytes = zun::testcontent::LargeModelPacket(PACKET_BYTES, 512);
    return s_bytes;
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "Ks7ModelDecodeBench: %s\n", what);
        std::abort();
    }
}

void DecodeOurs(benchmark::State& state)
{
    const zun::testcontent::Bytes& bytes = PacketBytes();
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    size_t batches = 0;
    {
        Model model;
        Require(model.Decode(packet) == ModelDecodeStatus::OK, "the packet was refused");
        batches = model.GetGeometryInstances().size() + model.GetBillboardInstances().size();
    }

    constexpr int64_t COUNTED = 4;
    const int64_t allocations = zun::testing_support::CountHeapAllocations([&] {
        for (int64_t i = 0; i < COUNTED; ++i) {
            Model model;
            benchmark::DoNotOptimize(model.Decode(packet));
        }
    });
    state.counters["allocs/batch"] = double(allocations) / double(COUNTED * int64_t(batches));
    state.counters["allocs/decode"] = double(allocations) / double(COUNTED);
    std::vector<vmk::unique_ptr<zun::graphics::GeometryBatchInstance>> instances;
    instances.reserve(batches);
    const int64_t pooled = zun::testing_support::CountHeapAllocations([&] {
        for (size_t i = 0; i < batches; ++i) {
            instances.push_back(zun::graphics::GeometryBatchInstance::Create(nullptr, 0));
        }
    });
    instances.clear();
    state.counters["pooled allocs/batch"] = double(pooled) / double(batches);

    for (auto _ : state) {
        Model model;
        benchmark::DoNotOptimize(model.Decode(packet));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void CopyBytes(benchmark::State& state)
{
    const zun::testcontent::Bytes& bytes = PacketBytes();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(DecodeOurs)->Name("Ks7ModelDecode2MB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyBytes)->Name("Ks7ModelDecode2MB/base:memcpy")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
