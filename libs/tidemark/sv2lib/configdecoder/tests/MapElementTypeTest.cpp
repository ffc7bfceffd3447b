#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace zun::tidemark;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::ClientMapElementFields;
using zun::testcontent::ConfigRecord;
using zun::testcontent::RecordWriter;
using zun::tidemark::testing_support::ConfigTypeTest;

using zun::tidemark::testing_support::SPRITE_ARCHIVE;
constexpr int32_t ELEMENTS = ConfigGroups::MAP_ELEMENT;

Bytes Record(std::initializer_list<uint8_t> bytes)
{
    return Bytes(bytes);
}

class MapElementTypeTest : public ConfigTypeTest {
protected:
    // Opens the configuration archive, then archive 8 with a sprite of
    // `width` x 2 in group 7 (and group 9 held back when asked), and loads
    // the elements with both.
    void OpenWithSprites(uint32_t width, bool holdBackGroup9 = false)
    {
        zun::testcontent::SheetLayout layout;
        layout.fullWidth = width;
        layout.fullHeight = 2;
        layout.palette = {0xAA0000};
        zun::testcontent::SheetSprite sprite;
        sprite.width = width;
        sprite.height = 2;
        sprite.indexes.assign(size_t(width) * 2, 1);
        layout.sprites.push_back(sprite);
        m_sprites.AddFile(7, 0, zun::testcontent::WriteSpriteSheet(layout));
        m_sprites.AddFile(9, 0, zun::testcontent::WriteSpriteSheet(layout));
        m_archive.Loader().AddArchive(SPRITE_ARCHIVE, m_sprites);
        if (holdBackGroup9) {
            m_archive.Loader().RemoveContainer(SPRITE_ARCHIVE, 9);
        }
        // Opened before the master index arrives, which the configuration
        // archive's open waits for.
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_archive.Loader().OpenArchive(SPRITE_ARCHIVE, false, false, false, &error);
        ASSERT_TRUE(pSlot != nullptr && *pSlot);
        const vmk::shared_ptr<Xr4> config = OpenAll();
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_archive.Loader().Update();
        }
        ASSERT_TRUE((*pSlot)->HasIndex());
        m_pSprites = *pSlot;
        EXPECT_TRUE(MapElementType::LoadAll(config, m_pSprites));
    }

    void ReleaseGroup9()
    {
        m_archive.Loader().SetContainer(SPRITE_ARCHIVE, 9, m_sprites.GroupContainer(9));
        m_archive.Loader().Update();
    }

    ArchiveBuilder m_sprites;
};

