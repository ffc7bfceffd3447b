// The writers checked against the compression libraries themselves and
// against formats worked out by hand, so that the client's readers are tested
// against content that is right on its own terms.

#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/content/IndexWriter.h"
#include "tests/support/content/XteaEncipher.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "LzmaDec.h"

#include <cstdlib>

namespace {

using namespace zun::testcontent;

void* LzmaAlloc(void*, size_t size)
{
    return malloc(size == 0 ? 1 : size);
}
void LzmaRelease(void*, void* address)
{
    free(address);
}

Bytes RawBunzip(const Bytes& stream, size_t plainSize)
{
    Bytes out(plainSize + 1);
    unsigned int length = unsigned(out.size());
    const int answer = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &length,
                                                  const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                                  unsigned(stream.size()), 0, 0);
    EXPECT_EQ(answer, BZ_OK);
    out.resize(length);
    return out;
}

Bytes RawGunzip(const Bytes& member, size_t plainSize)
{
    Bytes out(plainSize + 1);
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = const_cast<Bytef*>(member.data());
    stream.avail_in = uInt(member.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

Bytes RawUnlzma(const Bytes& stream, size_t plainSize)
{
    Bytes out(plainSize);
    SizeT outLength = out.size();
    SizeT inLength = stream.size() - 5;
    ELzmaStatus status;
    ISzAlloc alloc = {&LzmaAlloc, &LzmaRelease};
    EXPECT_EQ(LzmaDecode(out.data(), &outLength, stream.data() + 5, &inLength, stream.data(), 5, LZMA_FINISH_END,
                         &status, &alloc),
              SZ_OK);
    out.resize(outLength);
    return out;
}

TEST(ContentWriters, PayloadsDecodeWithTheLibrariesThemselves)
{
    for (const uint64_t size : {0ull, 1ull, 5000ull, 300000ull}) {
        SCOPED_TRACE(size);
        const Bytes plain = SampleContent(size, uint32_t(size));

        Bytes bzip2 = Bzip2Stream(plain);
        const Bytes header = BytesOf("BZh1");
        bzip2.insert(bzip2.begin(), header.begin(), header.end());
        EXPECT_EQ(bzip2, Bzip2StreamWithHeader(plain));
        EXPECT_EQ(RawBunzip(bzip2, plain.size()), plain);

        const Bytes gzip = GzipMember(plain);
        ASSERT_GE(gzip.size(), 18u);
        EXPECT_EQ(gzip[0], 0x1F);
        EXPECT_EQ(gzip[1], 0x8B);
        EXPECT_EQ(gzip[3], 0); // no optional header fields
        EXPECT_EQ(RawGunzip(gzip, plain.size()), plain);

        EXPECT_EQ(RawUnlzma(LzmaStream(plain), plain.size()), plain);
    }
}

TEST(ContentWriters, NamedGzipMemberCarriesTheNameField)
{
    const Bytes member = GzipMember(BytesOf("data"), "file.bin");
    EXPECT_EQ(member[3] & 0x08, 0x08);
    EXPECT_EQ(std::string(member.begin() + 10, member.begin() + 18), "file.bin");
    EXPECT_EQ(RawGunzip(member, 4), BytesOf("data"));
}

TEST(ContentWriters, ContainerHeadersAreBigEndian)
{
    const Bytes plain = BytesOf("abcdefghij");
    EXPECT_EQ(WriteContainer(Compression::STORED, plain),
              (Bytes{0, 0, 0, 0, 10, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
    const Bytes gzip = WriteContainer(Compression::GZIP, plain);
    EXPECT_EQ(gzip[0], 2);
    EXPECT_EQ((uint32_t(gzip[1]) << 24 | uint32_t(gzip[2]) << 16 | uint32_t(gzip[3]) << 8 | gzip[4]), gzip.size() - 9);
    EXPECT_EQ(Bytes(gzip.begin() + 5, gzip.begin() + 9), (Bytes{0, 0, 0, 10}));
    const Bytes lzma = WriteContainer(Compression::LZMA, plain);
    EXPECT_EQ(lzma[0], 3);
    // The LZMA length counts the five properties and the stream.
    EXPECT_EQ(lzma[4], lzma.size() - 9);
    EXPECT_EQ(ContainerHeader(7, 0x01020304, 0x05060708), (Bytes{7, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ContentWriters, XteaMatchesPublishedVectorsAndSkipsTheHeader)
{
    const XteaKey key = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    Bytes block = BytesOf("ABCDEFGH");
    XteaEncipherBlock(block.data(), key);
    EXPECT_EQ(block, (Bytes{0x49, 0x7d, 0xf3, 0xd0, 0x72, 0x61, 0x2c, 0xb5}));
    Bytes zeroKeyBlock = BytesOf("AAAAAAAA");
    XteaEncipherBlock(zeroKeyBlock.data(), XteaKey{});
    EXPECT_EQ(zeroKeyBlock, (Bytes{0xed, 0x23, 0x37, 0x5a, 0x82, 0x1a, 0x8c, 0x2d}));

    // Header (5) + two whole blocks + a 3-byte tail.
    Bytes container(5 + 16 + 3);
    for (size_t i = 0; i < container.size(); ++i) {
        container[i] = uint8_t(i);
    }
    Bytes expected = container;
    XteaEncipherBlock(expected.data() + 5, key);
    XteaEncipherBlock(expected.data() + 13, key);
    XteaEncipherContainer(container, key);
    EXPECT_EQ(container, expected);
}

TEST(ContentWriters, GroupPayloadLayout)
{
    const std::vector<Bytes> files = {BytesOf("aaaa"), BytesOf("bb"), BytesOf("cccccc")};
    // Chunk 0: 1, 2, 3 bytes; chunk 1: 3, 0, 3 bytes.
    const Bytes payload = WriteGroupPayload(files, PieceTable{{1, 2, 3}, {3, 0, 3}});
    Bytes expected = BytesOf("abbcccaaaccc");
    for (const int32_t delta : {1, 1, 1, 3, -3, 3}) {
        AppendBig32(expected, uint32_t(delta));
    }
    expected.push_back(2);
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(EvenPieces(files, 2), (PieceTable{{2, 1, 3}, {2, 1, 3}}));
}

TEST(ContentWriters, IndexPayloadLayout)
{
    IndexDescription index;
    index.protocol = 7;
    index.version = 0x0A0B0C0D;
    index.names = true;
    index.groups = {{3, 0x11223344, 9, NameHash("g"), {{0, NameHash("x")}, {40000, NameHash("y")}}}};
    Bytes expected = {7, 0x0A, 0x0B, 0x0C, 0x0D, 1, 0x00, 0x01, 0x00, 0x03};
    AppendBig32(expected, uint32_t(NameHash("g")));
    AppendBig32(expected, 0x11223344);
    AppendBig32(expected, 9);
    AppendBig16(expected, 2);
    AppendBytes(expected, Bytes{0x00, 0x00, 0x80, 0x00, 0x9C, 0x40});
    AppendBig32(expected, uint32_t(NameHash("x")));
    AppendBig32(expected, uint32_t(NameHash("y")));
    EXPECT_EQ(WriteIndexPayload(index), expected);

    index.protocol = 5;
    index.groups[0].files.pop_back();
    const Bytes protocol5 = WriteIndexPayload(index);
    EXPECT_EQ(Bytes(protocol5.begin(), protocol5.begin() + 6), (Bytes{5, 1, 0, 1, 0, 3}));
}

TEST(ContentWriters, NameHashFoldsCase)
{
    EXPECT_EQ(NameHash("abc"), 96354);
    EXPECT_EQ(NameHash("ABC"), 96354);
    EXPECT_EQ(NameHash(""), 0);
}

TEST(ContentWriters, MasterIndexEntriesAtFivePlusEight)
{
    const Bytes master = WriteMasterIndex({{0x01020304, 5}, {0xA0B0C0D0, -1}});
    EXPECT_EQ(master, (Bytes{0, 0, 0, 0, 16, 1, 2, 3, 4, 0, 0, 0, 5, 0xA0, 0xB0, 0xC0, 0xD0, 0xFF, 0xFF, 0xFF,
                             0xFF}));
}

TEST(ContentWriters, ArchiveBuilderListsCrcOfEachContainer)
{
    ArchiveBuilder archive;
    archive.AddFile(4, 1, BytesOf("one"), "first").AddFile(4, 0, BytesOf("zero"));
    archive.Group(4).key = XteaKey{1, 2, 3, 4};
    archive.Group(4).name = "four";
    const IndexDescription index = archive.Index(6);
    ASSERT_EQ(index.groups.size(), 1u);
    EXPECT_TRUE(index.names);
    EXPECT_EQ(index.groups[0].crc, Crc32Of(archive.GroupContainer(4)));
    EXPECT_EQ(index.groups[0].nameHash, NameHash("four"));
    ASSERT_EQ(index.groups[0].files.size(), 2u);
    EXPECT_EQ(index.groups[0].files[0].id, 0);
    EXPECT_EQ(index.groups[0].files[1].nameHash, NameHash("first"));
}

} // namespace
