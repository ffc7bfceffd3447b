#include "libs/xr4/caching/Xr4DiskFileFormat.h"

#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/GroupWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Xr4DiskFileFormat;
using zun::testcontent::AppendBytes;
using zun::testcontent::AppendRawSizeTable;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;
using zun::testcontent::PieceTable;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteGroupPayload;

Bytes FilePacketBytes(const CheckedPacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

CheckedPacket CheckedPacketOf(const Bytes& bytes)
{
    return CheckedPacket(bytes.data(), bytes.size());
}

// Converts the server layout and cuts every file out again.
std::vector<Bytes> RoundTrip(const Bytes& serverLayout, uint32_t fileCount)
{
    CheckedPacket layout;
    const CheckedPacket in = CheckedPacketOf(serverLayout);
    EXPECT_TRUE(Xr4DiskFileFormat::WriteGroup(layout, in, 0, uint32_t(serverLayout.size()), fileCount));
    std::vector<Bytes> files;
    for (uint32_t i = 0; i < fileCount; ++i) {
        layout.SetPos(0);
        vmk::shared_ptr<CheckedPacket> file;
        EXPECT_TRUE(Xr4DiskFileFormat::GetFile(layout, i, file)) << i;
        if (!file) {
            files.emplace_back();
            continue;
        }
        EXPECT_EQ(file->GetPos(), 0u);
        files.push_back(FilePacketBytes(*file));
    }
    return files;
}

TEST(Xr4DiskFileFormat, OneChunkOfTwoFilesGivesTheHeaderOfItsLayout)
{
    // Deltas [3, 2]: the running sum makes files of 3 and 5 bytes.
    Bytes server = BytesOf("abcdefgh");
    AppendRawSizeTable(server, {{3, 2}});
    CheckedPacket layout;
    ASSERT_TRUE(Xr4DiskFileFormat::WriteGroup(layout, CheckedPacketOf(server), 0, uint32_t(server.size()), 2));
    const Bytes expected = {0x01, 0, 0, 0, 0x0D, 0, 0, 0, 0x10, 0, 0, 0, 0x15, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(FilePacketBytes(layout), expected);
}

TEST(Xr4DiskFileFormat, PiecesOfAFileAreJoinedAcrossChunks)
{
    // Chunk 0: file 0 "AB", file 1 "cd"; chunk 1: file 0 "E", file 1 "fg"
    // (deltas [2, 0] and [1, 1]).
    Bytes server = BytesOf("ABcdEfg");
    AppendRawSizeTable(server, {{2, 0}, {1, 1}});
    EXPECT_EQ(RoundTrip(server, 2), (std::vector<Bytes>{BytesOf("ABE"), BytesOf("cdfg")}));
}

struct RoundTripCase {
    const char* name;
    std::vector<Bytes> files;
    PieceTable pieces; // empty: even pieces over `chunks`
    uint32_t chunks;
};

class Xr4DiskFileFormatRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Xr4DiskFileFormatRoundTrip, EveryFileComesBackWhole)
{
    const RoundTripCase& param = GetParam();
    const Bytes server = param.pieces.empty() ? WriteGroupPayload(param.files, param.chunks)
                                              : WriteGroupPayload(param.files, param.pieces);
    EXPECT_EQ(RoundTrip(server, uint32_t(param.files.size())), param.files);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Xr4DiskFileFormatRoundTrip,
    ::testing::Values(
        RoundTripCase{"ThreeFilesOneChunk", {BytesOf("one"), BytesOf("second"), BytesOf("3")}, {}, 1},
        RoundTripCase{"ManyChunks", {SampleContent(5000, 1), SampleContent(777, 2), SampleContent(3000, 3)}, {}, 9},
        // Zero-length pieces copy nothing and leave the source where it is.
        RoundTripCase{"EmptyPieces", {BytesOf("xyz"), Bytes{}, BytesOf("q")}, {{0, 0, 1}, {3, 0, 0}}, 0},
        RoundTripCase{"AllFilesEmpty", {Bytes{}, Bytes{}}, {}, 0},
        RoundTripCase{"ManyFiles", std::vector<Bytes>(300, BytesOf("file")), {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Xr4DiskFileFormat, GroupInsideALargerPacketIsReadFromItsRange)
{
    const Bytes group = WriteGroupPayload({BytesOf("left"), BytesOf("right")}, 2);
    Bytes around = BytesOf("prefix");
    AppendBytes(around, group);
    AppendBytes(around, BytesOf("suffix"));
    CheckedPacket layout;
    const uint32_t start = 6;
    ASSERT_TRUE(Xr4DiskFileFormat::WriteGroup(layout, CheckedPacketOf(around), start, uint32_t(start + group.size()), 2));
    CheckedPacket direct;
    ASSERT_TRUE(Xr4DiskFileFormat::WriteGroup(direct, CheckedPacketOf(group), 0, uint32_t(group.size()), 2));
    EXPECT_EQ(FilePacketBytes(layout), FilePacketBytes(direct));
}

TEST(Xr4DiskFileFormat, NoFilesGiveTheBareHeader)
{
    const Bytes server = {0};
    CheckedPacket layout;
    ASSERT_TRUE(Xr4DiskFileFormat::WriteGroup(layout, CheckedPacketOf(server), 0, 1, 0));
    EXPECT_EQ(FilePacketBytes(layout), (Bytes{1, 0, 0, 0, 5}));
}

// Server bytes that do not add up are refused, and the output is empty.
struct BadGroupCase {
    const char* name;
    Bytes server;
    uint32_t fileCount;
    int64_t start; // -1: 0
    int64_t end;   // -1: the bytes' length
};

Bytes WithTable(std::string_view data, const std::vector<std::vector<int32_t>>& rows, int chunkCount = -1)
{
    Bytes bytes = BytesOf(data);
    AppendRawSizeTable(bytes, rows, chunkCount);
    return bytes;
}

class Xr4DiskFileFormatRefuses : public ::testing::TestWithParam<BadGroupCase> {};

TEST_P(Xr4DiskFileFormatRefuses, ServerBytesThatDoNotFit)
{
    const BadGroupCase& param = GetParam();
    CheckedPacket layout(7);
    const uint32_t start = param.start < 0 ? 0 : uint32_t(param.start);
    const uint32_t end = param.end < 0 ? uint32_t(param.server.size()) : uint32_t(param.end);
    EXPECT_FALSE(Xr4DiskFileFormat::WriteGroup(layout, CheckedPacketOf(param.server), start, end, param.fileCount));
    EXPECT_EQ(layout.GetSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Xr4DiskFileFormatRefuses,
    ::testing::Values(
        BadGroupCase{"EmptyRange", BytesOf("abc"), 2, 1, 1},
        BadGroupCase{"RangePastTheBytes", WithTable("ab", {{1, 0}}), 2, 0, 100},
        // 255 chunks of 2 files need 2040 bytes of table.
        BadGroupCase{"TableLongerThanTheRange", WithTable("ab", {{1, 0}}, 255), 2, -1, -1},
        BadGroupCase{"PiecesPastTheData", WithTable("ab", {{2, 1}}), 2, -1, -1},
        BadGroupCase{"NegativePiece", WithTable("abcd", {{3, -4}}), 2, -1, -1},
        // Deltas whose 32-bit sum would wrap to a small length.
        BadGroupCase{"HugePieces", WithTable("abcd", {{0x7FFFFFFF, 0x7FFFFFFF}}), 2, -1, -1},
        BadGroupCase{"TooManyFiles", WithTable("", {}, 0), Xr4DiskFileFormat::MAX_FILE_COUNT + 1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A layout written from its description, for GetFile's refusals.
Bytes Layout(uint8_t version, const std::vector<uint32_t>& offsets, std::string_view data)
{
    Bytes bytes = {version};
    for (uint32_t offset : offsets) {
        bytes.push_back(uint8_t(offset >> 24));
        bytes.push_back(uint8_t(offset >> 16));
        bytes.push_back(uint8_t(offset >> 8));
        bytes.push_back(uint8_t(offset));
    }
    AppendBytes(bytes, BytesOf(data));
    return bytes;
}

TEST(Xr4DiskFileFormat, GetFileReadsVersionZeroAndEmptyFiles)
{
    // Files "ab", "" and "c" behind a header of 17 bytes.
    CheckedPacket group = CheckedPacketOf(Layout(0, {17, 19, 19, 20}, "abc"));
    vmk::shared_ptr<CheckedPacket> file;
    ASSERT_TRUE(Xr4DiskFileFormat::GetFile(group, 1, file));
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(group.GetPos(), 19u);
    group.SetPos(0);
    ASSERT_TRUE(Xr4DiskFileFormat::GetFile(group, 2, file));
    EXPECT_EQ(FilePacketBytes(*file), BytesOf("c"));
    EXPECT_EQ(group.GetPos(), 20u);
}

TEST(Xr4DiskFileFormat, GetFileReadsFromThePacketsPosition)
{
    Bytes bytes = BytesOf("xx");
    AppendBytes(bytes, Layout(1, {13, 15, 16}, "abc"));
    CheckedPacket group = CheckedPacketOf(bytes);
    group.SetPos(2);
    vmk::shared_ptr<CheckedPacket> file;
    ASSERT_TRUE(Xr4DiskFileFormat::GetFile(group, 1, file));
    EXPECT_EQ(FilePacketBytes(*file), BytesOf("c"));
    EXPECT_EQ(group.GetPos(), 18u);
}

struct BadLayoutCase {
    const char* name;
    Bytes layout;
    uint32_t position;
};

class Xr4DiskFileFormatGetFileRefuses : public ::testing::TestWithParam<BadLayoutCase> {};

TEST_P(Xr4DiskFileFormatGetFileRefuses, LayoutsThatDoNotFit)
{
    CheckedPacket group = CheckedPacketOf(GetParam().layout);
    vmk::shared_ptr<CheckedPacket> file;
    EXPECT_FALSE(Xr4DiskFileFormat::GetFile(group, GetParam().position, file));
    EXPECT_FALSE(file);
    EXPECT_EQ(group.GetPos(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Xr4DiskFileFormatGetFileRefuses,
    ::testing::Values(BadLayoutCase{"UnknownVersion", Layout(2, {13, 15, 16}, "abc"), 0},
                      BadLayoutCase{"Empty", Bytes{}, 0}, BadLayoutCase{"CutHeader", Bytes{1, 0, 0}, 0},
                      // Position 2 of a two-file group would take data bytes as offsets.
                      BadLayoutCase{"PositionPastTheTable", Layout(1, {13, 15, 16}, "abc"), 2},
                      BadLayoutCase{"HugePosition", Layout(1, {13, 15, 16}, "abc"), 0xFFFFFFFF},
                      BadLayoutCase{"EndPastTheBytes", Layout(1, {13, 15, 99}, "abc"), 1},
                      BadLayoutCase{"ReversedOffsets", Layout(1, {13, 15, 14}, "abc"), 1},
                      BadLayoutCase{"StartInsideTheHeader", Layout(1, {13, 2, 16}, "abc"), 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
