// The producer's tile colours: which level gives a tile its colour, where
// each tile lands in the area-wide grid, and the colours of written area
// entries as the reader reads them back.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::testcontent::ConfigRecord;
using zun::testcontent::FloorOverlayFields;
using zun::testcontent::FloorUnderlayFields;

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREY = 0xFF808080u;
constexpr uint32_t MAGENTA = 0xFFFF00FFu;
constexpr uint32_t SECONDARY = 0xFF123456u;

// Stored ids (type id + 1) of the types the fixture makes.
constexpr uint8_t UNDERLAY_RED = 1;
constexpr uint8_t UNDERLAY_GREY = 2;
constexpr uint8_t UNDERLAY_MAGENTA = 3;
constexpr uint8_t UNDERLAY_UNKNOWN = 200;
constexpr uint8_t OVERLAY_SECONDARY = 1;
constexpr uint8_t OVERLAY_NO_COLOUR = 2;

class MapTileColoursTest : public testing_support::ConfigTypeTest {
protected:
    void SetUp() override
    {
        ConfigTypeTest::SetUp();
        for (const uint32_t colour : {0xFF0000u, 0x808080u, 0xFF00FFu}) {
            FloorUnderlayFields underlay;
            underlay.colour = colour;
            m_archive.Add(ConfigGroups::FLOOR_UNDERLAY, m_underlays++, ConfigRecord(underlay));
        }
        FloorOverlayFields secondary;
        secondary.colour = 0x00FF00;
        secondary.secondaryColour = 0x123456;
        FloorOverlayFields noColour;
        noColour.colour = 0xFF00FF;
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(secondary));
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(noColour));
        OpenAll();
    }

    int32_t m_underlays = 0;
};

struct Layer {
    int32_t level;
    uint8_t underlay = 0;
    uint8_t overlay = 0;
    uint8_t flags = 0;
};

struct TileColourCase {
    const char* name;
    int32_t sourceLevel;
    int32_t maxLevel;
    std::vector<Layer> layers;
    uint32_t colour;
};

TEST_F(MapTileColoursTest, TheFirstSurfaceLevelWithAnOverlayElseAnUnderlayColoursTheTile)
{
    const std::vector<TileColourCase> cases = {
        {"empty", 0, 0, {}, BLACK},
        {"underlay", 0, 0, {{0, UNDERLAY_RED}}, RED},
        {"grey underlay", 0, 0, {{0, UNDERLAY_GREY}}, GREY},
        // A hue between magenta and red wraps instead of clamping to red.
        {"magenta underlay", 0, 0, {{0, UNDERLAY_MAGENTA}}, MAGENTA},
        {"unknown underlay", 0, 0, {{0, UNDERLAY_UNKNOWN}}, BLACK},
        {"overlay over underlay", 0, 0, {{0, UNDERLAY_RED, OVERLAY_SECONDARY}}, SECONDARY},
        {"overlay without colour", 0, 0, {{0, UNDERLAY_RED, OVERLAY_NO_COLOUR}}, 0u},
        // Bit 1 on the level above the source level makes it a surface, and
        // any surface overlay wins over the underlay below it.
        {"bridge overlay", 0, 1, {{0, UNDERLAY_RED}, {1, 0, OVERLAY_SECONDARY, 2}}, SECONDARY},
        {"upper overlay not looked at", 0, 1, {{0, UNDERLAY_RED}, {1, 0, OVERLAY_SECONDARY, 0}}, RED},
        {"upper underlay only after the lower", 0, 1, {{0, UNDERLAY_GREY}, {1, UNDERLAY_RED, 0, 2}}, GREY},
        {"upper underlay when the lower has none", 0, 1, {{1, UNDERLAY_RED, 0, 2}}, RED},
        // Bit 3 selects any level while the source level is 0...
        {"bit 3 from level 0", 0, 2, {{0, UNDERLAY_RED}, {2, 0, OVERLAY_SECONDARY, 8}}, SECONDARY},
        // ...and none above another source level, where bit 1 counts only
        // on the level right above it.
        {"bit 3 from level 1", 1, 2, {{1, UNDERLAY_RED}, {2, 0, OVERLAY_SECONDARY, 8}}, RED},
        {"bit 1 from level 1", 1, 2, {{1, UNDERLAY_RED}, {2, 0, OVERLAY_SECONDARY, 2}}, SECONDARY},
        {"bit 1 two levels up", 0, 2, {{0, UNDERLAY_RED}, {2, 0, OVERLAY_SECONDARY, 2}}, RED},
        {"levels below the source level", 1, 1, {{0, UNDERLAY_GREY, OVERLAY_SECONDARY}}, BLACK},
        {"no levels", 2, 1, {{1, UNDERLAY_RED}}, BLACK},
    };
    constexpr int32_t POS = 5 * 64 + 9;
    for (const TileColourCase& k : cases) {
        SCOPED_TRACE(k.name);
        MapSquareData producer;
        producer.SetPlacement(50, 50, 0, 0, k.sourceLevel, 4);
        producer.SetProducerLevels(k.maxLevel);
        for (const Layer& layer : k.layers) {
            producer.SetUnderlay(layer.level, POS, layer.underlay);
            producer.SetOverlay(layer.level, POS, layer.overlay, 0, 0);
            producer.SetTileFlags(layer.level, POS, layer.flags);
        }
        EXPECT_EQ(producer.GetTileColour(POS), k.colour);
        EXPECT_EQ(producer.GetTileColour(POS + 1), BLACK);
    }
}

