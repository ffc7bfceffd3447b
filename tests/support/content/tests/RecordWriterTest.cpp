// The record field encodings against bytes worked out by hand from the
// format, and the record writer's cuts and placement.

#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/RecordFields.h"
#include "tests/support/content/RecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace zun::testcontent;

TEST(RecordFields, EncodingsGiveTheFormatsBytes)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"smart 127", [](Bytes& b) { AppendSmart(b, 127); }, {0x7F}},
        {"smart 128", [](Bytes& b) { AppendSmart(b, 128); }, {0x80, 0x80}},
        {"smart 0", [](Bytes& b) { AppendSmart(b, 0); }, {0x00}},
        {"smart 32767", [](Bytes& b) { AppendSmart(b, 32767); }, {0xFF, 0xFF}},
        {"signed smart -64", [](Bytes& b) { AppendSignedSmart(b, -64); }, {0x00}},
        {"signed smart 63", [](Bytes& b) { AppendSignedSmart(b, 63); }, {0x7F}},
        {"signed smart 64", [](Bytes& b) { AppendSignedSmart(b, 64); }, {0xC0, 0x40}},
        {"signed smart -65", [](Bytes& b) { AppendSignedSmart(b, -65); }, {0xBF, 0xBF}},
        {"big smart -1", [](Bytes& b) { AppendBigSmart(b, -1); }, {0x7F, 0xFF}},
        {"big smart 32766", [](Bytes& b) { AppendBigSmart(b, 32766); }, {0x7F, 0xFE}},
        {"big smart 32767 takes four bytes", [](Bytes& b) { AppendBigSmart(b, 32767); }, {0x80, 0x00, 0x7F, 0xFF}},
        {"big smart 2^31 - 1", [](Bytes& b) { AppendBigSmart(b, 0x7FFFFFFF); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"24-bit", [](Bytes& b) { AppendBig24(b, 0x010203); }, {1, 2, 3}},
        {"id16 -1", [](Bytes& b) { AppendId16(b, -1); }, {0xFF, 0xFF}},
        {"string", [](Bytes& b) { AppendString(b, "ab", false); }, {'a', 'b', 0}},
        {"string with its leading 0", [](Bytes& b) { AppendString(b, "", true); }, {0, 0}},
        {"code page", [](Bytes& b) { AppendString(b, "\xE2\x82\xAC\xC5\xB8\xC3\xBF\xC2\xA0", false); },
         {0x80, 0x9F, 0xFF, 0xA0, 0}},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        c.write(bytes);
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(PackCoord(1, 3200, 3300), 0x13200CE4u);
    EXPECT_EQ(PackCoord(3, 16383, 16383), 0x3FFFFFFFu);
    EXPECT_EQ(PackCoord(-1, 5, 5), 0xFFFFFFFFu);
}

TEST(RecordFields, ValuesAnEncodingCannotCarryAreRefused)
{
    const std::function<void(Bytes&)> writes[] = {
        [](Bytes& b) { AppendSmart(b, 32768); },
        [](Bytes& b) { AppendSignedSmart(b, 16384); },
        [](Bytes& b) { AppendBigSmart(b, -2); },
        [](Bytes& b) { AppendBig24(b, 0x1000000); },
        [](Bytes& b) { AppendId16(b, 0xFFFF); },
        [](Bytes& b) { AppendString(b, "\xE2\x82\xAD", false); }, // U+20AD: no code page byte
        [](Bytes& b) { AppendString(b, std::string_view("a\0b", 3), false); },
        [](Bytes&) { PackCoord(4, 0, 0); },
        [](Bytes&) { PackCoord(0, 16384, 0); },
    };
    for (size_t i = 0; i < std::size(writes); ++i) {
        Bytes bytes;
        EXPECT_THROW(writes[i](bytes), std::out_of_range) << i;
    }
}

TEST(RecordWriter, CutsAndWholeOpcodes)
{
    RecordWriter record;
    record.Op(1).U16(0x1234).Op(200).Op(3).BigSmart(70000);
    const Bytes full = {1, 0x12, 0x34, 200, 3, 0x80, 0x01, 0x11, 0x70, 0};
    EXPECT_EQ(record.Finish(), full);
    EXPECT_EQ(record.OpcodeStarts(), (std::vector<uint64_t>{0, 3, 4}));
    EXPECT_EQ(record.CutAt(2), (Bytes{1, 0x12}));
    EXPECT_EQ(record.CutAt(99), full);
    struct Case {
        uint64_t cut;
        Bytes whole;
    };
    const Case cases[] = {
        {0, {0}},
        {2, {0}},
        {3, {1, 0x12, 0x34, 0}},
        {4, {1, 0x12, 0x34, 200, 0}},
        {8, {1, 0x12, 0x34, 200, 0}},
        {9, full},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record.WholeOpcodesBefore(c.cut), c.whole) << c.cut;
    }
    EXPECT_THROW(record.Op(0), std::out_of_range);
}

TEST(RecordWriter, RecordsLieInTheirTypesGroups)
{
    EXPECT_EQ(PlaceOfRecord(13, 8, 300).group, 1);
    EXPECT_EQ(PlaceOfRecord(13, 8, 300).file, 44);
    EXPECT_EQ(PlaceOfRecord(26, 5, 31).group, 0);
    EXPECT_EQ(PlaceOfRecord(26, 5, 31).file, 31);
    EXPECT_EQ(PlaceOfRecord(32, 0, 300).group, 32);
    EXPECT_EQ(PlaceOfRecord(32, 0, 300).file, 300);
    ArchiveBuilder archive;
    AddRecord(archive, 13, 8, 513, {7, 0});
    ASSERT_EQ(archive.Groups().count(2), 1u);
    ASSERT_EQ(archive.Group(2).files.size(), 1u);
    EXPECT_EQ(archive.Group(2).files[0].id, 1);
    EXPECT_EQ(archive.Group(2).files[0].bytes, (Bytes{7, 0}));
}

// The typed writers put each named field under its opcode.
TEST(EngineRecordWriter, NamedFieldsUnderTheirOpcodes)
{
    HitmarkFields hitmark;
    hitmark.transform = HitmarkTransform{-1, 5, std::nullopt, {10, -1}};
    hitmark.textColour = 0x010203;
    EXPECT_EQ(EngineRecord(hitmark), (Bytes{2, 1, 2, 3, 17, 0xFF, 0xFF, 0, 5, 1, 0, 10, 0xFF, 0xFF, 0}));

    BasFields bas;
    bas.value1b = 2;
    bas.value26a = 3;
    bas.weighted = std::vector<BasWeightedEntry>{{5, 7, {1, 2}}};
    bas.clearFlag53 = true;
    EXPECT_EQ(EngineRecord(bas), (Bytes{1, 0x7F, 0xFF, 0, 2, 26, 3, 0, 52, 1, 0, 5, 7, 2, 1, 2, 53, 0}));

    WorldAreaFields area;
    area.areaValue = 0xABCDEF;
    area.links = {{0xFFFFFFFFu, 1}};
    EXPECT_EQ(EngineRecord(area), (Bytes{2, 0xAB, 0xCD, 0xEF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0}));

    BasFields badSkip;
    badSkip.skippedFixed = {{30, {1}}};
    EXPECT_THROW(EngineRecord(badSkip), std::out_of_range);
}

} // namespace