TEST_F(MapElementTypeTest, AnElementWithOnlyItsEndHasTheDefaults)
{
    m_archive.Add(ELEMENTS, 0, Record({0}));
    OpenAll();
    ASSERT_EQ(MapElementType::GetCount(), 1);
    const MapElementType& e = *MapElementType::Get(0);
    EXPECT_EQ(MapElementType::GetId(e), 0);
    EXPECT_EQ(e.sprite, -1);
    EXPECT_EQ(e.altSprite, -1);
    EXPECT_TRUE(e.text.empty());
    EXPECT_EQ(e.textColour, 0) << "fixed for labels drawn without opcode 4";
    EXPECT_EQ(e.secondColour, -1);
    EXPECT_EQ(e.textSize, 0);
    EXPECT_TRUE(e.onWorldMap);
    EXPECT_FALSE(e.onMinimap);
    EXPECT_TRUE(e.opcode8Flag);
    for (const vmk::string& option : e.options) {
        EXPECT_TRUE(option.empty());
    }
    EXPECT_TRUE(e.name.empty());
    EXPECT_EQ(e.alignX, 1);
    EXPECT_EQ(e.alignY, 1);
    EXPECT_EQ(e.category, -1);
    EXPECT_EQ(e.opcode23Bytes, (std::array<int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(e.opcode28Byte, -1);
    EXPECT_TRUE(e.opcode16Flag);
    EXPECT_EQ(e.opcode18Sprite, -1);
    EXPECT_EQ(e.opcode25Sprite, -1);
    EXPECT_TRUE(e.polygonPoints.empty());
}

TEST_F(MapElementTypeTest, EveryFieldDecodesFromItsOpcode)
{
    ClientMapElementFields f;
    f.sprite = 300;
    f.altSprite = 70000;
    f.text = "Caf\xC3\xA9";
    f.textColour = 0xFFEE00;
    f.secondColour = 0x102030;
    f.textSize = 2;
    f.flags = 0x03;
    f.opcode8Byte = 1;
    f.options[0] = "Hidden";
    f.options[4] = "Look";
    f.polygon = ClientMapElementFields::Polygon{{{-5, 6}, {32767, -32768}}, -7, {1, -2, 3}, {9, 250}};
    f.opcode16 = true;
    f.name = "Bank";
    f.opcode18Sprite = 12;
    f.category = 65535;
    f.opcode21Value = -21;
    f.opcode22Value = 22;
    f.opcode23Bytes = std::array<uint8_t, 3>{0, 128, 255};
    f.opcode24Values = std::array<int16_t, 2>{-300, 300};
    f.opcode25Sprite = 25;
    f.opcode28Byte = 28;
    f.alignX = 0;
    f.alignY = 2;
    m_archive.Add(ELEMENTS, 2, ConfigRecord(f));
    OpenAll();

    ASSERT_EQ(MapElementType::GetCount(), 3);
    const MapElementType& e = *MapElementType::Get(2);
    EXPECT_EQ(e.id, 2);
    EXPECT_EQ(e.sprite, 300);
    EXPECT_EQ(e.altSprite, 70000);
    EXPECT_EQ(e.text, "Caf\xC3\xA9");
    EXPECT_EQ(e.textColour, 0xFFEE00);
    EXPECT_EQ(e.secondColour, 0x102030);
    EXPECT_EQ(e.textSize, 2);
    EXPECT_TRUE(e.onWorldMap);
    EXPECT_TRUE(e.onMinimap);
    EXPECT_TRUE(e.opcode8Flag);
    EXPECT_EQ(e.options[0], "Hidden") << "map element options are kept as read";
    EXPECT_EQ(e.options[4], "Look");
    EXPECT_TRUE(e.options[1].empty());
    EXPECT_EQ(e.polygonPoints, (vmk::vector<int32_t>{-5, 6, 32767, -32768}));
    EXPECT_EQ(e.polygonValue, -7);
    EXPECT_EQ(e.polygonInts, (vmk::vector<int32_t>{1, -2, 3}));
    EXPECT_EQ(e.polygonBytes, (vmk::vector<uint8_t>{9, 250}));
    EXPECT_FALSE(e.opcode16Flag);
    EXPECT_EQ(e.name, "Bank");
    EXPECT_EQ(e.opcode18Sprite, 12);
    EXPECT_EQ(e.category, 65535);
    EXPECT_EQ(e.opcode21Value, -21);
    EXPECT_EQ(e.opcode22Value, 22);
    EXPECT_EQ(e.opcode23Bytes, (std::array<int32_t, 3>{0, 128, 255}));
    EXPECT_EQ(e.opcode24Values, (std::array<int32_t, 2>{-300, 300}));
    EXPECT_EQ(e.opcode25Sprite, 25);
    EXPECT_EQ(e.opcode28Byte, 28);
    EXPECT_EQ(e.alignX, 0);
    EXPECT_EQ(e.alignY, 2);
    // Slots 0 and 1 have no file: the defaults.
    EXPECT_EQ(MapElementType::Get(0)->category, -1);
    EXPECT_EQ(MapElementType::Get(1)->id, 1);
}

// The opcodes whose bytes carry a rule of their own, as literal files.
TEST_F(MapElementTypeTest, FlagsBigSmartsAndPolygons)
{
    struct Case {
        const char* name;
        Bytes file;
        bool onWorldMap;
        bool onMinimap;
        bool opcode8Flag;
        int32_t sprite;
        size_t points;
        int32_t polygonValue;
        size_t polygonInts;
    };
    const Case cases[] = {
        {"7 with 0x02: bit 0 clear", {7, 0x02, 0}, false, true, true, -1, 0, 0, 0},
        {"7 with 0x00", {7, 0x00, 0}, false, false, true, -1, 0, 0, 0},
        {"7 with 0x03", {7, 0x03, 0}, true, true, true, -1, 0, 0, 0},
        {"7 with 0xFC: other bits ignored", {7, 0xFC, 0}, false, false, true, -1, 0, 0, 0},
        {"8 with 2", {8, 2, 0}, true, false, false, -1, 0, 0, 0},
        {"8 with 1", {8, 1, 0}, true, false, true, -1, 0, 0, 0},
        {"1 with 7F FF", {1, 0x7F, 0xFF, 0}, true, false, true, -1, 0, 0, 0},
        {"1 with 80 01 00 00", {1, 0x80, 0x01, 0x00, 0x00, 0}, true, false, true, 65536, 0, 0, 0},
        {"1 with 00 05", {1, 0x00, 0x05, 0}, true, false, true, 5, 0, 0, 0},
        {"15 with n = 0 reads the int32 and m", {15, 0, 0, 0, 1, 2, 1, 0, 0, 0, 9, 0}, true, false, true, -1, 0, 258,
         1},
        {"undefined 9, 20, 26, 27 read nothing", {9, 20, 26, 27, 31, 255, 0}, true, false, true, -1, 0, 0, 0},
    };
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        m_archive.Add(ELEMENTS, id, cases[id].file);
    }
    OpenAll();
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        const Case& c = cases[id];
        SCOPED_TRACE(c.name);
        const MapElementType& e = *MapElementType::Get(id);
        EXPECT_EQ(e.onWorldMap, c.onWorldMap);
        EXPECT_EQ(e.onMinimap, c.onMinimap);
        EXPECT_EQ(e.opcode8Flag, c.opcode8Flag);
        EXPECT_EQ(e.sprite, c.sprite);
        EXPECT_EQ(e.polygonPoints.size(), c.points);
        EXPECT_EQ(e.polygonValue, c.polygonValue);
        EXPECT_EQ(e.polygonInts.size(), c.polygonInts);
    }
    EXPECT_TRUE(Warnings().empty());
}

