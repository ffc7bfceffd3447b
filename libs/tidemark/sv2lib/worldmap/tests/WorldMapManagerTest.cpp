#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapHost.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;
using zun::game::Coord;

constexpr int32_t GROUP_DETAILS = 0;
constexpr int32_t GROUP_COMPOSITE_MAP = 1;
constexpr int32_t GROUP_COMPOSITE_TEXTURE = 2;

class RecordingHost final : public WorldMapHost {
public:
    int64_t GetCurrentTimeMs() override { return m_now; }
    int32_t GetPrivilegeLevel() const override { return m_privilege; }
    bool IsKeyHeld(int32_t key) const override { return m_keysHeld && (key == 81 || key == 82); }
    bool IsMembersWorld() const override { return true; }
    void GetPressOrigin(int32_t& x, int32_t& y) const override
    {
        x = m_originX;
        y = m_originY;
    }
    void RunElementHook(int32_t event, int32_t elementId, const Coord&, const Coord&, std::span<const int32_t>) override
    {
        m_hooks.emplace_back(event, elementId);
    }
    bool AddMinimenuEntry(std::string_view, std::string_view, int32_t, int32_t, int32_t action, int32_t) override
    {
        m_actions.push_back(action);
        return true;
    }
    void SendMapTap(int32_t packed) override { m_taps.push_back(packed); }
    void SendFocusPosition(int32_t x, int32_t z, int32_t level) override { m_focus.push_back(Coord{level, x, z}); }

    int64_t m_now = 10000;
    int32_t m_privilege = 0;
    bool m_keysHeld = false;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    std::vector<std::pair<int32_t, int32_t>> m_hooks;
    std::vector<int32_t> m_actions;
    std::vector<int32_t> m_taps;
    std::vector<Coord> m_focus;
};

// Area "surface" (id 5, the default, zoom 25%) shows world squares 50..55 x
// 50..51 as map squares 30..35 x 40..41; area "dungeon" (id 6) shows world
// squares 60..61 x 60 as map squares 10..11 x 10.
class WorldMapManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetWorldMapLogSink([](const char*) {});
        m_worldMap.Group(GROUP_DETAILS).name = "details";
        m_worldMap.Group(GROUP_COMPOSITE_MAP).name = "compositemap";
        m_worldMap.Group(GROUP_COMPOSITE_TEXTURE).name = "compositetexture";
        AddArea(5, "surface", 1, 25, SquareRangeSubareaRecord(0, 1, 50, 50, 55, 51, 30, 40, 35, 41));
        AddArea(6, "dungeon", 0, 100, SquareRangeSubareaRecord(0, 1, 60, 60, 61, 60, 10, 10, 11, 10));
    }
    void TearDown() override { SetWorldMapLogSink(m_previous); }

    void AddArea(int32_t id, const std::string& name, uint8_t isDefault, uint8_t zoom, const Bytes& subarea)
    {
        AreaRecordFields fields;
        fields.name = name;
        fields.isDefault = isDefault;
        fields.zoom = zoom;
        fields.origin = Coord{0, 0, 0}.ToPacked();
        fields.subareas = {subarea};
        m_worldMap.AddFile(GROUP_DETAILS, id, AreaRecord(fields), name);
        m_worldMap.AddFile(GROUP_COMPOSITE_MAP, id, CompositeMap({}, {}, {}), name);
        m_worldMap.AddFile(GROUP_COMPOSITE_TEXTURE, id, WriteRgbaPng(1, 1, Bytes{1, 2, 3, 255}), name);
        m_worldMap.Group(10 + id).name = name;
        m_worldMap.AddFile(10 + id, 0, Bytes{1}, "labels");
    }

    WorldMapManager& Make()
    {
        m_pLoader = std::make_unique<MemoryLoader>();
        m_pLoader->AddArchive(19, m_worldMap);
        m_pLoader->AddArchive(18, m_empty);
        m_pLoader->AddArchive(20, m_empty);
        m_pLoader->SetMasterIndexFromIndexes();
        Xr4* pWorldMap = m_pLoader->Open(19);
        Xr4* pMapData = m_pLoader->Open(18);
        Xr4* pGround = m_pLoader->Open(20);
        for (int i = 0; i < 3; ++i) {
            m_pLoader->Update();
        }
        m_pManager = std::make_unique<WorldMapManager>(*pWorldMap, *pMapData, *pGround, nullptr,
                                                       vmk::map<int32_t, vmk::shared_ptr<PixFont>>{}, nullptr,
                                                       m_host);
        return *m_pManager;
    }
    // Advances the load of the current area to the end.
    void Load()
    {
        for (int i = 0; i < 6 && !m_pManager->IsLoaded(); ++i) {
            m_pManager->UpdateLoading();
            m_pLoader->Update();
        }
        ASSERT_TRUE(m_pManager->IsLoaded());
    }

    ArchiveBuilder m_worldMap;
    ArchiveBuilder m_empty;
    std::unique_ptr<MemoryLoader> m_pLoader;
    RecordingHost m_host;
    std::unique_ptr<WorldMapManager> m_pManager;
    WorldMapLogSink m_previous = nullptr;
};

