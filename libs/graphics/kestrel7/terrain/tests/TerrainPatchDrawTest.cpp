// The GPU side of terrain patches on the headless driver: the upload and
// its declarations, what a patch queues for the passes of a view (the
// flat-terrain rule, fading queues and tags), the chunk ranges and raster
// states of the renderer, and a patch with two materials and shaped tiles
// drawn against a reviewed picture.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/lighting/PointLightIndicesEffect.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatchRenderer.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveStyle.h"
#include "libs/math/primitives/AABB.h"
#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zun::graphics {
namespace {

using D = EffectDefine;

constexpr int32_t kDrawTileSize = 512;

std::vector<std::string>& DrawWarnings()
{
    static std::vector<std::string> s_messages;
    return s_messages;
}

// The tile at grid point (r, c) of an N x N patch's grid.
TerrainTileRecord& DrawTile(std::vector<TerrainTileRecord>& tiles, int32_t n, int32_t r, int32_t c)
{
    return tiles[static_cast<size_t>(r * (n + 2) + c)];
}

TerrainOverlayMaterial DrawMaterial(int32_t id, uint32_t vertexColour)
{
    TerrainOverlayMaterial material;
    material.materialId = id;
    material.colour = 0xFFFFFFFFu;
    material.vertexColour = vertexColour;
    material.blend = 0;
    return material;
}

// N x N flat tiles of one material; `heightOf(r, c)` gives the heights.
template <class HEIGHT>
std::vector<TerrainTileRecord> DrawTiles(int32_t n, HEIGHT heightOf)
{
    std::vector<TerrainTileRecord> tiles(static_cast<size_t>((n + 2) * (n + 2)));
    for (int32_t r = 0; r < n + 2; ++r) {
        for (int32_t c = 0; c < n + 2; ++c) {
            TerrainTileRecord& tile = DrawTile(tiles, n, r, c);
            tile.present = 1;
            tile.shape = TerrainOverlayShape::Get(0);
            tile.baseMaterial = DrawMaterial(1, 0x60A040FFu);
            tile.height = heightOf(r, c);
        }
    }
    return tiles;
}

std::vector<TerrainTileRecord> DrawFlatTiles(int32_t n)
{
    return DrawTiles(n, [](int32_t, int32_t) { return 0; });
}

// The tag byte of a key of the given layout.
uint8_t KeyTag(uint64_t key, int32_t keyType)
{
    return keyType >= SORT_KEY_DEPTH_NEAR_FIRST ? static_cast<uint8_t>(key >> 24) : static_cast<uint8_t>(key >> 56);
}

class TerrainPatchDrawTest : public effects_testing::EffectsRendererGLTest {
protected:
    // Pictures four times the fixture's size.
    static void SetUpTestSuite() { SetUpRenderers(4.0f); }

    void SetUp() override
    {
        EffectsRendererGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        DrawWarnings().clear();
        m_previousSink = g_terrainWarnings.SetSink([](const char* message) { DrawWarnings().emplace_back(message); });
        m_effects.SetEnabledDefines(SceneDefines());
        m_effects.RegisterEffect(D::VIEW_TRANSFORMS, &m_viewTransforms);
        m_view.viewKindFlags = forwardLightingPass;
        for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
            m_passes[type].type = type;
        }
        UsePasses({RENDER_PASS_SHADOW_MAP, RENDER_PASS_REFLECTION, RENDER_PASS_OPAQUE, RENDER_PASS_MAIN,
                   RENDER_PASS_MINIMAP, RENDER_PASS_QUERY_DEPTH});
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_effects.UnregisterEffect(D::VIEW_TRANSFORMS);
        g_terrainWarnings.SetSink(m_previousSink);
    }

    // What every scene here enables: sunlight (which the lit terrain shader
    // needs), vertex colours and the global albedo.
    static EffectDefines SceneDefines()
    {
        return {D::VIEW_TRANSFORMS, D::VERTEX_COLOUR, D::SUNLIGHT_DIRECT_LIGHTING, D::TEXTURE_ALBEDO_GLOBAL};
    }

