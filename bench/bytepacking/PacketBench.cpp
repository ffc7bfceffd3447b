// Packet field access against hand-written memcpy and byte swaps, and client
// message creation against new/delete of the same buffer. Ours reads and
// writes each record as one run of fixed-size fields (one room check a
// record); the Array cases take all the records as one run (one check for a
// count-prefixed array of fixed records); the PerField cases check every
// field on its own.

#include "libs/bytepacking/Packet.h"
#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int RECORDS = 1000;
// uint8, uint16, int32, int64, uint16, uint8 (+128), int32 little-endian.
constexpr int RECORD_BYTES = 1 + 2 + 4 + 8 + 2 + 1 + 4;

std::vector<uint8_t> MakeRecords()
{
    std::vector<uint8_t> bytes(RECORDS * RECORD_BYTES);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return bytes;
}

// Inlined into every case, as the hand-written loops are.
template <class R>
[[gnu::always_inline]] inline uint64_t ReadRecord(R& r)
{
    uint64_t sum = 0; // wraps: only a checksum of what was read
    sum += r.GetUInt8();
    sum += r.GetUInt16();
    sum += r.GetInt32();
    sum += r.GetInt64();
    sum += r.GetUInt16();
    sum += r.GetUInt8Add();
    sum += r.GetInt32LE();
    return sum;
}

