// The world map's functions over overlays and elements from a built
// configuration archive.

#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapKind.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapToolkit.h"
#include "libs/vmk/WarningChannel.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TextureWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zun::tidemark;
using zun::testcontent::ClientMapElementFields;
using zun::testcontent::ConfigRecord;
using zun::testcontent::FloorOverlayFields;
using zun::tidemark::testing_support::ConfigTypeTest;

using WorldMapTest = ConfigTypeTest;

constexpr uint32_t DEFAULT_COLOUR = 0x12345678;

uint32_t PaletteAt(uint32_t index)
{
    return ColourPalette::GetTable()[index] | 0xFF000000u;
}

TEST_F(WorldMapTest, OverlayMapColours)
{
    FloorOverlayFields secondary;
    secondary.colour = 0x00FF00;
    secondary.texture = 3;
    secondary.secondaryColour = 0x123456;
    FloorOverlayFields noColour;
    noColour.colour = 0xFF00FF;
    FloorOverlayFields bright;
    bright.colour = 0xFAFAFF;
    FloorOverlayFields textured;
    textured.colour = 0x00FF00;
    textured.texture = 4;
    FloorOverlayFields red;
    red.colour = 0xFF0000;
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(secondary));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(noColour));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 2, ConfigRecord(bright));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 3, ConfigRecord(textured));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 4, ConfigRecord(red));
    OpenAll();

    EXPECT_EQ(GetOverlayMapColour(0, DEFAULT_COLOUR, nullptr), 0xFF123456u);
    EXPECT_EQ(GetOverlayMapColour(1, DEFAULT_COLOUR, nullptr), DEFAULT_COLOUR);
    EXPECT_EQ(GetOverlayMapColour(99, DEFAULT_COLOUR, nullptr), DEFAULT_COLOUR);
    EXPECT_EQ(GetOverlayMapColour(-1, DEFAULT_COLOUR, nullptr), DEFAULT_COLOUR);
    // A texture without a texture set to average it: no colour.
    EXPECT_EQ(GetOverlayMapColour(3, DEFAULT_COLOUR, nullptr), DEFAULT_COLOUR);
    // Red: hue 0, saturation 255, lightness 127, packed as (0, 7, 63) and
    // lightness scaled by three quarters: 47.
    EXPECT_EQ(GetOverlayMapColour(4, DEFAULT_COLOUR, nullptr), PaletteAt((7 << 7) | 47));
    // Lightness 250 halves the saturation four times before packing.
    const FloorOverlayType* pBright = FloorOverlayType::Get(2);
    ASSERT_NE(pBright, nullptr);
    ASSERT_GT(pBright->lightness, 243);
    ASSERT_GE(pBright->saturation, 32) << "a saturation that the halvings change";
    const int32_t light = pBright->lightness / 2;
    const uint32_t packed = uint32_t(((pBright->hue / 4) << 10) + ((pBright->saturation / 16 / 32) << 7) + light);
    EXPECT_EQ(GetOverlayMapColour(2, DEFAULT_COLOUR, nullptr), PaletteAt((packed & 0xFF80) | uint32_t(light * 3 >> 2)));
}

TEST(WorldMapFunctions, TextureAverageColoursAndTheirMarkers)
{
    // -1 is the dark entry; -2 would map to palette index 12345678: none.
    EXPECT_EQ(TextureAverageMapColour(-1, DEFAULT_COLOUR), PaletteAt(31));
    EXPECT_EQ(TextureAverageMapColour(-2, DEFAULT_COLOUR), DEFAULT_COLOUR);
    // Lightness bits 0..2 scale to under 2 and are raised to 2; 127 to 95.
    EXPECT_EQ(TextureAverageMapColour(0x2C80, DEFAULT_COLOUR), PaletteAt(0x2C82));
    EXPECT_EQ(TextureAverageMapColour(0x2C82, DEFAULT_COLOUR), PaletteAt(0x2C82));
    EXPECT_EQ(TextureAverageMapColour(0x2CFF, DEFAULT_COLOUR), PaletteAt(0x2C80 | 95));
}