    void UsePasses(std::initializer_list<uint32_t> types)
    {
        m_view.renderPasses.clear();
        for (uint32_t type : types) {
            m_view.renderPasses.push_back(&m_passes[type]);
        }
    }

    // A built and uploaded patch seen by the test's views.
    std::unique_ptr<TerrainPatch> MakePatch(std::vector<TerrainTileRecord>& tiles, int32_t n, int32_t level = 0)
    {
        auto patch = std::make_unique<TerrainPatch>(level, nullptr, tiles, n, kDrawTileSize);
        patch->GetMaterial().SetViewMask(forwardLightingPass);
        patch->SetRenderer(&m_renderer);
        EXPECT_TRUE(patch->CreateVertexBuffers());
        return patch;
    }

    void Queue(TerrainPatch& patch, std::span<const uint8_t> chunkIds = {})
    {
        patch.QueueRenderItems(m_queues, *m_renderers, m_view, m_effects, chunkIds);
    }

    SceneEffects m_effects;
    effects_testing::ViewTransformsEffect m_viewTransforms;
    TerrainPatchRenderer m_renderer;
    SceneRenderPass m_passes[SCENE_RENDER_PASS_NTYPES];
    SceneViewData m_view;
    SceneRenderQueues m_queues;
    WarningChannel::Sink m_previousSink = nullptr;
};


TEST_F(TerrainPatchDrawTest, DeclarationsFollowTheVertexLayouts)
{
    struct Element {
        const char* name;
        uint32_t offset;
    };
    const Element full[] = {
        {"aVertexPosition", offsetof(TerrainVertex, x)},
        {"aMaterialSettingsSlotXY_MaterialSettingsSlotXY2", offsetof(TerrainVertex, settingsSlots)},
        {"aMaterialSettingsSlotXY3", offsetof(TerrainVertex, settingsSlot3)},
        {"aVertexNormal_FogProportion", offsetof(TerrainVertex, normalFog)},
        {"aTextureScale", offsetof(TerrainVertex, textureScales)},
        {"aVertexColour", offsetof(TerrainVertex, colour)},
        {"aTextureWeight", offsetof(TerrainVertex, weights)},
        {"aMaterialProperties", offsetof(TerrainVertex, properties)},
    };
    const VertexDeclaration& declaration = TerrainPatch::GetFullVertexDeclaration();
    EXPECT_EQ(declaration.GetVertexStride(0), sizeof(TerrainVertex));
    for (const Element& element : full) {
        SCOPED_TRACE(element.name);
        bool found = false;
        for (uint32_t i = 0; i < declaration.GetNumElements(); ++i) {
            if (std::string(declaration.GetElement(i).m_Name) == element.name) {
                found = true;
                EXPECT_EQ(declaration.GetOffset(i), element.offset);
            }
        }
        EXPECT_TRUE(found);
    }
    const VertexDeclaration& position = TerrainPatch::GetPositionVertexDeclaration();
    EXPECT_EQ(position.GetVertexStride(0), sizeof(TerrainPositionVertex));
    EXPECT_EQ(std::string(position.GetElement(0).m_Name), "aVertexPosition");
    EXPECT_EQ(position.GetOffset(0), 0u);
}

TEST_F(TerrainPatchDrawTest, BuffersAreCreatedOnTheMainThreadOnly)
{
    auto tiles = DrawFlatTiles(2);
    TerrainPatch patch(0, nullptr, tiles, 2, kDrawTileSize);
    bool createdOnWorker = true;
    std::thread worker([&] { createdOnWorker = patch.CreateVertexBuffers(); });
    worker.join();
    EXPECT_FALSE(createdOnWorker);
    EXPECT_FALSE(patch.HasVertexBuffers());
    ASSERT_EQ(DrawWarnings().size(), 1u);
    EXPECT_EQ(patch.GetVertices().size(), 24u) << "the arrays wait for the main thread";

    EXPECT_TRUE(patch.CreateVertexBuffers());
    EXPECT_TRUE(patch.HasVertexBuffers());
    EXPECT_TRUE(patch.GetVertices().empty());
    EXPECT_TRUE(patch.GetPositionVertices().empty());
    EXPECT_EQ(patch.GetInputAssemblerState(TerrainPatch::STREAM_FULL).GetVertexDeclaration(),
              &TerrainPatch::GetFullVertexDeclaration());
    EXPECT_EQ(patch.GetInputAssemblerState(TerrainPatch::STREAM_POSITION).GetVertexDeclaration(),
              &TerrainPatch::GetPositionVertexDeclaration());

    patch.ReleaseGPUResources();
    EXPECT_FALSE(patch.HasVertexBuffers());
    EXPECT_EQ(patch.GetInputAssemblerState(TerrainPatch::STREAM_FULL).GetVertexBuffer(0), nullptr);
}

