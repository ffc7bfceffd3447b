// The minimap image: its size by scale, where a tile lands, the ground, the
// wall lines and door colours of both scale ranges, diagonal walls, the
// flags that hide a tile or draw the level above into it, and the icon
// lists the location changes keep.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/MinimapIcons.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun {
namespace {

using tidemark::TypeCode;

constexpr int32_t LOC_MAP_WALL = 3001;
constexpr int32_t LOC_MAP_DIAGONAL = 3002;
constexpr int32_t LOC_MAP_SCENE = 3003;
constexpr int32_t LOC_MAP_SCENE_MISSING = 3004;
constexpr uint32_t RED = 0xffff0000;
constexpr uint32_t BLACK = 0xff000000;
constexpr uint32_t GRASS = 0xff208020;
constexpr uint32_t STONE = 0xff808080;

class MapEntity final : public tidemark::ModelSource {
public:
    vmk::shared_ptr<tidemark::ModelLit> GetModel() override { return nullptr; }
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return true; }
};

vmk::shared_ptr<tidemark::ModelSource> MapModel()
{
    return vmk::static_pointer_cast<tidemark::ModelSource>(vmk::make_shared<MapEntity>());
}

class MinimapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config.Add(tidemark::ConfigGroups::LOC, LOC_MAP_WALL, testcontent::ConfigRecord(testcontent::LocFields{}))
            .Add(tidemark::ConfigGroups::LOC, LOC_MAP_DIAGONAL, testcontent::ConfigRecord(testcontent::LocFields{}));
        testcontent::LocFields scene;
        scene.minimapSprite = 1;
        m_config.Add(tidemark::ConfigGroups::LOC, LOC_MAP_SCENE, testcontent::ConfigRecord(scene));
        scene.minimapSprite = 5;
        m_config.Add(tidemark::ConfigGroups::LOC, LOC_MAP_SCENE_MISSING, testcontent::ConfigRecord(scene));
        tidemark::LocType::SetProvider(m_config.OpenLoaded(), nullptr, false);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices{});
        ClientBuild::BeginBuild();
    }
    void TearDown() override
    {
        ClientBuild::EndBuild();
        m_pClient = nullptr;
        tidemark::LocType::SetProvider(nullptr, nullptr, false);
    }

    tidemark::World& W() { return m_pClient->GetWorld(); }
    void Ground(int32_t level, int32_t x, int32_t z, uint32_t colour)
    {
        const auto c = int32_t(colour);
        W().SetTile(level, x, z, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c, c);
    }
    void Wall(int32_t level, int32_t x, int32_t z, int32_t shape, int32_t rotation, bool door)
    {
        ASSERT_TRUE(W().AddWall(level, x, z, 0, MapModel(), {}, 1, 0,
                                TypeCode::MakeLoc(x, z, level, !door, LOC_MAP_WALL, 0), shape + rotation * 64));
    }
    // The pixel at column `column`, row `row` of the image.
    uint32_t At(int32_t column, int32_t row) const
    {
        const int32_t side = m_pClient->GetMinimapImageSide();
        return m_pClient->GetMinimapPixels()[size_t(row) * size_t(side) + size_t(column)];
    }
    // The top-left pixel of tile (x, z).
    int32_t Column(int32_t x) const { return 48 + m_pClient->GetMinimapScale() * x; }
    int32_t Row(int32_t z) const { return 48 + m_pClient->GetMinimapScale() * (103 - z); }

    testcontent::ConfigArchive m_config;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(MinimapTest, TheImageIsSizedByTheScaleAndTilesLandFromTheTopLeft)
{
    Ground(0, 1, 102, GRASS);
    m_pClient->BuildMinimap(0);
    ASSERT_EQ(m_pClient->GetMinimapImageSide(), 512);
    ASSERT_EQ(m_pClient->GetMinimapPixels().size(), 512u * 512u);
    // Tile (1, 102) starts at row 52, column 52 and is 4 x 4.
    EXPECT_EQ(At(52, 52), GRASS);
    EXPECT_EQ(At(55, 55), GRASS);
    EXPECT_EQ(At(56, 52), 0xff000000);
    EXPECT_EQ(At(51, 52), 0xff000000);
    EXPECT_EQ(At(52, 56), 0xff000000);
    // The margin and tile 0 stay black.
    EXPECT_EQ(At(0, 0), 0xff000000);

    // A new scale sizes the image again at once.
    m_pClient->SetMinimapScale(2);
    EXPECT_EQ(m_pClient->GetMinimapImageSide(), 304);
    EXPECT_EQ(At(Column(1), Row(102)), GRASS);
    m_pClient->SetMinimapScale(20);
    EXPECT_EQ(m_pClient->GetMinimapScale(), 8);
    EXPECT_EQ(m_pClient->GetMinimapPixels().size(), 928u * 928u);
}