TEST_F(WorldMapTest, TexturedOverlaysTakeTheirTexturesAverageColour)
{
    constexpr int32_t TEXTURE_ARCHIVE = 9;
    constexpr int32_t SPRITE_ARCHIVE = 8;
    zun::testcontent::ArchiveBuilder textures;
    zun::testcontent::TextureLayout definition;
    definition.averageColour = 0x4C7F;
    definition.spriteGroup = 10;
    textures.AddFile(0, 0, zun::testcontent::WriteTextureDefinition(definition));
    zun::testcontent::SheetLayout sheet;
    sheet.fullWidth = 1;
    sheet.fullHeight = 1;
    sheet.palette = {0xC00000};
    zun::testcontent::SheetSprite sprite;
    sprite.width = 1;
    sprite.height = 1;
    sprite.indexes = {1};
    sheet.sprites.push_back(sprite);
    zun::testcontent::ArchiveBuilder sprites;
    sprites.AddFile(10, 0, zun::testcontent::WriteSpriteSheet(sheet));
    zun::testcontent::MemoryLoader loader;
    loader.AddArchive(TEXTURE_ARCHIVE, textures);
    loader.AddArchive(SPRITE_ARCHIVE, sprites);
    loader.SetMasterIndexFromIndexes();
    Xr4* pTextureArchive = loader.Open(TEXTURE_ARCHIVE);
    Xr4* pSpriteArchive = loader.Open(SPRITE_ARCHIVE);
    TextureSet set(*pTextureArchive, *pSpriteArchive, 4, 64, 1.0);
    for (int round = 0; round < 10 && set.GetLoadingProgress() < 100; ++round) {
        loader.Update();
    }
    ASSERT_EQ(set.GetLoadingProgress(), 100);
    ASSERT_EQ(set.GetAverageColour(0), 0x4C7F);

    FloorOverlayFields textured;
    textured.colour = 0x00FF00;
    textured.texture = 0;
    FloorOverlayFields unlisted;
    unlisted.colour = 0x00FF00;
    unlisted.texture = 7;
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(textured));
    m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(unlisted));
    OpenAll();
    // Lightness 127 scaled by three quarters: 95.
    EXPECT_EQ(GetOverlayMapColour(0, DEFAULT_COLOUR, &set), PaletteAt(0x4C00 | 95));
    // A texture the set does not hold averages 0: lightness raised to 2.
    EXPECT_EQ(GetOverlayMapColour(1, DEFAULT_COLOUR, &set), PaletteAt(2));
}

TEST(WorldMapFunctions, HslFractionsPackWithCarries)
{
    struct Case {
        double h;
        double s;
        double l;
        int32_t rgb;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& k : {Case{0, 0, 0.5, 8421504}, Case{0, 0, 1.0, 256 * 65536 + 256 * 256 + 256},
                          Case{0, 1, 0.5, 256 * 65536}, Case{1.0 / 3.0, 1, 0.5, 256 * 256},
                          Case{0, 0, 0, 0}, Case{-3, 2, 7, 256 * 65536 + 256 * 256 + 256}, Case{nan, nan, nan, 0},
                          Case{0.5, 0.5, 0.25, (int32_t(0.125 * 256) * 65536) + (int32_t(0.375 * 256) * 256) +
                                                int32_t(0.375 * 256)}}) {
        EXPECT_EQ(HslFractionsToRgb(k.h, k.s, k.l), k.rgb) << k.h << " " << k.s << " " << k.l;
    }
}

TEST(WorldMapFunctions, AnythingButAPngGivesAnEmptyArray)
{
    const SharedPixelArray none = DecodePngPixels(nullptr, 0);
    EXPECT_EQ(none.m_count, 0u);
    EXPECT_EQ(none.m_pixels, nullptr);
    const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const SharedPixelArray bad = DecodePngPixels(garbage, sizeof(garbage));
    EXPECT_EQ(bad.m_count, 0u);
    EXPECT_EQ(bad.m_pixels, nullptr);
}