TEST_F(TerrainPatchDrawTest, NothingIsQueuedWithoutBuffersOrOutsideTheViewMask)
{
    auto tiles = DrawFlatTiles(2);
    TerrainPatch unuploaded(0, nullptr, tiles, 2, kDrawTileSize);
    unuploaded.GetMaterial().SetViewMask(forwardLightingPass);
    Queue(unuploaded);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "no vertex buffers";

    auto patch = MakePatch(tiles, 2);
    patch->GetMaterial().SetViewMask(minimapPass);
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "another kind of view";
}

// A level-0 patch with a height range below the threshold casts no shadow
// and loses its shadow flag for good; at the threshold, or above ground, it
// is queued for the shadow pass while its flag is set.
TEST_F(TerrainPatchDrawTest, FlatGroundCastsNoShadow)
{
    struct Case {
        int32_t level;
        int32_t height;
        bool queued;
    };
    const Case cases[] = {{0, 1849, false}, {0, 1850, true}, {2, 1849, true}, {0, 0, false}};
    UsePasses({RENDER_PASS_SHADOW_MAP});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", height " << c.height);
        auto tiles = DrawTiles(2, [&](int32_t r, int32_t) { return r == 3 ? c.height : 0; });
        auto patch = MakePatch(tiles, 2, c.level);
        patch->SetDrawFlags(TerrainPatch::DEFAULT_DRAW_FLAGS | TerrainPatch::DRAW_CASTS_SHADOWS);
        Queue(*patch);
        const RenderQueue& queue = m_queues.GetQueue(RENDER_PASS_SHADOW_MAP, 0);
        ASSERT_EQ(queue.GetSize(), c.queued ? 1u : 0u);
        EXPECT_EQ((patch->GetDrawFlags() & TerrainPatch::DRAW_CASTS_SHADOWS) != 0, c.queued);
        if (c.queued) {
            const auto* pItem = static_cast<const TerrainRenderItem*>(queue.GetEntries()[0].pItem);
            EXPECT_EQ(pItem->GetInputAssemblerState(),
                      &patch->GetInputAssemblerState(TerrainPatch::STREAM_POSITION));
            EXPECT_EQ(KeyTag(queue.GetEntries()[0].key, queue.GetKeyType()), TerrainPatch::TAG_SOLID);
        } else {
            // For good: the rule switched off, the flag stays cleared.
            TerrainPatch::SetFlatTerrainCulling(false);
            Queue(*patch);
            TerrainPatch::SetFlatTerrainCulling(true);
            EXPECT_EQ(queue.GetSize(), 0u);
        }
        m_queues.ClearAll();
    }
    // Without its shadow flag a patch high enough is not queued either.
    auto tiles = DrawTiles(2, [](int32_t r, int32_t) { return r == 3 ? 4000 : 0; });
    auto patch = MakePatch(tiles, 2);
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
}

