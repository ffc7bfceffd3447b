// A map square built by the terrain worker, its level 0 drawn on the
// headless driver against a reviewed picture: a hill of grass with a rock
// ridge, shaped tiles along the ridge and a pool of water, seen from above.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/tests/TerrainTestSupport.h"
#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatchRenderer.h"
#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace zun;
using namespace zun::graphics;
using game::BuildTerrainWorker;
using game::BuildTerrainWorkerResultData;
using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;
using D = EffectDefine;

class BuildTerrainDrawTest : public effects_testing::EffectsRendererGLTest {
protected:
    // Pictures four times the fixture's size.
    static void SetUpTestSuite() { SetUpRenderers(4.0f); }
};

TEST_F(BuildTerrainDrawTest, BuiltLevelZeroMatchesItsPicture)
{
    // Heights: a hill; overlays only, so that colours do not depend on the
    // lightness table.
    TileLevelDesc level0 = zun::testcontent::UniformTileLevel(0, TileDesc{});
    for (int x = 0; x < 66; ++x) {
        for (int z = 0; z < 66; ++z) {
            const float fx = float(x - 30) / 18.0f;
            const float fz = float(z - 36) / 22.0f;
            const uint8_t height = uint8_t(2 + 60.0f * std::exp(-(fx * fx + fz * fz)));
            TileDesc& tile = level0.At(x, z);
            tile = TileDesc{0x01, height, 0, 0, 0, uint16_t(x + z > 70 ? 2 : 1), 0, 0};
            if (std::abs(x + z - 70) <= 1 && (x % 3) == 0)
                tile.shape = uint8_t(((1 + (x / 3) % 8) << 2) | (z % 4));
            const int dx = x - 14;
            const int dz = z - 14;
            if (dx * dx + dz * dz < 40)
                tile = TileDesc{0x11, 3, 4, 0, 0, 1, 3, 0, 0};
        }
    }
    auto input = game::testing_terrain::Input({level0});
    input->m_overlayTypes = {game::testing_terrain::Overlay(0, 0x60A040FF), game::testing_terrain::Overlay(1, 0xB08858FF),
                             game::testing_terrain::Overlay(2, 0x3060C0FF)};
    auto worker = game::testing_terrain::WorkerFor(input);
    ASSERT_EQ(worker->Run(), DataStatus::READY);
    const BuildTerrainWorkerResultData* result = game::testing_terrain::ResultOf(*worker);
    ASSERT_NE(result->m_levels[0], nullptr);
    ASSERT_NE(result->m_water, nullptr);
    EXPECT_FALSE(result->m_water->m_vertices.empty());

    // The level's grid as the worker built it, cut again by a patch that
    // uploads and draws.
    std::vector<TerrainTileRecord> tiles =
        BuildTerrainWorker::MakePatchTiles(*worker->m_levels[0]->m_gridMap, worker->m_resolution);
    TerrainPatch patch(0, nullptr, tiles, worker->m_resolution, worker->GetTileWidth());
    EXPECT_EQ(patch.GetTriangleCount(), result->m_levels[0]->m_triangleCount);
    TerrainPatchRenderer renderer;
    patch.GetMaterial().SetViewMask(forwardLightingPass);
    patch.SetRenderer(&renderer);
    ASSERT_GT(patch.GetTriangleCount(), 2 * 64 * 64 - 64);
    ASSERT_TRUE(patch.CreateVertexBuffers());

    RendererSet& renderers = *m_renderers;
    SceneEffects effects;
    effects_testing::ViewTransformsEffect transforms;
    effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::VERTEX_COLOUR, D::SUNLIGHT_DIRECT_LIGHTING,
                               D::TEXTURE_ALBEDO_GLOBAL, D::IRRADIANCE_LIGHTING});
    effects.RegisterEffect(D::VIEW_TRANSFORMS, &transforms);
    SceneRenderPass passes[SCENE_RENDER_PASS_NTYPES];
    for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type)
        passes[type].type = type;
    SceneViewData view;
    view.viewKindFlags = forwardLightingPass;
    view.renderPasses.push_back(&passes[RENDER_PASS_MAIN]);

    // Straight down over the square's centre, world z up the picture.
    transforms.LookStraightDown(16384.0f, 16384.0f, 20000.0f, 32768.0f, 16384.0f);
    view.viewMatrix = transforms.m_view;
    view.projectionMatrix = transforms.m_projection;

    SceneRenderQueues queues;
    patch.QueueRenderItems(queues, renderers, view, effects, {});
    const RenderQueue& queue = queues.GetQueue(RENDER_PASS_MAIN, 0);
    ASSERT_EQ(queue.GetSize(), 1u);
    const ShaderSlot& slot = patch.GetMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    ASSERT_NE(slot.GetShader(), nullptr);
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(effects);
    ASSERT_TRUE(slot.GetShader()->IsReady());

    RenderContext& context = s_fixture->Context();
    ASSERT_TRUE(context.BeginFrame());
    const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    context.SetRenderTargets(nullptr);
    context.ClearColour(&black, 1);
    context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
    BlendStateDesc blendDesc;
    blendDesc.m_RenderTargetBlend[0].m_RenderTargetWriteMask = COLOUR_WRITE_RED | COLOUR_WRITE_GREEN | COLOUR_WRITE_BLUE;
    BlendState colourOnly(blendDesc);
    DrawCallState state;
    state.GetRenderPipelineState().m_pBlendState = &colourOnly;
    Viewport viewport;
    viewport.m_Width = s_fixture->m_desc.m_Width;
    viewport.m_Height = s_fixture->m_desc.m_Height;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    auto* pItem = const_cast<RenderItem*>(queue.GetEntries()[0].pItem);
    pItem->Draw(renderers, state, view, RENDER_PASS_MAIN, effects);
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    queues.ClearAll();
    effects.UnregisterEffect(D::VIEW_TRANSFORMS);
    EXPECT_TRUE(golden::MatchesGolden("terrain/built-square-level0", image, 3));
}

} // namespace