TEST(WorldMapFunctions, KindsOfTypeNumbers)
{
    struct Case {
        int32_t type;
        int32_t id;
        int32_t value;
    };
    for (const Case& k : {Case{0, 0, 4}, Case{1, 1, 2}, Case{2, 2, 0}, Case{7, -1, -1}, Case{-3, -1, -1}}) {
        const WorldMapKind& kind = WorldMapKind::FromType(k.type);
        EXPECT_EQ(kind.m_id, k.id) << k.type;
        EXPECT_EQ(kind.m_value, k.value) << k.type;
    }
    EXPECT_EQ(&WorldMapKind::FromType(9), &WorldMapKind::INVALID);
}

TEST(WorldMapFunctions, TheDrawingToolkitIsOneOffscreenToolkitAndItsSurface)
{
    WorldMapToolkit& toolkit = WorldMapToolkit::Instance();
    EXPECT_EQ(&WorldMapToolkit::Instance(), &toolkit);
    EXPECT_EQ(&toolkit.m_pix, &toolkit.m_toolkit.GetPix2D());
    EXPECT_EQ(&toolkit.m_rasteriser, &toolkit.m_toolkit.GetSoftwareRasteriser3D());
    // Unbound between paintings; sizing binds a zeroed array to both.
    EXPECT_EQ(toolkit.m_pix.GetPixels(), nullptr);
    toolkit.m_toolkit.SetCanvasSize(4, 3);
    ASSERT_NE(toolkit.m_pix.GetPixels(), nullptr);
    EXPECT_EQ(toolkit.m_pix.GetWidth(), 4);
    EXPECT_EQ(toolkit.m_pix.GetPixels()[11], 0u);
    toolkit.m_toolkit.SetCanvasSize(0, 3);
    EXPECT_EQ(toolkit.m_pix.GetPixels(), nullptr);
}

class Element final : public PlacedMapElement {
public:
    Element(int32_t typeId, int32_t width, int32_t height) : m_typeId(typeId), m_width(width), m_height(height)
    {
        m_x = 100;
        m_y = 50;
    }
    int32_t GetElementTypeId() const override { return m_typeId; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }

private:
    int32_t m_typeId;
    int32_t m_width;
    int32_t m_height;
};

TEST_F(WorldMapTest, ElementsAreHitByTheirAlignment)
{
    // Types 0-2: horizontal alignment 0, 1, 2 with no vertical test (code
    // 3); type 3: centred across, reaching down.
    for (int32_t id = 0; id < 3; ++id) {
        ClientMapElementFields fields;
        fields.alignX = uint8_t(id);
        fields.alignY = 3;
        m_archive.Add(ConfigGroups::MAP_ELEMENT, id, ConfigRecord(fields));
    }
    ClientMapElementFields down;
    down.alignX = 1;
    down.alignY = 2;
    m_archive.Add(ConfigGroups::MAP_ELEMENT, 3, ConfigRecord(down));
    OpenAll();

    struct Case {
        int32_t type;
        int32_t px;
        int32_t py;
        bool hit;
    };
    for (const Case& k : {Case{1, 95, 0, true}, Case{1, 105, 0, true}, Case{1, 94, 0, false}, Case{1, 106, 0, false},
                          // The box lies where the sprite is drawn: right of
                          // (below) the anchor for 0, left of (above) it for 2.
                          Case{0, 100, 0, true}, Case{0, 109, 0, true}, Case{0, 110, 0, false}, Case{0, 99, 0, false},
                          Case{2, 90, 0, true}, Case{2, 99, 0, true}, Case{2, 100, 0, false}, Case{2, 89, 0, false},
                          Case{3, 100, 46, true}, Case{3, 100, 49, true}, Case{3, 100, 50, false},
                          Case{3, 100, 45, false}, Case{-1, 100, 48, false}, Case{77, 100, 48, false}}) {
        EXPECT_EQ(MapElementHitTest(Element(k.type, 10, 4), k.px, k.py), k.hit)
            << "type " << k.type << " at " << k.px << "," << k.py;
    }
}

} // namespace