TEST_F(TerrainPatchDrawTest, FadingPatchesUseTheFadingQueuesAndTags)
{
    struct Case {
        float fade;
        bool transitions;
        uint32_t queue;
        uint8_t litTag;
    };
    const Case cases[] = {{-0.5f, true, 3, 1}, {0.0f, true, 0, 4}, {-0.5f, false, 0, 4}};
    UsePasses({RENDER_PASS_REFLECTION, RENDER_PASS_OPAQUE, RENDER_PASS_MAIN, RENDER_PASS_MINIMAP,
               RENDER_PASS_QUERY_DEPTH});
    auto tiles = DrawFlatTiles(2);
    auto patch = MakePatch(tiles, 2);
    patch->GetMaterial().SetMaterialFlags(TerrainPatchMaterial::MATERIAL_QUERY_DEPTH_PASS);
    float fade = 0.0f;
    patch->SetFade(&fade);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << ", transitions " << c.transitions);
        fade = c.fade;
        EffectDefines scene = SceneDefines();
        if (c.transitions) {
            scene.Set(D::TRANSITIONS);
        }
        m_effects.SetEnabledDefines(scene);
        Queue(*patch);
        struct Expected {
            uint32_t pass;
            uint32_t queue;
            uint8_t tag;
        };
        const Expected expected[] = {{RENDER_PASS_REFLECTION, c.queue, c.litTag},
                                     {RENDER_PASS_OPAQUE, c.queue, 4},
                                     {RENDER_PASS_MAIN, c.queue, c.litTag},
                                     {RENDER_PASS_MINIMAP, 0, 4},
                                     {RENDER_PASS_QUERY_DEPTH, c.queue, 4}};
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.pass);
            const RenderQueue& queue = m_queues.GetQueue(e.pass, e.queue);
            ASSERT_EQ(queue.GetSize(), 1u);
            const RenderQueueEntry& entry = queue.GetEntries()[0];
            EXPECT_EQ(KeyTag(entry.key, queue.GetKeyType()), e.tag);
            EXPECT_EQ(entry.pDrawable, patch.get());
            const auto* pItem = static_cast<const TerrainRenderItem*>(entry.pItem);
            EXPECT_EQ(pItem->GetFade(), c.fade);
            EXPECT_EQ(pItem->GetInputAssemblerState(), &patch->GetInputAssemblerState(TerrainPatch::STREAM_FULL));
            // Positions were stored less the offset, which the matrix adds
            // back; the minimap raises the patch.
            const Matrix4x4& matrix = pItem->GetModelMatrix();
            EXPECT_EQ(matrix.m[3][0], 16383.0f);
            EXPECT_EQ(matrix.m[3][1], e.pass == RENDER_PASS_MINIMAP ? 100.0f : 0.0f);
            EXPECT_EQ(matrix.m[3][2], 16383.0f);
        }
        EXPECT_EQ(m_queues.GetTotalSize(), 5u);
        m_queues.ClearAll();
    }
    EXPECT_EQ(TerrainRenderItem::GetNumPooled(), 0) << "every item went back to its pool";
    // Without the material flag the query depth pass is left out.
    patch->GetMaterial().SetMaterialFlags(0);
    Queue(*patch);
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_QUERY_DEPTH, 0).GetSize(), 0u);
}

TEST_F(TerrainPatchDrawTest, PassesNoPatchTakesPartInAreFatal)
{
    auto tiles = DrawFlatTiles(1);
    auto patch = MakePatch(tiles, 1);
    for (uint32_t type : {1u, 6u, 7u, 8u}) {
        UsePasses({type});
        EXPECT_DEATH(Queue(*patch), "Unsupported render pass");
    }
}

