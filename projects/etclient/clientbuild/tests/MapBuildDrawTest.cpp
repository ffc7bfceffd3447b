// A build area built by the map build from its files (four map squares of
// terrain on four levels, locs of eight kinds, the environment records) and
// drawn through the World and the bridge's rasteriser by the render device
// on the headless driver, read back and compared with a reviewed picture
// (tests/fixtures/mapbuild/README.md says what it shows).

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/MapRegionWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace zun {
namespace {

using testcontent::MapRegionWriter;
using tidemark::KVRPixToolkit;

// 64 x 32 units at 4 pixels a unit.
constexpr float PIXELS_PER_UNIT = 4.0f;
constexpr int32_t WIDTH = 256;
constexpr int32_t HEIGHT = 128;
constexpr int32_t AREA = 104;
constexpr int32_t WORLD_BASE = 3200;
// Every channel within 3 of the picture, as the bridge's other pictures.
constexpr uint8_t TOLERANCE = 3;

class MapBuildDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        tidemark::Trig::InitTables();
        tidemark::ColourPalette::SetBrightness(0.8);
        m_archives = m_region.Open();
        ASSERT_NE(m_archives.models, nullptr);
        tidemark::LocType::SetProvider(m_archives.config, m_archives.models, false);
        tidemark::FloorUnderlayType::LoadAll(m_archives.config);
        tidemark::FloorOverlayType::LoadAll(m_archives.config);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        m_fixture.Context().Lock();
        m_core.CreateGPUResources();
        ASSERT_NE(m_core.GetCompositor(), nullptr);
        ASSERT_TRUE(m_fixture.Context().BeginFrame());
    }
    void TearDown() override
    {
        if (m_fixture.Context().IsInsideFrame()) {
            m_fixture.Context().EndFrame();
        }
        m_core.ReleaseGPUResources();
        m_fixture.Context().Unlock();
        tidemark::FloorUnderlayType::LoadAll(nullptr);
        tidemark::FloorOverlayType::LoadAll(nullptr);
        tidemark::LocType::SetProvider(nullptr, nullptr, false);
    }

    // The loc models arrive as a client waits for them, then the build runs
    // as the client runs it for a region of map squares.
    void Build(tidemark::World& world)
    {
        bool ready = false;
        for (int32_t attempt = 0; attempt < 8 && !ready; ++attempt) {
            ready = true;
            for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
                const std::vector<uint8_t>& bytes = m_region.Locs(square);
                CheckedPacket locs(bytes.data(), bytes.size());
                ready = ClientBuild::AreLocsReady(locs, MapRegionWriter::OffsetX(square),
                                                  MapRegionWriter::OffsetZ(square), m_host) &&
                        ready;
            }
            m_region.Serve();
        }
        ASSERT_TRUE(ready) << "the loc models did not load";

        std::array<std::unique_ptr<CollisionMap>, 4> maps;
        std::array<CollisionMap*, 4> pointers{};
        for (size_t level = 0; level < maps.size(); ++level) {
            maps[level] = std::make_unique<CollisionMap>(AREA, AREA);
            pointers[level] = maps[level].get();
        }
        const ClientBuild::CollisionMaps collision(pointers);
        ClientBuild::BeginBuild();
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = m_region.Terrain(square);
            CheckedPacket terrain(bytes.data(), bytes.size());
            ClientBuild::LoadTerrainSquare(terrain, MapRegionWriter::OffsetX(square),
                                           MapRegionWriter::OffsetZ(square), WORLD_BASE, WORLD_BASE, collision);
        }
        size_t placed = 0;
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = m_region.Locs(square);
            CheckedPacket locs(bytes.data(), bytes.size());
            placed += ClientBuild::LoadLocs(locs, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square),
                                            world, collision, m_host)
                          .size();
        }
        EXPECT_EQ(placed, size_t(m_region.GetLocCount()));
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = m_region.Environment(square);
            CheckedPacket environment(bytes.data(), bytes.size());
            ClientBuild::LoadEnvironmentSquare(environment, MapRegionWriter::OffsetX(square),
                                               MapRegionWriter::OffsetZ(square));
        }
        ClientBuild::Finish(world, collision, m_host);
        world.SetMinLevel(0);
        m_groundHeight = ClientBuild::GetTileHeight(0, CAMERA_TILE_X, CAMERA_TILE_Z);
        ClientBuild::EndBuild();
    }

    // The toolkit's frame through the render half, read back.
    golden::Image DrawAndCapture(KVRPixToolkit& toolkit)
    {
        tidemark::ETFrameData& frame = m_core.GetRenderFrame();
        tidemark::ETFrameContent& content = m_core.GetRenderContent();
        toolkit.WriteFrame(m_core);
        toolkit.GetKVRRasteriser3D().EndLogicFrame(m_core);
        frame = m_core.GetLogicFrame();
        content = m_core.GetLogicContent();
        m_core.DrawRenderFrame();
        RGBAImage image;
        EXPECT_TRUE(m_core.GetCompositor()->Capture(image));
        golden::Image out;
        out.m_width = image.GetWidth();
        out.m_height = image.GetHeight();
        out.m_rgba.assign(image.GetPixels(), image.GetPixels() + image.GetByteSize());
        return out;
    }

    static constexpr int32_t CAMERA_TILE_X = 52;
    static constexpr int32_t CAMERA_RISE = 2200;
    static constexpr int32_t CAMERA_PITCH = 330;
    static constexpr int32_t CAMERA_TILE_Z = 6;

    render_testing::RenderFixture m_fixture{PIXELS_PER_UNIT};
    std::unique_ptr<RenderStateCaches> m_caches;
    tidemark::ETRenderCore m_core;
    // A smaller area than the benchmark's: the picture needs what the
    // camera sees, not the full count.
    MapRegionWriter m_region{testcontent::MapRegionOptions{3000, 5, true}};
    MapRegionWriter::Archives m_archives;
    ClientBuildHost m_host;
    int32_t m_groundHeight = 0;
};

TEST_F(MapBuildDrawTest, ABuiltAreaDrawsTheGroundItsLocsAndTheUpperFloors)
{
    KVRPixToolkit toolkit(WIDTH, HEIGHT, 0, 0);
    toolkit.SetScreenSize(WIDTH, HEIGHT);
    toolkit.GetRasteriser3D().SetZoom(420);
    tidemark::World world(4, AREA, AREA, 25, tidemark::GetSceneScratch().m_tileHeights.data(),
                          &toolkit.GetRasteriser3D());
    const int32_t baseY[9] = {1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300};
    ASSERT_TRUE(tidemark::World::InitVisibility(baseY, 9, 500, 800, WIDTH, HEIGHT));
    ASSERT_NO_FATAL_FAILURE(Build(world));
    ASSERT_NE(world.GetSquare(0, CAMERA_TILE_X, CAMERA_TILE_Z + 8), nullptr);

    // From high over the area's south edge, looking north and down over the
    // ground towards the upper floors' band.
    toolkit.GetSceneDrawer().BeginFrame(1);
    world.Draw(toolkit.GetSceneDrawer(), CAMERA_TILE_X * 128 + 64, m_groundHeight - CAMERA_RISE,
               CAMERA_TILE_Z * 128 + 64, CAMERA_PITCH, 0, 3);
    world.FlushDeferredHighlights();
    ASSERT_GT(toolkit.GetKVRRasteriser3D().GetTriangles().size(), 500u);
    EXPECT_TRUE(golden::MatchesGolden("mapbuild/built-area", DrawAndCapture(toolkit), TOLERANCE));
}

} // namespace
} // namespace zun