// Ids reach Get from content (a location's element 65535): outside the
// list is null, not a stop.
TEST_F(MapElementTypeTest, IdsOutsideTheListGiveNull)
{
    m_archive.Add(ELEMENTS, 1, Record({6, 1, 0}));
    OpenAll();
    ASSERT_EQ(MapElementType::GetCount(), 2);
    EXPECT_NE(MapElementType::Get(0), nullptr);
    EXPECT_EQ(MapElementType::Get(1)->textSize, 1);
    for (int32_t id : {-1, 2, 65535, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(MapElementType::Get(id), nullptr) << id;
    }
}

TEST_F(MapElementTypeTest, AnAbsentGroupGivesCountMinusOneAndNoElements)
{
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, Record({0}));
    OpenAll();
    EXPECT_EQ(MapElementType::GetCount(), -1);
    EXPECT_EQ(MapElementType::Get(0), nullptr);
    EXPECT_EQ(MapElementType::Get(-1), nullptr);
}

TEST_F(MapElementTypeTest, ListsStopAt65536Slots)
{
    for (int32_t id = 0; id <= 65536; id += 4) {
        m_archive.Add(ELEMENTS, id, Record({6, 1, 0}));
    }
    m_archive.Add(ELEMENTS, 65535, Record({6, 2, 0}));
    OpenAll();
    EXPECT_EQ(MapElementType::GetCount(), 65536);
    EXPECT_EQ(MapElementType::Get(65535)->textSize, 2);
    EXPECT_EQ(MapElementType::Get(65536), nullptr);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("group 35: 65537 file slots"), std::string::npos) << Warnings()[0];
}