TEST_F(TerrainPatchDrawTest, ChunkListsDrawTheirChunksInListOrder)
{
    constexpr int32_t n = 3;
    auto tiles = DrawFlatTiles(n);
    DrawTile(tiles, n, 1, 1).chunkOverride = 3;
    DrawTile(tiles, n, 1, 2).chunkOverride = 3;
    DrawTile(tiles, n, 2, 2).chunkOverride = 5;
    DrawTile(tiles, n, 2, 2).baseMaterial.colour = 0xFFFFFF00u;  // chunk 5 has no triangles
    auto patch = MakePatch(tiles, n);
    const TerrainChunk& zero = patch->GetChunks().at(0);
    const TerrainChunk& three = patch->GetChunks().at(3);
    ASSERT_EQ(zero.triangleCount, 12);
    ASSERT_EQ(three.triangleCount, 4);
    ASSERT_EQ(patch->GetChunks().at(5).triangleCount, 0);

    struct Case {
        std::vector<uint8_t> ids;
        std::vector<uint32_t> firsts;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {{3, 0}, {uint32_t(three.firstVertex), 0}, {12, 36}},
        {{0, 5, 3}, {0, uint32_t(three.firstVertex)}, {36, 12}},
        {{9, 0}, {0}, {36}},  // a chunk the patch does not have
    };
    for (const Case& c : cases) {
        vmk::small_vector<uint32_t, 256> firsts;
        vmk::small_vector<uint32_t, 256> counts;
        TerrainPatchRenderer::CollectChunkRanges(*patch, c.ids, firsts, counts);
        EXPECT_EQ(std::vector<uint32_t>(firsts.begin(), firsts.end()), c.firsts);
        EXPECT_EQ(std::vector<uint32_t>(counts.begin(), counts.end()), c.counts);
    }

    // The queued item keeps the list.
    UsePasses({RENDER_PASS_MAIN});
    const uint8_t ids[] = {3, 0};
    Queue(*patch, ids);
    const auto* pItem =
        static_cast<const TerrainRenderItem*>(m_queues.GetQueue(RENDER_PASS_MAIN, 0).GetEntries()[0].pItem);
    EXPECT_EQ(std::vector<uint8_t>(pItem->GetChunkIds().begin(), pItem->GetChunkIds().end()),
              std::vector<uint8_t>({3, 0}));

    // Drawn, a list gives one multi-draw of its chunks' triangles; an empty
    // list draws every triangle of the patch.
    const ShaderSlot& slot = patch->GetMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(m_effects);
    ASSERT_TRUE(slot.GetShader()->IsReady());
    const uint8_t zeroOnly[] = {0};
    Queue(*patch, zeroOnly);
    Queue(*patch);
    RenderContext& context = s_fixture->Context();
    ASSERT_TRUE(context.BeginFrame());
    context.SetRenderTargets(nullptr);
    DrawCallState state;
    Viewport viewport;
    viewport.m_Width = s_fixture->m_desc.m_Width;
    viewport.m_Height = s_fixture->m_desc.m_Height;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    ASSERT_EQ(m_queues.GetQueue(RENDER_PASS_MAIN, 0).GetSize(), 3u);
    for (const RenderQueueEntry& entry : m_queues.GetQueue(RENDER_PASS_MAIN, 0).GetEntries()) {
        const auto* pQueued = static_cast<const TerrainRenderItem*>(entry.pItem);
        const uint32_t before = context.GetFrameStatistics().m_Triangles;
        const_cast<RenderItem*>(entry.pItem)->Draw(*m_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
        const uint32_t expected = pQueued->GetChunkIds().size() == 1 ? 12u : 16u;
        EXPECT_EQ(context.GetFrameStatistics().m_Triangles - before, expected) << pQueued->GetChunkIds().size();
    }
    context.EndFrame();
}

TEST_F(TerrainPatchDrawTest, ShadowPassCullsByLevel)
{
    struct Case {
        uint32_t pass;
        int32_t level;
        bool wireframe;
        uint32_t fill;
        uint32_t cull;
    };
    const Case cases[] = {
        {RENDER_PASS_SHADOW_MAP, 0, false, 2, CULL_BACK},  {RENDER_PASS_SHADOW_MAP, 2, false, 2, CULL_FRONT},
        {RENDER_PASS_SHADOW_MAP, 1, false, 2, CULL_FRONT}, {RENDER_PASS_MAIN, 0, true, 1, CULL_FRONT},
        {RENDER_PASS_SHADOW_MAP, 0, true, 1, CULL_FRONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pass " << c.pass << ", level " << c.level);
        const RasterState* pState = m_renderer.SelectRasterState(c.pass, c.level, c.wireframe);
        ASSERT_NE(pState, nullptr);
        EXPECT_EQ(pState->GetDesc().m_FillMode, c.fill);
        EXPECT_EQ(pState->GetDesc().m_CullMode, c.cull);
    }
    EXPECT_EQ(m_renderer.SelectRasterState(RENDER_PASS_MAIN, 0, false), nullptr) << "other passes keep theirs";
}

// The main pass asks for point lighting when the scene has it and a light of
// the patch's square reaches the patch's bounding sphere.
TEST_F(TerrainPatchDrawTest, PointLightingFollowsTheLightsOfTheSquare)
{
    struct Case {
        const char* what;
        bool sceneHasPointLights;
        bool registered;
        PointLightIndicesEffect::Sphere light;
        bool pointLighting;
    };
    const Case cases[] = {
        {"a light over the patch", true, true, {512.0f, 100.0f, 512.0f, 50.0f}, true},
        {"a light far away", true, true, {20000.0f, 100.0f, 20000.0f, 50.0f}, false},
        {"the scene draws no point lights", false, true, {512.0f, 100.0f, 512.0f, 50.0f}, false},
        {"no effect for the square", true, false, {512.0f, 100.0f, 512.0f, 50.0f}, false},
    };
    UsePasses({RENDER_PASS_MAIN});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lights = PointLightIndicesEffect::Create();
        lights->SetLightSpheres({c.light});
        if (c.registered) {
            ASSERT_TRUE(PointLightIndicesEffect::Register(0, 0, lights));
        }
        EffectDefines scene = SceneDefines();
        if (c.sceneHasPointLights) {
            scene.Set(D::POINT_LIGHTING);
        }
        m_effects.SetEnabledDefines(scene);
        auto tiles = DrawFlatTiles(2);
        auto patch = MakePatch(tiles, 2);
        Queue(*patch);
        PointLightIndicesEffect::Remove(0, 0);
        const ShaderSlot& slot = patch->GetMaterial().GetShaderSlot(RENDER_PASS_MAIN);
        EXPECT_EQ(slot.GetEffectiveDefines().Test(D::POINT_LIGHTING), c.pointLighting);
        EXPECT_EQ(patch->GetPointLightEffect() != nullptr, c.sceneHasPointLights && c.registered);
        m_queues.ClearAll();
    }
}

// Keeps the boxes it is given.
class BoxRecorder final : public DebugPrimitiveCollector {
public:
    void AddTriangle(const Vector3*, const DebugPrimitiveStyle&) override {}
    void AddMarker(const Vector3&, float, float, const DebugPrimitiveStyle&) override {}
    void AddLine(const Vector3&, const Vector3&, const DebugPrimitiveStyle&) override {}
    void AddAABB(const AABB& box, const DebugPrimitiveStyle& style) override
    {
        m_boxes.push_back(box);
        m_styles.push_back(style);
    }
    void AddOrientedBox(const OrientedBox&, const DebugPrimitiveStyle&) override {}
    void AddText(const Vector3&, const char*, const DebugPrimitiveStyle&) override {}
    void AddScreenRectangles(const int32_t*, uint32_t, const DebugPrimitiveStyle&) override {}
    void AddScreenCircles(const float*, uint32_t, const DebugPrimitiveStyle&, float) override {}

    std::vector<AABB> m_boxes;
    std::vector<DebugPrimitiveStyle> m_styles;
};

TEST_F(TerrainPatchDrawTest, DebugBoundsInTheMainPassWhileSwitchedOn)
{
    auto tiles = DrawTiles(2, [](int32_t r, int32_t) { return r == 3 ? 700 : 0; });
    auto patch = MakePatch(tiles, 2);
    Matrix4x4 model = Matrix4x4::Identity();
    model.m[3][0] = 32768.0f;
    patch->SetModelMatrix(&model);
    BoxRecorder recorder;
    ASSERT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector("", &recorder));
    patch->DebugDraw(RENDER_PASS_MAIN, m_view);
    EXPECT_TRUE(recorder.m_boxes.empty()) << "the switch is off at start";
    TerrainPatch::SetDebugBounds(true);
    patch->DebugDraw(RENDER_PASS_REFLECTION, m_view);
    EXPECT_TRUE(recorder.m_boxes.empty()) << "main pass only";
    patch->DebugDraw(RENDER_PASS_MAIN, m_view);
    TerrainPatch::SetDebugBounds(false);
    DebugPrimitiveCollectorBasic::UnregisterCollector("");
    ASSERT_EQ(recorder.m_boxes.size(), 1u);
    // Two tiles of 512 per side from 0, the last row raised to 700, moved
    // one square along x.
    EXPECT_EQ(recorder.m_boxes[0].GetMin(), Vector3(32768.0f, 0.0f, 0.0f));
    EXPECT_EQ(recorder.m_boxes[0].GetMax(), Vector3(32768.0f + 1024.0f, 700.0f, 1024.0f));
    EXPECT_EQ(recorder.m_styles[0].m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(recorder.m_styles[0].m_flags, 3u);
}

TEST_F(TerrainPatchDrawTest, AnimationClockWrapsIntoItsRange)
{
    EXPECT_EQ(TerrainPatchRenderer::WrapAnimationTime(-10.0f), 65525.0f);
    EXPECT_EQ(TerrainPatchRenderer::WrapAnimationTime(65535.0f), 0.0f);
    EXPECT_EQ(TerrainPatchRenderer::WrapAnimationTime(70000.0f), 4465.0f);
    EXPECT_EQ(TerrainPatchRenderer::WrapAnimationTime(12.5f), 12.5f);
}

// A map square of 64 x 64 tiles on a hill: grass below a diagonal, rock
// above it, with shaped tiles of both materials scattered over it, lit by
// the patch's irradiance and seen from straight above.
TEST_F(TerrainPatchDrawTest, ShapedPatchOfTwoMaterialsMatchesItsPicture)
{
    constexpr int32_t n = 64;
    const TerrainOverlayMaterial grass = DrawMaterial(1, 0x60A040FFu);
    const TerrainOverlayMaterial rock = DrawMaterial(2, 0xB08858FFu);
    auto tiles = DrawTiles(n, [](int32_t r, int32_t c) {
        const float x = static_cast<float>(r - 32) / 20.0f;
        const float z = static_cast<float>(c - 28) / 24.0f;
        return static_cast<int32_t>(3000.0f * std::exp(-(x * x + z * z)));
    });
    for (int32_t r = 0; r < n + 2; ++r) {
        for (int32_t c = 0; c < n + 2; ++c) {
            TerrainTileRecord& tile = DrawTile(tiles, n, r, c);
            tile.baseMaterial = r + c < n + 8 ? grass : rock;
            if ((r * 7 + c * 3) % 11 == 0) {
                tile.shape = TerrainOverlayShape::Get(1 + (r + c) % 11);
                tile.rotation = (r + 2 * c) % 4;
                tile.firstMaterial = rock;
                tile.firstMaterialValid = 1;
                tile.secondMaterial = grass;
                tile.secondMaterialValid = 1;
            }
        }
    }
    auto patch = MakePatch(tiles, n);
    ASSERT_GT(patch->GetTriangleCount(), 2 * n * n - n);

    // Straight down from above the patch's centre, north up: world x
    // across, world z up the picture, the patch 128 x 128 pixels in the
    // middle. The draw takes the default state (front faces culled) but
    // keeps the cleared alpha: the lit terrain writes its fade there.
    m_viewTransforms.LookStraightDown(16384.0f, 16384.0f, 20000.0f, 32768.0f, 16384.0f);
    m_view.viewMatrix = m_viewTransforms.m_view;
    m_view.projectionMatrix = m_viewTransforms.m_projection;

    EffectDefines scene = SceneDefines();
    scene.Set(D::IRRADIANCE_LIGHTING);
    m_effects.SetEnabledDefines(scene);
    UsePasses({RENDER_PASS_MAIN});
    Queue(*patch);
    const RenderQueue& queue = m_queues.GetQueue(RENDER_PASS_MAIN, 0);
    ASSERT_EQ(queue.GetSize(), 1u);
    const ShaderSlot& slot = patch->GetMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    ASSERT_NE(slot.GetShader(), nullptr);
    EXPECT_TRUE(slot.GetEffectiveDefines().Test(D::IRRADIANCE_LIGHTING));
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(m_effects);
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
    const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
    auto* pItem = const_cast<RenderItem*>(queue.GetEntries()[0].pItem);
    EXPECT_EQ(pItem->GetRenderer(*m_renderers), &m_renderer);
    pItem->Draw(*m_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - trianglesBefore,
              static_cast<uint32_t>(patch->GetTriangleCount()));
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    EXPECT_TRUE(golden::MatchesGolden("terrain/shaped-patch-two-materials", image, 3));
}

} // namespace
} // namespace zun::graphics