template <class P>
void GetMixed(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeRecords();
    P p(bytes.data(), bytes.size());
    for (auto _ : state) {
        p.SetPos(0);
        uint64_t sum = 0;
        for (int i = 0; i < RECORDS; ++i) {
            // The run gives its record's checksum out and the loop adds it,
            // as a decoder keeps a record's fields and uses them after the
            // run. Added inside the run, the running sum is used on both of
            // the run's paths and the compiler chains every field's add onto
            // it: eight dependent adds a record, which measured the checksum
            // rather than the packet (0.62 -> 0.77 of memcpy_bswap).
            uint64_t record = 0;
            p.ReadFields(RECORD_BYTES, [&record](auto& r) { record = ReadRecord(r); });
            sum += record;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

// All the records as one run: a count-prefixed array of fixed records.
void GetMixedArray(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeRecords();
    zun::CheckedPacket p(bytes.data(), bytes.size());
    for (auto _ : state) {
        p.SetPos(0);
        uint64_t sum = 0;
        p.ReadFields(RECORDS * RECORD_BYTES, [&sum](auto& r) {
            for (int i = 0; i < RECORDS; ++i) {
                sum += ReadRecord(r);
            }
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

template <class P>
void GetMixedPerField(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeRecords();
    P p(bytes.data(), bytes.size());
    for (auto _ : state) {
        p.SetPos(0);
        uint64_t sum = 0;
        for (int i = 0; i < RECORDS; ++i) {
            sum += ReadRecord(p);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

template <class T>
T LoadRaw(const uint8_t* p)
{
    T value;
    memcpy(&value, p, sizeof(T));
    return value;
}

void GetMixedRaw(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeRecords();
    for (auto _ : state) {
        const uint8_t* p = bytes.data();
        benchmark::DoNotOptimize(p);
        uint64_t sum = 0;
        for (int i = 0; i < RECORDS; ++i) {
            sum += p[0];
            sum += __builtin_bswap16(LoadRaw<uint16_t>(p + 1));
            sum += static_cast<int32_t>(__builtin_bswap32(LoadRaw<uint32_t>(p + 3)));
            sum += static_cast<int64_t>(__builtin_bswap64(LoadRaw<uint64_t>(p + 7)));
            sum += __builtin_bswap16(LoadRaw<uint16_t>(p + 15));
            sum += static_cast<uint8_t>(p[17] - 128);
            sum += LoadRaw<int32_t>(p + 18);
            p += RECORD_BYTES;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

template <class W>
[[gnu::always_inline]] inline void WriteRecord(W& w, int i)
{
    w.PutUInt8(static_cast<uint8_t>(i));
    w.PutUInt16(static_cast<uint16_t>(i * 3));
    w.PutInt32(i * 5);
    w.PutInt64(int64_t(i) * 7);
    w.PutUInt16(static_cast<uint16_t>(i * 9));
    w.PutUInt8Add(static_cast<uint32_t>(i));
    w.PutInt32LE(i * 11);
}

void PutMixed(benchmark::State& state)
{
    zun::Packet p(RECORDS * RECORD_BYTES);
    for (auto _ : state) {
        p.SetPos(0);
        for (int i = 0; i < RECORDS; ++i) {
            p.WriteFields(RECORD_BYTES, [i](auto& w) { WriteRecord(w, i); });
        }
        benchmark::DoNotOptimize(p.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

void PutMixedArray(benchmark::State& state)
{
    zun::Packet p(RECORDS * RECORD_BYTES);
    for (auto _ : state) {
        p.SetPos(0);
        p.WriteFields(RECORDS * RECORD_BYTES, [](auto& w) {
            for (int i = 0; i < RECORDS; ++i) {
                WriteRecord(w, i);
            }
        });
        benchmark::DoNotOptimize(p.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

void PutMixedPerField(benchmark::State& state)
{
    zun::Packet p(RECORDS * RECORD_BYTES);
    for (auto _ : state) {
        p.SetPos(0);
        for (int i = 0; i < RECORDS; ++i) {
            WriteRecord(p, i);
        }
        benchmark::DoNotOptimize(p.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

template <class T>
void StoreRaw(uint8_t* p, T value)
{
    memcpy(p, &value, sizeof(T));
}

void PutMixedRaw(benchmark::State& state)
{
    std::vector<uint8_t> bytes(RECORDS * RECORD_BYTES);
    for (auto _ : state) {
        uint8_t* p = bytes.data();
        benchmark::DoNotOptimize(p);
        for (int i = 0; i < RECORDS; ++i) {
            p[0] = static_cast<uint8_t>(i);
            StoreRaw(p + 1, __builtin_bswap16(static_cast<uint16_t>(i * 3)));
            StoreRaw(p + 3, __builtin_bswap32(static_cast<uint32_t>(i * 5)));
            StoreRaw(p + 7, __builtin_bswap64(static_cast<uint64_t>(int64_t(i) * 7)));
            StoreRaw(p + 15, __builtin_bswap16(static_cast<uint16_t>(i * 9)));
            p[17] = static_cast<uint8_t>(i + 128);
            StoreRaw(p + 18, static_cast<int32_t>(i * 11));
            p += RECORD_BYTES;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * RECORD_BYTES);
}

constexpr uint32_t SEED[4] = {1, 2, 3, 4};

void CreateMessage(benchmark::State& state)
{
    zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    zun::IsaacRandom cipher(SEED);
    for (auto _ : state) {
        zun::tidemark::ClientMessage message = zun::tidemark::ClientMessage::Create(20, &cipher);
        message.p.PutUInt8(1);
        benchmark::DoNotOptimize(message.p.GetData());
    }
}

void NewDeleteBuffer(benchmark::State& state)
{
    zun::IsaacRandom cipher(SEED);
    for (auto _ : state) {
        uint8_t* pBuffer = new uint8_t[zun::tidemark::PacketPool::SIZES[0]];
        pBuffer[0] = static_cast<uint8_t>(20 + cipher.NextInt());
        pBuffer[1] = 1;
        benchmark::DoNotOptimize(pBuffer);
        delete[] pBuffer;
    }
}

} // namespace

BENCHMARK(GetMixed<zun::Packet>)->Name("PacketGetMixed/ours/1000");
BENCHMARK(GetMixed<zun::CheckedPacket>)->Name("PacketGetMixedChecked/ours/1000");
BENCHMARK(GetMixedRaw)->Name("PacketGetMixed/base:memcpy_bswap/1000");
BENCHMARK(GetMixedRaw)->Name("PacketGetMixedChecked/base:memcpy_bswap/1000");
BENCHMARK(GetMixedPerField<zun::Packet>)->Name("PacketGetMixedPerField/ours/1000");
BENCHMARK(GetMixedRaw)->Name("PacketGetMixedPerField/base:memcpy_bswap/1000");
BENCHMARK(GetMixedArray)->Name("PacketGetMixedArray/ours/1000");
BENCHMARK(GetMixedRaw)->Name("PacketGetMixedArray/base:memcpy_bswap/1000");
BENCHMARK(PutMixed)->Name("PacketPutMixed/ours/1000");
BENCHMARK(PutMixedRaw)->Name("PacketPutMixed/base:memcpy_bswap/1000");
BENCHMARK(PutMixedArray)->Name("PacketPutMixedArray/ours/1000");
BENCHMARK(PutMixedRaw)->Name("PacketPutMixedArray/base:memcpy_bswap/1000");
BENCHMARK(PutMixedPerField)->Name("PacketPutMixedPerField/ours/1000");
BENCHMARK(PutMixedRaw)->Name("PacketPutMixedPerField/base:memcpy_bswap/1000");
BENCHMARK(CreateMessage)->Name("ClientMessageCreate/ours/100");
BENCHMARK(NewDeleteBuffer)->Name("ClientMessageCreate/base:new_delete/100");

BENCHMARK_MAIN();