// Element files end with their 0: a file cut anywhere, also at an opcode
// boundary, keeps the defaults, and the first one is reported.
TEST_F(MapElementTypeTest, AFileCutAtAnyByteKeepsTheDefaults)
{
    ClientMapElementFields f;
    f.sprite = 70000;
    f.text = "ab";
    f.flags = 0;
    f.options[2] = "x";
    f.polygon = ClientMapElementFields::Polygon{{{1, 2}}, 3, {4}, {5}};
    f.category = 9;
    f.opcode24Values = std::array<int16_t, 2>{-1, 1};
    f.alignY = 0;
    const Bytes whole = ConfigRecord(f);
    for (size_t length = 0; length < whole.size(); ++length) {
        m_archive.Add(ELEMENTS, int32_t(length), Bytes(whole.begin(), whole.begin() + long(length)));
    }
    m_archive.Add(ELEMENTS, int32_t(whole.size()), whole);
    OpenAll();
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const MapElementType& e = *MapElementType::Get(int32_t(length));
        EXPECT_TRUE(e.sprite == -1 && e.text.empty() && e.onWorldMap && e.options[2].empty() &&
                    e.polygonPoints.empty() && e.category == -1 && e.opcode24Values[0] == 0 && e.alignY == 1);
    }
    const MapElementType& full = *MapElementType::Get(int32_t(whole.size()));
    EXPECT_EQ(full.category, 9);
    EXPECT_FALSE(full.onWorldMap);
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(MapElementTypeTest, SpritesAreCachedOnceLoaded)
{
    ClientMapElementFields f;
    f.sprite = 7;
    f.altSprite = 9;
    m_archive.Add(ELEMENTS, 0, ConfigRecord(f));
    ClientMapElementFields none;
    none.sprite = -1;
    m_archive.Add(ELEMENTS, 1, ConfigRecord(none));
    ClientMapElementFields absent;
    absent.sprite = 40;
    m_archive.Add(ELEMENTS, 2, ConfigRecord(absent));
    OpenWithSprites(15, true);

    const MapElementType& e = *MapElementType::Get(0);
    const vmk::shared_ptr<Sprite32> icon = MapElementType::GetSprite(e);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetWidth(), 15);
    EXPECT_EQ(MapElementType::GetSprite(e).get(), icon.get()) << "the second get is the cached sprite";
    EXPECT_FALSE(MapElementType::GetSprite(*MapElementType::Get(1)));
    EXPECT_FALSE(MapElementType::GetSprite(*MapElementType::Get(2))) << "a sprite the archive lacks";

    // The alternative sprite's group is not in yet: nothing is cached, and
    // the next call after it arrives has it.
    EXPECT_FALSE(MapElementType::GetSprite(e, true));
    ReleaseGroup9();
    const vmk::shared_ptr<Sprite32> alternative = MapElementType::GetSprite(e, true);
    ASSERT_TRUE(alternative);
    EXPECT_NE(alternative.get(), icon.get());
    EXPECT_EQ(MapElementType::GetSprite(e, true).get(), alternative.get());
}

TEST_F(MapElementTypeTest, IconsAnchorByAlign)
{
    struct Case {
        int32_t align;
        int32_t offset;
    };
    // A 15-pixel icon: centred starts 7 pixels before the position.
    const Case cases[] = {{0, 0}, {1, -7}, {2, -15}, {3, -15}, {255, -15}};
    for (const Case& c : cases) {
        MapElementType e(0);
        e.alignX = c.align;
        e.alignY = c.align;
        EXPECT_EQ(e.GetIconOffsetX(15), c.offset) << c.align;
        EXPECT_EQ(e.GetIconOffsetY(15), c.offset) << c.align;
    }
}

} // namespace
