#include "libs/heap/HeapInterface.h"
#include "libs/xr4/Xr4Compression.h"
#include "tests/support/HeapPeakMeter.h"
#include "tests/support/content/ContainerWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::Xr4Compression;

Bytes Unpack(const Bytes& container, int32_t& failed)
{
    const CheckedPacket result = Xr4Compression::Decompress(std::span<const uint8_t>(container), failed);
    EXPECT_EQ(result.GetPos(), 0u);
    return Bytes(result.GetData(), result.GetData() + result.GetSize());
}

Bytes WithTail(Bytes bytes, std::initializer_list<uint8_t> tail)
{
    bytes.insert(bytes.end(), tail);
    return bytes;
}

Bytes Cut(Bytes bytes, size_t dropped)
{
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

// The compressed length field and the declared uncompressed length, rewritten.
Bytes WithLengths(Bytes container, uint32_t compressed, uint32_t uncompressed)
{
    PutBig32At(container, 1, compressed);
    PutBig32At(container, 5, uncompressed);
    return container;
}

// Content that packs to far less than an eighth of its size, so that the
// reader's output starts below the declared length and has to grow.
Bytes Repetitive(size_t size)
{
    static constexpr char WORDS[] = "group file index ";
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = uint8_t(WORDS[i % (sizeof(WORDS) - 1)] + (i >> 14));
    }
    return out;
}

struct ContainerCase {
    std::string name;
    Bytes container;
    bool ok;
    Bytes expected; // when ok
};