TEST(WorldMapZoomTest, PercentsMapToZoomsBothWays)
{
    for (const auto& [percent, zoom, back] : {std::tuple{25, 1.0f, 25}, std::tuple{37, 1.5f, 37},
                                              std::tuple{50, 2.0f, 50}, std::tuple{75, 3.0f, 75},
                                              std::tuple{100, 4.0f, 100}, std::tuple{0, 8.0f, 200},
                                              std::tuple{60, 8.0f, 200}}) {
        EXPECT_EQ(WorldMapManager::ZoomForPercent(percent), zoom) << percent;
        EXPECT_EQ(WorldMapManager::PercentForZoom(zoom), back) << percent;
    }
}

TEST_F(WorldMapManagerTest, TheDefaultAreaIsShownFirstAndLoadsInThreeSteps)
{
    WorldMapManager& manager = Make();
    EXPECT_EQ(manager.GetAreas().size(), 2u);
    EXPECT_EQ(manager.GetCurrentAreaId(), 5);
    EXPECT_EQ(manager.GetZoomPercent(), 25);
    std::vector<int32_t> percents{manager.GetLoadPercent()};
    for (int i = 0; i < 4 && !manager.IsLoaded(); ++i) {
        percents.push_back(manager.UpdateLoading());
        m_pLoader->Update();
    }
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_EQ(percents.back(), 100);
    for (const int32_t percent : percents) {
        EXPECT_TRUE(percent == 0 || percent == 33 || percent == 66 || percent == 100) << percent;
    }
}

TEST_F(WorldMapManagerTest, TheMapFollowsThePlayerAcrossAreasOnly)
{
    WorldMapManager& manager = Make();
    manager.JumpToPosition(0, 50 * 64 + 10, 50 * 64 + 20, false);
    EXPECT_EQ(manager.GetCurrentAreaId(), 5);
    EXPECT_EQ(manager.GetCentreX(), 10);
    EXPECT_EQ(manager.GetCentreZ(), 20);
    // Walking within the area does not move the map.
    manager.JumpToPosition(0, 50 * 64 + 40, 50 * 64 + 40, false);
    EXPECT_EQ(manager.GetCentreX(), 10);
    // Into the other area: switched and centred on the player.
    manager.JumpToPosition(0, 60 * 64 + 5, 60 * 64 + 6, false);
    EXPECT_EQ(manager.GetCurrentAreaId(), 6);
    EXPECT_EQ(manager.GetCentreX(), 5);
    EXPECT_EQ(manager.GetCentreZ(), 6);
    EXPECT_EQ(manager.GetZoomPercent(), 100);
    // Outside every area: unchanged.
    manager.JumpToPosition(0, 10, 10, false);
    EXPECT_EQ(manager.GetCurrentAreaId(), 6);
    // Forced: the default area, centred on its origin (outside it: the
    // middle of its bounds).
    manager.JumpToPosition(0, 10, 10, true);
    EXPECT_EQ(manager.GetCurrentAreaId(), 5);
    EXPECT_EQ(manager.GetCentreX(), 192);
    EXPECT_EQ(manager.GetCentreZ(), 64);
}

