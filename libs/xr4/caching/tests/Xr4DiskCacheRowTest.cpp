#include "libs/xr4/caching/Xr4DiskCacheRow.h"

#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/GroupWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Xr4DiskCacheFormat;
using zun::Xr4DiskCacheRow;
using zun::testcontent::AppendBig32;
using zun::testcontent::AppendBytes;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;
using zun::testcontent::Compression;
using zun::testcontent::Crc32Of;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteContainer;
using DecodeResult = Xr4DiskCacheRow::DecodeResult;

Bytes BytesOfPacket(const CheckedPacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

// The envelope written here from its layout, with zlib's own compress.
Bytes Envelope(const Bytes& plain, uint32_t statedLength)
{
    Bytes row = {0x5A, 0x4C, 0x42, 0x01};
    AppendBig32(row, statedLength);
    uLongf length = compressBound(uLong(plain.size()));
    Bytes stream(length);
    compress(stream.data(), &length, plain.data(), uLong(plain.size()));
    stream.resize(length);
    AppendBytes(row, stream);
    return row;
}

TEST(Xr4DiskCacheRow, EnvelopeIsMagicLengthAndAZlibStream)
{
    const Bytes plain = SampleContent(3000);
    vmk::vector<uint8_t> row;
    Xr4DiskCacheRow::Envelope(plain, row);
    ASSERT_GT(row.size(), 8u);
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 8), (Bytes{0x5A, 0x4C, 0x42, 0x01, 0, 0, 0x0B, 0xB8}));
    Bytes unpacked(plain.size());
    uLongf length = uLongf(unpacked.size());
    ASSERT_EQ(uncompress(unpacked.data(), &length, row.data() + 8, uLong(row.size() - 8)), Z_OK);
    EXPECT_EQ(unpacked, plain);
}

struct DecodeCase {
    const char* name;
    std::function<Bytes()> row;
    Xr4DiskCacheFormat format;
    uint32_t expectedCrc; // for rows without the envelope
    uint32_t fileCount;
    DecodeResult expected;
    std::function<Bytes()> decoded; // when OK
};

const Bytes PLAIN = SampleContent(2000, 5);
const std::vector<Bytes> THREE = {BytesOf("one"), BytesOf("two!"), SampleContent(900)};

Bytes Container(const Bytes& plain)
{
    return WriteContainer(Compression::GZIP, plain);
}