std::vector<ContainerCase> ContainerCases()
{
    const Bytes plain = SampleContent(3000, 7);
    const uint32_t n = uint32_t(plain.size());
    std::vector<ContainerCase> cases;
    auto good = [&](std::string name, Bytes container, Bytes expected) {
        cases.push_back({std::move(name), std::move(container), true, std::move(expected)});
    };
    auto bad = [&](std::string name, Bytes container) {
        cases.push_back({std::move(name), std::move(container), false, {}});
    };

    for (const Compression compression : ALL_COMPRESSIONS) {
        const std::string kind = CompressionName(compression);
        good(kind, WriteContainer(compression, plain), plain);
        good(kind + " of nothing", WriteContainer(compression, {}), {});
        good(kind + " with bytes after the payload", WithTail(WriteContainer(compression, plain), {1, 2, 3}), plain);
    }

    // Headers cut short.
    const Bytes stored = WriteContainer(Compression::STORED, plain);
    for (size_t length = 0; length < 5; ++length) {
        bad("stored header of " + std::to_string(length) + " bytes",
            Bytes(stored.begin(), stored.begin() + long(length)));
    }
    for (uint8_t type = 1; type <= 3; ++type) {
        for (size_t length = 5; length < 9; ++length) {
            Bytes header = ContainerHeader(type, 0, 0);
            header.resize(length);
            bad("type " + std::to_string(type) + " header of " + std::to_string(length) + " bytes", header);
        }
    }
    for (int type = 4; type <= 255; ++type) {
        bad("type " + std::to_string(type), AssembleContainer(uint8_t(type), plain, n));
    }

    // Stored.
    good("stored of length 0 with bytes after", Bytes{0, 0, 0, 0, 0, 9, 9}, {});
    bad("stored longer than the container", Cut(stored, 1));
    bad("stored length near 4 GiB", WithTail(ContainerHeader(0, 0xFFFFFFFF, std::nullopt), {1, 2}));

    // bzip2.
    const Bytes bzip2 = WriteContainer(Compression::BZIP2, plain);
    bad("bzip2 that still has its header", AssembleContainer(1, Bzip2StreamWithHeader(plain), n));
    bad("bzip2 cut short", WithLengths(Cut(bzip2, 20), uint32_t(bzip2.size() - 29), n));
    bad("bzip2 longer than the container", Cut(bzip2, 1));
    bad("bzip2 declaring more than it holds", WithLengths(bzip2, uint32_t(bzip2.size() - 9), n + 1));
    bad("bzip2 declaring less than it holds", WithLengths(bzip2, uint32_t(bzip2.size() - 9), n - 1));
    bad("bzip2 of compressed length 0", AssembleContainer(1, {}, 0));
    bad("bzip2 of noise", AssembleContainer(1, SampleContent(200, 3), 100));

    // gzip.
    const Bytes gzipMember = GzipMember(plain);
    const Bytes gzip = WriteContainer(Compression::GZIP, plain);
    good("gzip without its trailer bytes", Cut(gzip, 8), plain);
    Bytes badMagic = gzip;
    badMagic[10] = 0x8C;
    bad("gzip with a bad magic", badMagic);
    Bytes badMethod = gzip;
    badMethod[11] = 7;
    bad("gzip with another method", badMethod);
    bad("gzip with a name field", AssembleContainer(2, GzipMember(plain, "name.dat"), n));
    bad("gzip shorter than header and trailer", WithLengths(gzip, 17, n));
    bad("gzip of compressed length 0", WithLengths(gzip, 0, n));
    bad("gzip of compressed length 10", AssembleContainer(2, Bytes(gzipMember.begin(), gzipMember.begin() + 10), 0));
    bad("gzip whose deflate data ends early", WithLengths(WithTail(gzip, {0, 0, 0}), uint32_t(gzip.size() - 9 + 3), n));
    bad("gzip cut in its deflate data", WithLengths(Cut(gzip, 30), uint32_t(gzip.size() - 39), n));
    bad("gzip running past the container", Cut(gzip, 9));
    bad("gzip declaring more than it holds", WithLengths(gzip, uint32_t(gzip.size() - 9), n + 1));
    bad("gzip declaring less than it holds", WithLengths(gzip, uint32_t(gzip.size() - 9), n - 1));

    // LZMA.
    const Bytes lzma = WriteContainer(Compression::LZMA, plain);
    const uint32_t streamLength = uint32_t(lzma.size() - 14);
    good("lzma counting its properties in the length", WithLengths(lzma, streamLength + 5, n), plain);
    good("lzma declaring less than it holds", WithLengths(lzma, streamLength, n - 100),
         Bytes(plain.begin(), plain.end() - 100));
    bad("lzma giving less than declared", WithLengths(lzma, streamLength, n + 1));
    bad("lzma cut short", Cut(lzma, 5));
    bad("lzma longer than the container", WithLengths(lzma, uint32_t(lzma.size()), n));
    bad("lzma with only its properties", Bytes(lzma.begin(), lzma.begin() + 14));
    bad("lzma with part of its properties", WithLengths(Bytes(lzma.begin(), lzma.begin() + 12), 0, n));
    bad("lzma with bad properties", [&] {
        Bytes broken = lzma;
        broken[9] = 225; // lc/lp/pb beyond 9 * 5 * 5
        return broken;
    }());
    bad("lzma of compressed length 0", WithLengths(Bytes(lzma.begin(), lzma.begin() + 14), 0, 0));

    // Outputs that grow as the stream unpacks: the doublings end at the
    // declared length whether or not it falls on one, and a stream that
    // ends on a doubling, or runs past the declared length, still fails.
    const Bytes large = Repetitive(300 * 1024 + 5);
    const uint32_t l = uint32_t(large.size());
    const Bytes even = Repetitive(128 * 1024);
    const uint32_t e = uint32_t(even.size());
    for (const Compression compression : {Compression::BZIP2, Compression::GZIP, Compression::LZMA}) {
        const std::string kind = CompressionName(compression);
        const Bytes packed = WriteContainer(compression, large);
        const uint32_t length = uint32_t(packed.size() - 9);
        const Bytes packedEven = WriteContainer(compression, even);
        const Bytes few = WriteContainer(compression, BytesOf("few"));
        good(kind + " unpacking to many times its size", packed, large);
        good(kind + " unpacking to a doubling's length", packedEven, even);
        bad(kind + " unpacking to a doubling's length and declaring twice that",
            WithLengths(packedEven, uint32_t(packedEven.size() - 9), 2 * e));
        bad(kind + " unpacking to many times its size and declaring one more",
            WithLengths(packed, length, l + 1));
        bad(kind + " of a few bytes declaring the most allowed",
            WithLengths(few, uint32_t(few.size() - 9), uint32_t(Xr4Compression::MAX_UNPACKED_SIZE)));
        if (compression == Compression::LZMA) {
            good(kind + " unpacking to many times its size and declaring one less", WithLengths(packed, length, l - 1),
                 Bytes(large.begin(), large.end() - 1));
        } else {
            bad(kind + " unpacking to many times its size and declaring one less", WithLengths(packed, length, l - 1));
        }
    }

    // Declared sizes beyond the bound are refused before any allocation.
    for (uint8_t type = 1; type <= 3; ++type) {
        bad("type " + std::to_string(type) + " declaring 4 GiB", WithLengths(AssembleContainer(type, plain, n), n,
                                                                             0xFFFFFFFF));
    }
    return cases;
}

TEST(Xr4Compression, ContainerCases)
{
    for (const ContainerCase& c : ContainerCases()) {
        SCOPED_TRACE(c.name);
        int32_t failed = -7;
        const Bytes result = Unpack(c.container, failed);
        if (c.ok) {
            EXPECT_EQ(failed, 0);
            EXPECT_EQ(result, c.expected);
        } else {
            EXPECT_EQ(failed, 1);
            EXPECT_TRUE(result.empty());
        }
    }
}