// A grid of `width` x `height` pixels, all 1 (no colour writes 1).
std::vector<uint32_t> Pixels(int32_t width, int32_t height)
{
    return std::vector<uint32_t>(size_t(width) * size_t(height), 1u);
}

TEST_F(MapTileColoursTest, TilesLandAtTheirPlaceInTheGridCountedFromTheTop)
{
    MapSquareData square;
    square.SetPlacement(50, 50, 2, 3, 0, 1);
    square.SetProducerLevels(0);
    square.SetUnderlay(0, 0 * 64 + 0, UNDERLAY_RED);
    square.SetUnderlay(0, 5 * 64 + 7, UNDERLAY_GREY);
    square.SetUnderlay(0, 63 * 64 + 63, UNDERLAY_MAGENTA);
    // Two squares wide, one high, from tile (128, 192): square (2, 3) is the
    // left one, its south row at the bottom.
    std::vector<uint32_t> pixels = Pixels(128, 64);
    square.FillTileColours({pixels, 128, 64, 128, 192});
    EXPECT_EQ(pixels[63 * 128 + 0], RED);
    EXPECT_EQ(pixels[(63 - 7) * 128 + 5], GREY);
    EXPECT_EQ(pixels[0 * 128 + 63], MAGENTA);
    EXPECT_EQ(pixels[10 * 128 + 10], BLACK);
    EXPECT_EQ(pixels[10 * 128 + 64], 1u) << "the right square is not this piece's";

    // A grid that holds part of the square takes that part only.
    std::vector<uint32_t> small = Pixels(8, 4);
    square.FillTileColours({small, 8, 4, 128 + 3, 192 + 5});
    EXPECT_EQ(small[1 * 8 + 2], GREY) << "tile (5, 7) at column 2, two rows above the bottom";
    EXPECT_EQ(small[3 * 8 + 0], BLACK);
    // Whole squares off the grid, or fewer pixels than the rows hold: nothing.
    std::vector<uint32_t> away = Pixels(8, 4);
    square.FillTileColours({away, 8, 4, -1000, 5000});
    square.FillTileColours({std::span<uint32_t>(away).first(31), 8, 4, 128, 192});
    EXPECT_EQ(away, Pixels(8, 4));

    // A zone is coloured from its source zone and placed at its map zone.
    MapZoneData zone;
    zone.SetPlacement(50, 50, 2, 3, 0, 1);
    zone.SetZones(2, 3, 6, 1);
    zone.SetProducerLevels(0);
    zone.SetUnderlay(0, (16 + 0) * 64 + 24 + 0, UNDERLAY_RED);
    zone.SetUnderlay(0, (16 + 7) * 64 + 24 + 7, UNDERLAY_GREY);
    zone.SetUnderlay(0, 0, UNDERLAY_MAGENTA); // outside the source zone
    pixels = Pixels(128, 64);
    zone.FillTileColours({pixels, 128, 64, 128, 192});
    EXPECT_EQ(pixels[(63 - 8) * 128 + 48], RED);
    EXPECT_EQ(pixels[(63 - 15) * 128 + 55], GREY);
    EXPECT_EQ(pixels[(63 - 9) * 128 + 49], BLACK);
    int32_t written = 0;
    for (const uint32_t pixel : pixels) {
        written += pixel != 1u ? 1 : 0;
        EXPECT_NE(pixel, MAGENTA);
    }
    EXPECT_EQ(written, 64);
}

// The colour of a read tile, from the reader's layers and the fixture's
// known colours: the overlay of the first level, else the underlay.
uint32_t ReadTileColour(const MapData& reader, int32_t pos)
{
    switch (reader.GetOverlay(0, pos)) {
    case OVERLAY_SECONDARY: return SECONDARY;
    case OVERLAY_NO_COLOUR: return 0u;
    default: break;
    }
    switch (reader.GetUnderlay(pos)) {
    case UNDERLAY_RED: return RED;
    case UNDERLAY_GREY: return GREY;
    case UNDERLAY_MAGENTA: return MAGENTA;
    default: return BLACK;
    }
}

TEST_F(MapTileColoursTest, WrittenEntriesReadBackToTheSameColours)
{
    std::mt19937 random(17);
    const uint8_t underlays[] = {0, UNDERLAY_RED, UNDERLAY_GREY, UNDERLAY_MAGENTA};
    const uint8_t overlays[] = {0, 0, OVERLAY_SECONDARY, OVERLAY_NO_COLOUR};
    MapSquareData producer;
    producer.SetPlacement(50, 50, 1, 1, 0, 1);
    producer.SetProducerLevels(0);
    for (int32_t pos = 0; pos < MapData::TILE_COUNT; ++pos) {
        producer.SetUnderlay(0, pos, underlays[random() % 4]);
        producer.SetOverlay(0, pos, overlays[random() % 4], uint8_t(random() % 3), uint8_t(random() % 4));
    }
    zun::Packet written;
    ASSERT_TRUE(producer.PackAreaEntry(written));
    MapSquareData reader;
    reader.SetPlacement(50, 50, 1, 1, 0, 1);
    zun::ErrorInfo error(true);
    zun::CheckedPacket packet(written.GetData(), written.GetPos());
    reader.UnpackAreaEntry(packet, error);
    ASSERT_FALSE(error.HasError());

    std::vector<uint32_t> pixels = Pixels(64, 64);
    producer.FillTileColours({pixels, 64, 64, 64, 64});
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t z = 0; z < 64; ++z) {
            ASSERT_EQ(pixels[size_t(63 - z) * 64 + size_t(x)], ReadTileColour(reader, x * 64 + z))
                << "tile " << x << ", " << z;
        }
    }
}

} // namespace