TEST_F(WorldMapManagerTest, PanAndZoomEaseTowardTheirTargets)
{
    WorldMapManager& manager = Make();
    Load();
    manager.SetPosition(30 * 64 + 10, 40 * 64 + 5);
    manager.SetTarget(30 * 64 + 110, 40 * 64 + 5);
    std::vector<int32_t> steps;
    int32_t previous = manager.GetCentreX();
    for (int frame = 0; frame < 100 && manager.GetTargetX() != -1; ++frame) {
        manager.Update(0, 0, false, 0, 0, 100, 100);
        steps.push_back(manager.GetCentreX() - previous);
        previous = manager.GetCentreX();
    }
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], 12);
    EXPECT_EQ(steps[1], 11);
    EXPECT_EQ(steps[2], 9);
    EXPECT_EQ(steps.back(), 1);
    EXPECT_EQ(manager.GetCentreX(), 110);
    EXPECT_EQ(manager.GetTargetX(), -1);

    EXPECT_EQ(manager.GetZoom(), 1.0f);
    manager.SetZoomPercent(100);
    int frames = 0;
    while (manager.GetZoom() < 4.0f && frames < 100) {
        const float before = manager.GetZoom();
        manager.Update(0, 0, false, 0, 0, 100, 100);
        ++frames;
        if (manager.GetZoom() < 4.0f) {
            EXPECT_FLOAT_EQ(manager.GetZoom(), before * 1.0333333f);
        }
    }
    EXPECT_EQ(manager.GetZoom(), 4.0f);
    EXPECT_EQ(frames, 43);
}

TEST_F(WorldMapManagerTest, TapsNeedAQuickClosePair)
{
    WorldMapManager& manager = Make();
    // A press without a drag: the touch begins where it is.
    auto press = [&](int32_t x, int32_t y) {
        m_host.m_originX = x;
        m_host.m_originY = y;
        manager.HandleInput(x, y, false, true);
    };
    press(5, 5);
    EXPECT_TRUE(m_host.m_taps.empty());
    m_host.m_now += 400;
    press(20, 25);
    ASSERT_EQ(m_host.m_taps.size(), 1u);
    const Coord tapped = Coord::FromPacked(m_host.m_taps[0]);
    EXPECT_EQ(tapped.level, 0);
    EXPECT_EQ(tapped.x / 64, 53); // the view centre of "surface"
    // A third quick press starts a new pair.
    m_host.m_now += 100;
    press(20, 25);
    EXPECT_EQ(m_host.m_taps.size(), 1u);
    m_host.m_now += 100;
    press(20, 25);
    EXPECT_EQ(m_host.m_taps.size(), 2u);
    // Too far apart, or too late.
    m_host.m_now += 100;
    press(20, 25);
    m_host.m_now += 100;
    press(50, 25);
    m_host.m_now += 600;
    press(50, 25);
    EXPECT_EQ(m_host.m_taps.size(), 2u);
    // A privileged player holding both keys moves there on every press.
    m_host.m_privilege = 2;
    m_host.m_keysHeld = true;
    press(50, 25);
    press(50, 25);
    EXPECT_EQ(m_host.m_focus.size(), 2u);
    EXPECT_EQ(m_host.m_taps.size(), 2u);
}

TEST_F(WorldMapManagerTest, FlashAndHideSettingsKeepTheirRules)
{
    WorldMapManager& manager = Make();
    manager.SetFlashCount(0);
    manager.SetFlashPeriod(-5);
    manager.FlashElement(7);
    EXPECT_EQ(manager.GetFlashSet().size(), 1u);
    manager.SetElementShown(7, false);
    EXPECT_EQ(manager.IsElementShown(7), 0);
    manager.SetElementShown(7, true);
    EXPECT_EQ(manager.IsElementShown(7), 1);
    manager.SetCategoryShown(3, false);
    EXPECT_EQ(manager.IsCategoryShown(3), 0);
    manager.SetElementsShown(false);
    EXPECT_EQ(manager.AreElementsShown(), 0);
    // Script queries before the load answer nothing.
    EXPECT_EQ(manager.FirstElement(), nullptr);
    EXPECT_EQ(manager.FindNearestElement(7, 30 * 64, 40 * 64).level, -1);
    EXPECT_EQ(manager.GetAreaById(99), nullptr);
    EXPECT_EQ(manager.FindAreaContaining(0, 60 * 64, 60 * 64)->m_id, 6);
}

} // namespace