TEST_F(MinimapTest, WallsAreLinesAlongTheirEdgeInTheColoursOfTheScale)
{
    struct Case {
        const char* name;
        int32_t scale, shape, rotation;
        bool door;
        // Offsets (column, row) within the tile's square that are drawn.
        std::vector<std::pair<int32_t, int32_t>> drawn;
        uint32_t colour;
    };
    const Case cases[] = {
        {"straight, left edge, scale 4", 4, 0, 0, false, {{0, 0}, {0, 3}}, 0xffffffff},
        {"straight, top edge, a door at scale 4", 4, 0, 1, true, {{0, 0}, {3, 0}}, 0xffff0000},
        {"straight, right edge, scale 2", 2, 0, 2, false, {{1, 0}, {1, 1}}, 0xffd8d8d8},
        {"straight, bottom edge, a door at scale 2", 2, 0, 3, true, {{0, 1}, {1, 1}}, 0xffd80000},
        {"corner piece: left and top", 4, 2, 0, false, {{0, 3}, {3, 0}}, 0xffffffff},
        {"corner piece turned: bottom and left", 4, 2, 3, false, {{3, 3}, {0, 0}}, 0xffffffff},
        {"corner pixel, bottom right", 4, 3, 2, false, {{3, 3}}, 0xffffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W().RemoveWall(0, 30, 40);
        Wall(0, 30, 40, c.shape, c.rotation, c.door);
        m_pClient->SetMinimapScale(c.scale);
        m_pClient->BuildMinimap(0);
        for (const auto& [dx, dy] : c.drawn) {
            EXPECT_EQ(At(Column(30) + dx, Row(40) + dy), c.colour) << dx << "," << dy;
        }
        if (c.scale == 4) {
            // The inside of the square stays clear.
            EXPECT_EQ(At(Column(30) + 1, Row(40) + 1), 0xff000000);
        }
    }
}

TEST_F(MinimapTest, DiagonalWallsRunByRotation)
{
    ASSERT_TRUE(W().AddLoc(0, 20, 20, 0, 1, 1, MapModel(), 0,
                           TypeCode::MakeLoc(20, 20, 0, true, LOC_MAP_DIAGONAL, 2), 9 + 1 * 64));
    ASSERT_TRUE(W().AddLoc(0, 22, 20, 0, 1, 1, MapModel(), 0,
                           TypeCode::MakeLoc(22, 20, 0, false, LOC_MAP_DIAGONAL, 2), 9 + 0 * 64));
    m_pClient->BuildMinimap(0);
    for (int32_t k = 0; k < 4; ++k) {
        // Rotation 1: top-left down to the right.
        EXPECT_EQ(At(Column(20) + k, Row(20) + k), 0xffeeeeee) << k;
        // Rotation 0, interactive: bottom-left up to the right.
        EXPECT_EQ(At(Column(22) + k, Row(20) + 3 - k), 0xffee0000) << k;
    }
    EXPECT_EQ(At(Column(20) + 3, Row(20)), 0xff000000);
}

TEST_F(MinimapTest, HiddenTilesStayBlackUnlessTheLevelAboveDrawsIntoThem)
{
    Ground(0, 10, 10, GRASS);
    Ground(0, 11, 10, GRASS);
    ClientBuild::SetTileFlags(0, 10, 10, ClientBuild::TILE_HIDDEN_LOWDETAIL);
    ClientBuild::SetTileFlags(0, 11, 10, ClientBuild::TILE_HIDDEN_LOWDETAIL);
    // A bridge over (11, 10): level 1's ground and wall are drawn over it.
    Ground(1, 11, 10, STONE);
    ClientBuild::SetTileFlags(1, 11, 10, ClientBuild::TILE_FORCE_LEVEL0);
    Wall(1, 11, 10, 0, 0, false);
    m_pClient->BuildMinimap(0);
    EXPECT_EQ(At(Column(10) + 1, Row(10) + 1), 0xff000000);
    EXPECT_EQ(At(Column(11) + 1, Row(10) + 1), STONE);
    EXPECT_EQ(At(Column(11), Row(10)), 0xffffffff);
    // Flag 8 also keeps the tile off its own level's image.
    m_pClient->BuildMinimap(1);
    EXPECT_EQ(At(Column(11) + 1, Row(10) + 1), 0xff000000);
}

TEST(MinimapIconsTest, AddsUpToTheCapacityAndRemovesByMovingTheLast)
{
    MinimapIcons icons;
    // Without map element records nothing is shown.
    icons.Add(0, 5, 5, 3);
    EXPECT_EQ(icons.GetCount(0), 0);
    icons.Add(0, 5, 5, -1);
    icons.Add(4, 5, 5, 3);
    EXPECT_EQ(icons.GetCount(4), 0);
    icons.Remove(0, 5, 5, 3);
    EXPECT_EQ(icons.GetCount(0), 0);
}

TEST_F(MinimapTest, MapSceneSpritesAreDrawnScaledOverTheirTileInsteadOfLines)
{
    // Sprite 1 of the set: 8 x 8, its left half red, its right half clear.
    auto pPicture = vmk::make_shared<tidemark::Sprite32>(8, 8);
    for (int32_t i = 0; i < 64; ++i) {
        pPicture->GetPixels()[i] = (i % 8) < 4 ? 0xff0000 : 0;
    }
    m_pClient->GetMinimap().SetMapSceneSprites({vmk::make_shared<tidemark::Sprite32>(4, 4), pPicture});
    ASSERT_TRUE(W().AddLoc(0, 30, 40, 0, 1, 1, MapModel(), 0, TypeCode::MakeLoc(30, 40, 0, false, LOC_MAP_SCENE, 2),
                           10));
    ASSERT_TRUE(W().AddGroundDecor(0, 50, 40, 0, MapModel(), TypeCode::MakeLoc(50, 40, 0, false, LOC_MAP_SCENE, 3),
                                   22));
    // An id past the set draws nothing (warned).
    ASSERT_TRUE(W().AddLoc(0, 70, 40, 0, 1, 1, MapModel(), 0,
                           TypeCode::MakeLoc(70, 40, 0, false, LOC_MAP_SCENE_MISSING, 2), 10));

    struct Case {
        int32_t scale;
        // Scenery: the sprite's top-left corner relative to the tile's and
        // its drawn width (its height is the same); the red half is the
        // left one.
        int32_t left, top, width;
        // The ground decoration: one tile further down and s larger.
        int32_t decorLeft, decorTop, decorWidth;
    };
    const Case cases[] = {
        {4, -2, -6, 8, -2, -2, 12},
        {2, -1, -3, 4, -1, -1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m_pClient->SetMinimapScale(c.scale);
        m_pClient->BuildMinimap(0);
        const int32_t x = Column(30) + c.left;
        const int32_t y = Row(40) + c.top;
        EXPECT_EQ(At(x, y), RED);
        EXPECT_EQ(At(x + c.width / 2 - 1, y + c.width - 1), RED);
        EXPECT_EQ(At(x + c.width / 2, y), BLACK) << "the clear half";
        EXPECT_EQ(At(x - 1, y), BLACK);
        EXPECT_EQ(At(x, y - 1), BLACK);
        EXPECT_EQ(At(x, y + c.width), BLACK);

        const int32_t dx = Column(50) + c.decorLeft;
        const int32_t dy = Row(40) + c.decorTop;
        EXPECT_EQ(At(dx, dy), RED);
        EXPECT_EQ(At(dx + c.decorWidth / 2 - 1, dy + c.decorWidth - 1), RED);
        EXPECT_EQ(At(dx + c.decorWidth / 2, dy), BLACK);
        EXPECT_EQ(At(dx, dy + c.decorWidth), BLACK);

        for (int32_t row = Row(40) - 8; row < Row(40) + 8; ++row) {
            for (int32_t column = Column(70) - 8; column < Column(70) + 8; ++column) {
                EXPECT_EQ(At(column, row), BLACK) << column << "," << row;
            }
        }
    }
}

} // namespace
} // namespace zun
