#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace zun::tidemark;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::FloorOverlayFields;
using zun::testcontent::FloorUnderlayFields;
using zun::testcontent::RecordWriter;
using zun::tidemark::testing_support::ConfigTypeTest;

using FloorTypeTest = ConfigTypeTest;

constexpr int32_t Rgb(int32_t r, int32_t g, int32_t b)
{
    return r << 16 | g << 8 | b;
}

// The components of both floor types, from the colour table the scene and
// the world map were tuned against.
TEST_F(FloorTypeTest, ColoursGiveTheirComponents)
{
    struct Case {
        int32_t colour;
        int32_t overlayHue;
        int32_t weightedHue;
        int32_t hueWeight;
        int32_t saturation;
        int32_t lightness;
    };
    const Case cases[] = {
        {Rgb(0, 0, 0), 0, 0, 1, 0, 0},
        {Rgb(255, 255, 255), 0, 0, 1, 0, 255},
        {Rgb(128, 128, 128), 0, 0, 1, 0, 128},
        {Rgb(255, 0, 0), 0, 0, 255, 255, 127},
        {Rgb(0, 255, 0), 85, 85, 255, 255, 127},
        {Rgb(0, 0, 255), 170, 170, 255, 255, 127},
        {Rgb(255, 0, 255), -42, -42, 255, 255, 127}, // a tie goes to red: the hue is not wrapped
        {Rgb(51, 102, 153), 149, 59, 102, 128, 102},
        {Rgb(127, 127, 128), 170, 0, 1, 1, 127},
    };
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        FloorOverlayFields overlay;
        overlay.colour = uint32_t(cases[id].colour);
        FloorUnderlayFields underlay;
        underlay.colour = uint32_t(cases[id].colour);
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, id, ConfigRecord(overlay));
        m_archive.Add(ConfigGroups::FLOOR_UNDERLAY, id, ConfigRecord(underlay));
    }
    OpenAll();
    ASSERT_EQ(FloorOverlayType::GetCount(), int32_t(std::size(cases)));
    ASSERT_EQ(FloorUnderlayType::GetCount(), int32_t(std::size(cases)));
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        const Case& c = cases[id];
        SCOPED_TRACE(::testing::Message() << std::hex << "colour " << c.colour);
        const FloorOverlayType* pOverlay = FloorOverlayType::Get(id);
        const FloorUnderlayType* pUnderlay = FloorUnderlayType::Get(id);
        ASSERT_NE(pOverlay, nullptr);
        ASSERT_NE(pUnderlay, nullptr);
        EXPECT_EQ(pOverlay->colour, c.colour);
        EXPECT_EQ(pOverlay->hue, c.overlayHue);
        EXPECT_EQ(pOverlay->saturation, c.saturation);
        EXPECT_EQ(pOverlay->lightness, c.lightness);
        EXPECT_EQ(pUnderlay->colour, c.colour);
        EXPECT_EQ(pUnderlay->weightedHue, c.weightedHue);
        EXPECT_EQ(pUnderlay->hueWeight, c.hueWeight);
        EXPECT_EQ(pUnderlay->saturation, c.saturation);
        EXPECT_EQ(pUnderlay->lightness, c.lightness);
    }
}

TEST_F(FloorTypeTest, OverlayFieldsAndTheSecondaryColour)
{
    FloorOverlayFields noOcclude;
    noOcclude.noOcclude = true;
    FloorOverlayFields secondary;
    secondary.colour = uint32_t(Rgb(255, 0, 0));
    secondary.secondaryColour = uint32_t(Rgb(0, 255, 0));
    secondary.texture = 200;
    secondary.opcode8 = true;
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(noOcclude));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(secondary));
    // The bytes as the format gives them: 7 with green, 2 with 200, then 0.
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 2, Bytes{7, 0x00, 0xFF, 0x00, 2, 200, 0});
    OpenAll();

    const FloorOverlayType& only5 = *FloorOverlayType::Get(0);
    EXPECT_EQ(only5.colour, 0);
    EXPECT_EQ(only5.texture, -1);
    EXPECT_FALSE(only5.occlude);
    EXPECT_EQ(only5.secondaryColour, -1);
    EXPECT_EQ(only5.secondaryHue, 0);
    EXPECT_EQ(only5.secondarySaturation, 0);
    EXPECT_EQ(only5.secondaryLightness, 0);

    for (int32_t id : {1, 2}) {
        SCOPED_TRACE(id);
        const FloorOverlayType& second = *FloorOverlayType::Get(id);
        EXPECT_TRUE(second.occlude);
        EXPECT_EQ(second.texture, 200);
        EXPECT_EQ(second.secondaryColour, Rgb(0, 255, 0));
        EXPECT_EQ(second.secondaryHue, 85);
        EXPECT_EQ(second.secondarySaturation, 255);
        EXPECT_EQ(second.secondaryLightness, 127);
    }
    EXPECT_EQ(FloorOverlayType::Get(1)->hue, 0) << "the primary colour's own components";
    EXPECT_EQ(FloorOverlayType::Get(1)->lightness, 127);
}