const DecodeCase DECODES[] = {
    {"Enveloped", [] { return Envelope(PLAIN, uint32_t(PLAIN.size())); }, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1,
     DecodeResult::OK, [] { return PLAIN; }},
    // Recognised by the magic alone, whatever the archive's format.
    {"EnvelopedInServerFormat", [] { return Envelope(PLAIN, uint32_t(PLAIN.size())); },
     Xr4DiskCacheFormat::SERVER_COMPRESSED, 0, 1, DecodeResult::OK, [] { return PLAIN; }},
    {"StatedLengthZero", [] { return Envelope(PLAIN, 0); }, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1,
     DecodeResult::OK, [] { return Bytes{}; }},
    {"HeaderOnly", [] { return Bytes{0x5A, 0x4C, 0x42, 0x01, 0, 0, 0, 9}; }, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0,
     1, DecodeResult::OK, [] { return Bytes{}; }},
    {"StatedLengthTooLong", [] { return Envelope(PLAIN, uint32_t(PLAIN.size() + 1)); },
     Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1, DecodeResult::DAMAGED, nullptr},
    {"StatedLengthTooShort", [] { return Envelope(PLAIN, uint32_t(PLAIN.size() - 1)); },
     Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1, DecodeResult::DAMAGED, nullptr},
    // Refused before anything is allocated for it.
    {"StatedLengthHuge", [] { return Envelope(PLAIN, 0xFFFFFFF0); }, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1,
     DecodeResult::DAMAGED, nullptr},
    {"BrokenStream",
     [] {
         Bytes row = Envelope(PLAIN, uint32_t(PLAIN.size()));
         row[row.size() / 2] ^= 0x40;
         return row;
     },
     Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1, DecodeResult::DAMAGED, nullptr},
    {"Empty", [] { return Bytes{}; }, Xr4DiskCacheFormat::SERVER_COMPRESSED, 0, 1, DecodeResult::DAMAGED, nullptr},
    {"BareBytesInEnvelopeFormat", [] { return Container(PLAIN); }, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, 1,
     DecodeResult::DAMAGED, nullptr},
    {"ServerContainerOfOneFile", [] { return Container(PLAIN); }, Xr4DiskCacheFormat::SERVER_COMPRESSED,
     Crc32Of(Container(PLAIN)), 1, DecodeResult::OK, [] { return PLAIN; }},
    {"ServerContainerOfThreeFiles", [] { return Container(zun::testcontent::WriteGroupPayload(THREE, 3)); },
     Xr4DiskCacheFormat::SERVER_COMPRESSED, Crc32Of(Container(zun::testcontent::WriteGroupPayload(THREE, 3))), 3,
     DecodeResult::OK,
     [] {
         const Bytes server = zun::testcontent::WriteGroupPayload(THREE, 3);
         CheckedPacket layout;
         zun::Xr4DiskFileFormat::WriteGroup(layout, CheckedPacket(server.data(), server.size()), 0,
                                            uint32_t(server.size()), 3);
         return BytesOfPacket(layout);
     }},
    // The server's bytes are checked against the index's CRC on every read.
    {"ServerContainerWithAFlippedByte",
     [] {
         Bytes row = Container(PLAIN);
         row[row.size() - 3] ^= 1;
         return row;
     },
     Xr4DiskCacheFormat::SERVER_COMPRESSED, Crc32Of(Container(PLAIN)), 1, DecodeResult::DAMAGED, nullptr},
    {"ServerBytesThatDoNotUnpack", [] { return BytesOf("no container"); }, Xr4DiskCacheFormat::SERVER_COMPRESSED,
     Crc32Of(BytesOf("no container")), 1, DecodeResult::DAMAGED, nullptr},
    {"ServerGroupWhoseTableDoesNotFit", [] { return Container(BytesOf("abc\x7f")); },
     Xr4DiskCacheFormat::SERVER_COMPRESSED, Crc32Of(Container(BytesOf("abc\x7f"))), 3, DecodeResult::DAMAGED,
     nullptr},
};

class Xr4DiskCacheRowDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Xr4DiskCacheRowDecode, GivesTheGroupOrDamaged)
{
    const DecodeCase& param = GetParam();
    const Bytes row = param.row();
    CheckedPacket out(3);
    ASSERT_EQ(Xr4DiskCacheRow::Decode(row, param.format, param.expectedCrc, param.fileCount, out), param.expected);
    if (param.expected == DecodeResult::OK) {
        EXPECT_EQ(out.GetPos(), 0u);
        EXPECT_EQ(BytesOfPacket(out), param.decoded());
    } else {
        EXPECT_EQ(out.GetSize(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Xr4DiskCacheRowDecode, ::testing::ValuesIn(DECODES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Xr4DiskCacheRow, CrcColumnWrapsIn32Bits)
{
    EXPECT_EQ(Xr4DiskCacheRow::IndexCrcColumn(-1), 0);
    EXPECT_EQ(Xr4DiskCacheRow::CrcColumn(-1, Xr4DiskCacheFormat::ZLIB_COMPRESSED), 0);
    EXPECT_EQ(Xr4DiskCacheRow::CrcColumn(-1, Xr4DiskCacheFormat::SERVER_COMPRESSED), 1);
    EXPECT_EQ(Xr4DiskCacheRow::CrcColumn(0x7FFFFFFF, Xr4DiskCacheFormat::ZLIB_COMPRESSED), INT32_MIN);
    EXPECT_EQ(Xr4DiskCacheRow::CrcColumn(100, Xr4DiskCacheFormat::SERVER_COMPRESSED), 102);
}

} // namespace