TEST(Xr4Compression, PacketFormStartsAtByteZeroWhateverThePosition)
{
    const Bytes container = WriteContainer(Compression::GZIP, BytesOf("position does not matter"));
    CheckedPacket packet(container.data(), container.size());
    packet.SetPos(7);
    int32_t failed = 1;
    const CheckedPacket result = Xr4Compression::Decompress(packet, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(std::string(result.GetData(), result.GetData() + result.GetSize()), "position does not matter");
}

TEST(Xr4Compression, BranchesTakeAnOffsetIntoLargerBuffers)
{
    const Bytes plain = SampleContent(500, 2);
    Bytes buffer = {0xEE, 0xEE, 0xEE};
    const Bytes stream = LzmaStream(plain);
    AppendBytes(buffer, stream);
    int32_t failed = 1;
    const CheckedPacket result =
        Xr4Compression::DecompressLzma(buffer, 3, stream.size() - 5, plain.size(), failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Bytes(result.GetData(), result.GetData() + result.GetSize()), plain);
    // An offset beyond the buffer fails each branch.
    for (auto* pBranch : {&Xr4Compression::DecompressBzip2, &Xr4Compression::DecompressGzip,
                          &Xr4Compression::DecompressLzma}) {
        failed = 0;
        EXPECT_EQ(pBranch(buffer, buffer.size() + 1, 0, 0, failed).GetSize(), 0u);
        EXPECT_EQ(failed, 1);
    }
}

// Counts what goes through the engine heap, and the largest block.
class CountingAllocator final : public zun::HeapAllocator {
public:
    void* Allocate(uint64_t size, uint32_t, uint32_t) override { return Note(size, malloc(size)); }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        void* p = nullptr;
        return Note(size, posix_memalign(&p, alignment, size) == 0 ? p : nullptr);
    }
    void Free(void* p, uint32_t) override { free(p); }
    void FreeAligned(void* p, uint32_t) override { free(p); }
    void CaptureCallstack(uint64_t*, uint32_t) override {}

    // A fixed array: recording must not allocate through the heap it counts.
    void* Note(uint64_t size, void* p)
    {
        if (m_count < MAX_RECORDED) {
            m_sizes[m_count] = size;
        }
        ++m_count;
        return p;
    }
    static constexpr size_t MAX_RECORDED = 64;
    uint64_t m_sizes[MAX_RECORDED] = {};
    size_t m_count = 0;
};

// An output less than eight times the container's size is allocated once
// at its full size, and nothing else comes near the size of the input: the
// decoders write in place and read the container where it lies.
TEST(Xr4Compression, OneOutputAllocationAndNoCopyOfTheInput)
{
    // Noise does not compress: the containers are about as large as the output.
    const Bytes plain = SampleContent(2 << 20, 99);
    for (const Compression compression : ALL_COMPRESSIONS) {
        SCOPED_TRACE(CompressionName(compression));
        const Bytes container = WriteContainer(compression, plain);
        CountingAllocator counting;
        zun::GetHeapInterface()->PushAllocator(&counting);
        int32_t failed = 1;
        {
            const CheckedPacket result = Xr4Compression::Decompress(std::span<const uint8_t>(container), failed);
            zun::GetHeapInterface()->PopAllocator();
            EXPECT_EQ(result.GetSize(), plain.size());
        }
        EXPECT_EQ(failed, 0);
        ASSERT_LE(counting.m_count, CountingAllocator::MAX_RECORDED);
        int outputs = 0;
        for (size_t i = 0; i < counting.m_count; ++i) {
            const uint64_t size = counting.m_sizes[i];
            if (size == plain.size()) {
                ++outputs;
            } else {
                EXPECT_LT(size, container.size() / 2) << "an allocation the size of the input";
            }
        }
        EXPECT_EQ(outputs, 1);
    }
}

// Memory follows what a stream really unpacks to, not the length it
// declares: a few bytes that declare the most allowed cost next to nothing,
// and a stream that unpacks to megabytes costs at most three times those
// (an output grown to twice them, and the half it was copied from) whatever
// it declares.
TEST(Xr4Compression, MemoryFollowsWhatTheStreamUnpacksTo)
{
    const Bytes few = BytesOf("a few bytes");
    const Bytes megabytes = Repetitive(3 << 20);
    // The decoders' own state (bzip2's block of 100 kB takes the most).
    constexpr int64_t DECODER_STATE = 1 << 20;
    struct Case {
        const char* name;
        const Bytes* pPlain;
        uint32_t declared;
        bool ok;
    };
    const uint32_t most = uint32_t(Xr4Compression::MAX_UNPACKED_SIZE);
    const Case cases[] = {
        {"a few bytes declaring the most allowed", &few, most, false},
        {"megabytes declaring the most allowed", &megabytes, most, false},
        {"megabytes declaring what they hold", &megabytes, uint32_t(megabytes.size()), true},
    };
    for (const Compression compression : {Compression::BZIP2, Compression::GZIP, Compression::LZMA}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(CompressionName(compression)) + ": " + c.name);
            Bytes container = WriteContainer(compression, *c.pPlain);
            PutBig32At(container, 5, c.declared);
            int32_t failed = -1;
            zun::testing_support::HeapPeakMeter meter;
            const CheckedPacket result = Xr4Compression::Decompress(std::span<const uint8_t>(container), failed);
            meter.Stop();
            EXPECT_EQ(failed, c.ok ? 0 : 1);
            EXPECT_EQ(result.GetSize(), c.ok ? c.pPlain->size() : 0U);
            EXPECT_LE(meter.GetPeakBytes(), int64_t(3 * c.pPlain->size()) + DECODER_STATE);
        }
    }
}

} // namespace