// Every file slot holds a record, absent ones with the defaults; a file may
// end where an opcode is due; ids outside the list give null.
TEST_F(FloorTypeTest, ListsHoldEveryFileSlot)
{
    m_archive.Add(ConfigGroups::FLOOR_UNDERLAY, 0, Bytes{1, 0x33, 0x66, 0x99});    // no final 0
    m_archive.Add(ConfigGroups::FLOOR_UNDERLAY, 3, Bytes{9, 1, 0x00, 0xFF, 0x00, 0}); // 9 reads nothing
    m_archive.Add(ConfigGroups::FLOOR_UNDERLAY, 4, Bytes{1, 0x12, 0x34});          // cut in the payload
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, Bytes{5});
    OpenAll();

    ASSERT_EQ(FloorUnderlayType::GetCount(), 5);
    EXPECT_EQ(FloorUnderlayType::Get(0)->colour, Rgb(0x33, 0x66, 0x99));
    EXPECT_EQ(FloorUnderlayType::Get(0)->hueWeight, 102);
    EXPECT_EQ(FloorUnderlayType::Get(3)->colour, Rgb(0, 255, 0));
    for (int32_t id : {1, 2, 4}) {
        SCOPED_TRACE(id);
        const FloorUnderlayType* pRecord = FloorUnderlayType::Get(id);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->colour, 0);
        EXPECT_EQ(pRecord->hueWeight, 1) << "the components of colour 0";
        EXPECT_EQ(pRecord->weightedHue, 0);
    }
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("group 1 record 4"), std::string::npos) << Warnings()[0];

    ASSERT_EQ(FloorOverlayType::GetCount(), 2);
    EXPECT_TRUE(FloorOverlayType::Get(0)->occlude);
    EXPECT_FALSE(FloorOverlayType::Get(1)->occlude);
    for (int32_t id : {-1, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(FloorOverlayType::Get(id), nullptr) << id;
    }
    EXPECT_EQ(FloorUnderlayType::Get(5), nullptr);
    EXPECT_EQ(FloorUnderlayType::Get(-1), nullptr);
}

TEST_F(FloorTypeTest, AnAbsentGroupLeavesTheListEmpty)
{
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, Bytes{1, 1, 2, 3, 0});
    OpenAll();
    EXPECT_EQ(FloorOverlayType::GetCount(), 1);
    EXPECT_EQ(FloorUnderlayType::GetCount(), 0);
    EXPECT_EQ(FloorUnderlayType::Get(0), nullptr);
    EXPECT_TRUE(Warnings().empty());

    // Without an archive (the client has let its content go) both are empty.
    SetAllProviders(nullptr);
    EXPECT_EQ(FloorOverlayType::GetCount(), 0);
    EXPECT_EQ(FloorOverlayType::Get(0), nullptr);
}

// No tile names more than 65536 types: a group of more file slots is read
// that far, with a warning, not sized by the index's word.
TEST_F(FloorTypeTest, ListsStopAt65536Slots)
{
    // Files spread over the ids as an index may list them (a table of L
    // files may span about 4L slots).
    for (int32_t id = 0; id <= 70000; id += 4) {
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, id, Bytes{0});
    }
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 65535, Bytes{5, 0});
    OpenAll();
    EXPECT_EQ(FloorOverlayType::GetCount(), 65536);
    EXPECT_FALSE(FloorOverlayType::Get(65535)->occlude);
    EXPECT_TRUE(FloorOverlayType::Get(65534)->occlude);
    EXPECT_EQ(FloorOverlayType::Get(65536), nullptr);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("group 4: 70001 file slots"), std::string::npos) << Warnings()[0];
}

// The list loop keeps the opcodes that ended before the bytes did: a cut at
// an opcode boundary keeps them, a cut inside a payload keeps the defaults.
TEST_F(FloorTypeTest, AFileCutAtAnyByte)
{
    FloorOverlayFields overlay;
    overlay.colour = 0x336699;
    overlay.texture = 7;
    overlay.noOcclude = true;
    overlay.secondaryColour = 0x00FF00;
    overlay.opcode8 = true;
    RecordWriter full;
    zun::testcontent::Append(full, overlay);
    const Bytes whole = full.Finish();
    for (size_t length = 0; length < whole.size(); ++length) {
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, int32_t(length), full.CutAt(length));
    }
    OpenAll();
    size_t cutInside = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const auto& starts = full.OpcodeStarts();
        const bool atBoundary =
            length == full.Body().size() || std::find(starts.begin(), starts.end(), length) != starts.end();
        // What the whole opcodes before the cut decode to, or the defaults.
        const Bytes kept = full.WholeOpcodesBefore(atBoundary ? length : 0);
        FloorOverlayType expected(0);
        zun::CheckedPacket packet(kept.data(), kept.size());
        DecodeConfigRecord(expected, packet);
        expected.PostDecode();
        const FloorOverlayType& got = *FloorOverlayType::Get(int32_t(length));
        EXPECT_EQ(got.colour, expected.colour);
        EXPECT_EQ(got.texture, expected.texture);
        EXPECT_EQ(got.occlude, expected.occlude);
        EXPECT_EQ(got.secondaryColour, expected.secondaryColour);
        EXPECT_EQ(got.secondaryHue, expected.secondaryHue);
        EXPECT_EQ(got.hue, expected.hue);
        cutInside += atBoundary ? 0 : 1;
    }
    EXPECT_GT(cutInside, 0u);
    EXPECT_EQ(Warnings().size(), 1u) << "only the first cut file is reported";
}

} // namespace
