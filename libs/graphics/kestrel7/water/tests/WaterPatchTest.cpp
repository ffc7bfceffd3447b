// Water on the headless driver: the water body's point test, the material's
// flow fade and texture loading, the patch's upload and declaration, what it
// queues for the passes of a view, and the renderer's draws.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatchRenderer.h"
#include "libs/graphics/kestrel7/water/WaterPatch.h"
#include "libs/graphics/kestrel7/water/WaterPatchRenderer.h"
#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"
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

std::vector<std::string>& WaterWarnings()
{
    static std::vector<std::string> s_messages;
    return s_messages;
}

// What the owner of a water body sets beside the material (its colour, the
// depth over which it turns opaque) and the scene's ambient light, for
// pictures.
class WaterLook final : public Effect {
public:
    void Apply(DrawCallState&, RenderContext&, ShaderProgram& program) override
    {
        program.SetVector4Components("uWaterColour", 0.15f, 0.35f, 0.75f, 1.0f);
        program.SetVector3("uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset", m_fade);
        alignas(16) static constexpr float ambient[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        program.SetVector3("uAmbientColour", ambient);
    }
    bool IsEnabled() const override { return true; }

    alignas(16) float m_fade[4] = {1.0f / 400.0f, 0.0f, 0.0f, 0.0f};
};

WaterDefinition Body(float x, float z, int32_t sizeX, int32_t sizeZ, Quaternion rotation = {})
{
    WaterDefinition definition;
    definition.x = x;
    definition.y = 0.0f;
    definition.z = z;
    definition.sizeX = sizeX;
    definition.sizeZ = sizeZ;
    definition.rotation = rotation;
    definition.depth = 200;
    return definition;
}

// A quarter turn about the vertical axis.
Quaternion QuarterTurn()
{
    const float half = std::sqrt(0.5f);
    return Quaternion{0.0f, half, 0.0f, half};
}

TEST(WaterDefinitionTest, ContainsPointCoversTheRotatedRectangle)
{
    struct Case {
        const char* name;
        WaterDefinition body;
        uint32_t px;
        uint32_t pz;
        bool inside;
    };
    const Case cases[] = {
        {"inside", Body(100, 100, 20, 10), 105, 103, true},
        {"past the x edge", Body(100, 100, 20, 10), 111, 100, false},
        {"the centre", Body(100, 100, 20, 10), 100, 100, true},
        {"a corner", Body(100, 100, 20, 10), 110, 105, true},
        {"another corner", Body(100, 100, 20, 10), 90, 95, true},
        {"on an edge", Body(100, 100, 20, 10), 110, 100, true},
        {"past the z edge", Body(100, 100, 20, 10), 100, 106, false},
        {"turned: along z now", Body(100, 100, 20, 10, QuarterTurn()), 103, 108, true},
        {"turned: no longer along x", Body(100, 100, 20, 10, QuarterTurn()), 108, 103, false},
        {"far from the origin, inside", Body(20000, 20000, 512, 512), 20255, 19745, true},
        {"far from the origin, a corner", Body(20000, 20000, 512, 512), 20256, 20256, true},
        {"just past an edge, within the 1% slack", Body(20000, 20000, 512, 512), 20257, 20000, true},
        {"far from the origin, outside", Body(20000, 20000, 512, 512), 20300, 20000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body.ContainsPoint(c.px, c.pz), c.inside);
    }
}

TEST(WaterMaterialTest, TickFadeIsATriangleWave)
{
    WaterMaterial material;
    material.GetTextureSources().flowFadePeriod = 100;
    for (float t : {0.0f, 1.0f, 2.0f}) {
        EXPECT_EQ(material.GetTickFade(t), 0.0f) << "neither the extra nor the second flow source";
    }
    material.GetTextureSources().flow2 = 7;
    const float expected[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (int t = 0; t < 5; ++t) {
        EXPECT_FLOAT_EQ(material.GetTickFade(static_cast<float>(t)), expected[t]) << "t = " << t;
    }
    material.GetTextureSources().flow2 = WaterTextureSources::NONE;
    material.GetTextureSources().extra = 3;
    EXPECT_FLOAT_EQ(material.GetTickFade(1.0f), 0.5f) << "the extra source alone";
    material.GetTextureSources().flowFadePeriod = 0;
    EXPECT_EQ(material.GetTickFade(1.0f), 0.0f) << "period 0";
}

TEST(WaterMaterialTest, ParametersStartAtTheirInitialValues)
{
    WaterMaterial material;
    const WaterParameters& p = material.GetParameters();
    EXPECT_EQ(p.rotation[0], 1.0f);
    EXPECT_EQ(p.rotation[4], 1.0f);
    EXPECT_EQ(p.scale[1], 1.0f);
    EXPECT_EQ(p.brdfExtra[0], 1.0f);
    EXPECT_EQ(p.brdfExtra[1], 0.0f);
    EXPECT_EQ(p.transitionFade, -1.0f);
    EXPECT_EQ(WaterMaterial::GetExtinctionStrength(), 2.0f);
}

class WaterPatchTest : public effects_testing::EffectsRendererGLTest {
protected:
    // Pictures four times the fixture's size.
    static void SetUpTestSuite() { SetUpRenderers(4.0f); }

    void SetUp() override
    {
        EffectsRendererGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        WaterWarnings().clear();
        m_previousSink = g_waterWarnings.SetSink([](const char* message) { WaterWarnings().emplace_back(message); });
        m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS});
        m_effects.RegisterEffect(D::VIEW_TRANSFORMS, &m_viewTransforms);
        m_view.viewKindFlags = forwardLightingPass;
        for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
            m_passes[type].type = type;
        }
        UsePasses({RENDER_PASS_REFLECTION, RENDER_PASS_MAIN, RENDER_PASS_MINIMAP, RENDER_PASS_WATER_ONLY});
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_effects.UnregisterEffect(D::VIEW_TRANSFORMS);
        g_waterWarnings.SetSink(m_previousSink);
    }

    void UsePasses(std::initializer_list<uint32_t> types)
    {
        m_view.renderPasses.clear();
        for (uint32_t type : types) {
            m_view.renderPasses.push_back(&m_passes[type]);
        }
    }

    // A square of water, `cells` x `cells` quads of 512 units.
    static void SquareMesh(int32_t cells, std::vector<uint16_t>& indices, std::vector<WaterVertex>& vertices)
    {
        for (int32_t r = 0; r <= cells; ++r) {
            for (int32_t c = 0; c <= cells; ++c) {
                WaterVertex v{};
                v.x = static_cast<int16_t>(c * 512 - 16383);
                v.y = 100;
                v.z = static_cast<int16_t>(r * 512 - 16383);
                v.depth = 300;
                v.colour[0] = 40;
                v.colour[1] = 90;
                v.colour[2] = 160;
                v.colour[3] = 255;
                v.flowX = 2047;
                vertices.push_back(v);
            }
        }
        const auto at = [cells](int32_t r, int32_t c) { return static_cast<uint16_t>(r * (cells + 1) + c); };
        for (int32_t r = 0; r < cells; ++r) {
            for (int32_t c = 0; c < cells; ++c) {
                for (uint16_t index : {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c),
                                       at(r + 1, c + 1)}) {
                    indices.push_back(index);
                }
            }
        }
    }

    // An uploaded patch seen by the test's views.
    std::unique_ptr<WaterPatch> MakePatch(int32_t cells = 2)
    {
        auto patch = std::make_unique<WaterPatch>(Body(512, 512, 1024, 1024));
        std::vector<uint16_t> indices;
        std::vector<WaterVertex> vertices;
        SquareMesh(cells, indices, vertices);
        patch->SetGeometry(std::move(indices), std::move(vertices));
        patch->GetMaterial().SetViewMask(forwardLightingPass);
        patch->SetRenderer(&m_renderer);
        EXPECT_TRUE(patch->CreateBuffers());
        return patch;
    }

    void Queue(WaterPatch& patch) { patch.AddToRenderPass(m_queues, *m_renderers, m_view, m_effects); }

    SceneEffects m_effects;
    effects_testing::ViewTransformsEffect m_viewTransforms;
    WaterPatchRenderer m_renderer;
    SceneRenderPass m_passes[SCENE_RENDER_PASS_NTYPES];
    SceneViewData m_view;
    SceneRenderQueues m_queues;
    WarningChannel::Sink m_previousSink = nullptr;
};


TEST_F(WaterPatchTest, DeclarationFollowsTheWaterVertex)
{
    const VertexDeclaration& declaration = WaterPatch::GetVertexDeclaration();
    EXPECT_EQ(declaration.GetVertexStride(0), sizeof(WaterVertex));
    struct Element {
        const char* name;
        uint32_t offset;
    };
    for (const Element& element : {Element{"aWaterPosition_Depth", offsetof(WaterVertex, x)},
                                   Element{"aWaterFlow", offsetof(WaterVertex, flowX)}}) {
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
}

TEST_F(WaterPatchTest, BuffersAreCreatedOnTheMainThreadOnly)
{
    WaterPatch patch(Body(512, 512, 1024, 1024));
    std::vector<uint16_t> indices;
    std::vector<WaterVertex> vertices;
    SquareMesh(1, indices, vertices);
    patch.SetGeometry(std::move(indices), std::move(vertices));
    bool createdOnWorker = true;
    std::thread worker([&] { createdOnWorker = patch.CreateBuffers(); });
    worker.join();
    EXPECT_FALSE(createdOnWorker);
    EXPECT_FALSE(patch.HasBuffers());
    EXPECT_EQ(WaterWarnings().size(), 1u);
    EXPECT_EQ(patch.GetIndices().size(), 6u) << "the arrays wait for the main thread";
    EXPECT_EQ(patch.GetVertices().size(), 4u);

    EXPECT_TRUE(patch.CreateBuffers());
    EXPECT_TRUE(patch.HasBuffers());
    EXPECT_TRUE(patch.GetIndices().empty());
    EXPECT_TRUE(patch.GetVertices().empty());
    EXPECT_EQ(patch.GetIndexCount(), 6u);
    EXPECT_EQ(patch.GetInputAssemblerState().GetVertexDeclaration(), &WaterPatch::GetVertexDeclaration());
    ASSERT_NE(patch.GetInputAssemblerState().GetIndexBuffer(), nullptr);
    EXPECT_EQ(patch.GetInputAssemblerState().GetIndexBuffer()->GetCount(), 6u);

    patch.ReleaseGPUResources();
    EXPECT_FALSE(patch.HasBuffers());
    EXPECT_EQ(patch.GetInputAssemblerState().GetIndexBuffer(), nullptr);
}

TEST_F(WaterPatchTest, BrokenGeometryIsNotUploaded)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> indices;
        size_t vertexCount;
    };
    const Case cases[] = {
        {"two indices", {0, 1}, 3},
        {"an index past the vertices", {0, 1, 3}, 3},
        {"no vertices", {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaterPatch patch(Body(0, 0, 10, 10));
        patch.GetMaterial().SetViewMask(forwardLightingPass);
        patch.SetGeometry(c.indices, std::vector<WaterVertex>(c.vertexCount));
        EXPECT_FALSE(patch.CreateBuffers());
        Queue(patch);
        EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    }
}

TEST_F(WaterPatchTest, QueuesTheWaterPasses)
{
    auto patch = MakePatch();
    Matrix4x4 model = Matrix4x4::Identity();
    model.m[3][1] = 7.0f;
    patch->SetModelMatrix(&model);
    Queue(*patch);
    struct Expected {
        uint32_t pass;
        float y;
    };
    // The reflection pass is drawn as the water reflection pass.
    for (const Expected& e : {Expected{RENDER_PASS_WATER_REFLECTION, 7.0f}, Expected{RENDER_PASS_MAIN, 7.0f},
                              Expected{RENDER_PASS_MINIMAP, 107.0f}, Expected{RENDER_PASS_WATER_ONLY, 7.0f}}) {
        SCOPED_TRACE(e.pass);
        const RenderQueue& queue = m_queues.GetQueue(e.pass, WaterPatch::QUEUE_WATER);
        ASSERT_EQ(queue.GetSize(), 1u);
        const auto* pItem = static_cast<const WaterRenderItem*>(queue.GetEntries()[0].pItem);
        EXPECT_EQ(queue.GetEntries()[0].pDrawable, patch.get());
        EXPECT_EQ(pItem->GetPatch(), patch.get());
        EXPECT_EQ(pItem->GetMaterial(), &patch->GetMaterial());
        EXPECT_EQ(pItem->GetInputAssemblerState(), &patch->GetInputAssemblerState());
        EXPECT_EQ(pItem->GetDrawFlags(), WaterPatch::DEFAULT_DRAW_FLAGS);
        EXPECT_EQ(pItem->GetModelMatrix().m[3][0], 16383.0f);
        EXPECT_EQ(pItem->GetModelMatrix().m[3][1], e.y);
        EXPECT_EQ(pItem->GetModelMatrix().m[3][2], 16383.0f);
        const ShaderSlot& slot = patch->GetMaterial().GetShaderSlot(e.pass);
        ASSERT_NE(slot.GetShader(), nullptr);
        EXPECT_TRUE(slot.GetEffectiveDefines().Test(D::WATER_PARAMETERS));
        EXPECT_FALSE(slot.GetEffectiveDefines().Test(D::WATER_NORMAL_MAPS)) << "no flow texture";
    }
    EXPECT_EQ(m_queues.GetTotalSize(), 4u);
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_REFLECTION, WaterPatch::QUEUE_WATER).GetSize(), 0u);
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_MAIN, WaterPatch::QUEUE_REFRACTION).GetSize(), 0u);
    m_queues.ClearAll();

    // Under refraction the main pass takes its own queue.
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::REFRACTION});
    UsePasses({RENDER_PASS_MAIN});
    Queue(*patch);
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_MAIN, WaterPatch::QUEUE_REFRACTION).GetSize(), 1u);
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_MAIN, WaterPatch::QUEUE_WATER).GetSize(), 0u);
    m_queues.ClearAll();

    // The depth passes take no water; nor does another kind of view, a
    // disabled patch or one with no complete triangle.
    UsePasses({RENDER_PASS_OPAQUE, RENDER_PASS_QUERY_DEPTH});
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    UsePasses({RENDER_PASS_MAIN});
    patch->GetMaterial().SetViewMask(minimapPass);
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    patch->GetMaterial().SetViewMask(forwardLightingPass);
    patch->SetEnabled(false);
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
}

// The reflection entry is keyed with the key type of the queue it enters.
TEST_F(WaterPatchTest, ReflectionEntryTakesTheKeyTypeOfItsQueue)
{
    auto patch = MakePatch();
    UsePasses({RENDER_PASS_REFLECTION});
    RenderQueue& reflection = m_queues.GetQueue(RENDER_PASS_WATER_REFLECTION, WaterPatch::QUEUE_WATER);
    ASSERT_NE(m_queues.GetQueue(RENDER_PASS_REFLECTION, WaterPatch::QUEUE_WATER).GetKeyType(),
              SORT_KEY_TAG_SHADER_NEAR_FIRST);
    reflection.SetKeyType(SORT_KEY_TAG_SHADER_NEAR_FIRST);
    Queue(*patch);
    ASSERT_EQ(reflection.GetSize(), 1u);
    const uint16_t shaderId = patch->GetMaterial().GetShaderSlot(RENDER_PASS_WATER_REFLECTION).GetShader()->GetId();
    const auto* pItem = static_cast<const WaterRenderItem*>(reflection.GetEntries()[0].pItem);
    EXPECT_EQ(reflection.GetEntries()[0].key,
              MakeDrawableSortKey(SORT_KEY_TAG_SHADER_NEAR_FIRST, WaterPatch::TAG_WATER, pItem->GetViewDepth(), 0,
                                  shaderId));
    m_queues.ClearAll();
    reflection.SetKeyType(SceneRenderQueues::DefaultKeyType(WaterPatch::QUEUE_WATER));
}

TEST_F(WaterPatchTest, PassesNoPatchTakesPartInAreFatal)
{
    auto patch = MakePatch();
    // The shadow pass, and the water reflection pass, which the patch enters
    // but never queues for.
    for (uint32_t type : {0u, 6u}) {
        UsePasses({type});
        EXPECT_DEATH(Queue(*patch), "Unsupported render pass");
    }
}

TEST_F(WaterPatchTest, TexturesGateTheQueueByCapabilityLevel)
{
    MaterialSettingsTable table;
    TextureManager::Settings settings;
    TextureManager textures(table, settings);
    RenderDeviceCaps caps = RenderDevice::Instance().GetDeviceCaps();

    // A foam texture still loading keeps the material not ready.
    WaterMaterial material;
    material.GetTextureSources().foam = 12;
    caps.m_FeatureLevel = 3;
    EXPECT_FALSE(material.LoadTextures(textures, caps, 0));
    // Below level 3 water draws without textures.
    caps.m_FeatureLevel = 2;
    EXPECT_TRUE(material.LoadTextures(textures, caps, 0));
    EXPECT_EQ(material.GetTexture(WaterMaterial::FOAM), nullptr);

    // The patch is not queued while its textures are missing.
    auto patch = MakePatch();
    patch->GetMaterial().GetTextureSources().flow1 = 5;
    Queue(*patch);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "no texture manager";
    if (RenderDevice::Instance().GetDeviceCaps().m_FeatureLevel >= WaterMaterial::TEXTURED_CAPABILITY_LEVEL) {
        patch->SetTextureManager(&textures, 0);
        Queue(*patch);
        EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "the flow texture is not loaded";
    }
}

TEST_F(WaterPatchTest, OpaqueBlendByPass)
{
    struct Case {
        uint32_t pass;
        bool refraction;
        bool opaque;
    };
    const Case cases[] = {
        {RENDER_PASS_MAIN, false, false},          {RENDER_PASS_MAIN, true, true},
        {RENDER_PASS_MINIMAP, false, true},        {RENDER_PASS_MINIMAP, true, true},
        {RENDER_PASS_WATER_REFLECTION, true, false}, {RENDER_PASS_WATER_ONLY, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WaterPatchRenderer::DrawsOpaque(c.pass, c.refraction), c.opaque)
            << "pass " << c.pass << ", refraction " << c.refraction;
    }
}

// Each queued item draws the patch's triangles with one indexed draw.
TEST_F(WaterPatchTest, ItemsDrawTheWholeIndexBuffer)
{
    auto patch = MakePatch(3);
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::DEBUG_WIREFRAME});
    Queue(*patch);
    RenderContext& context = s_fixture->Context();
    ASSERT_TRUE(context.BeginFrame());
    context.SetRenderTargets(nullptr);
    DrawCallState state;
    Viewport viewport;
    viewport.m_Width = s_fixture->m_desc.m_Width;
    viewport.m_Height = s_fixture->m_desc.m_Height;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    for (uint32_t pass : {RENDER_PASS_WATER_REFLECTION, RENDER_PASS_MAIN, RENDER_PASS_MINIMAP,
                          RENDER_PASS_WATER_ONLY}) {
        SCOPED_TRACE(pass);
        const RenderQueue& queue = m_queues.GetQueue(pass, WaterPatch::QUEUE_WATER);
        ASSERT_EQ(queue.GetSize(), 1u);
        const ShaderSlot& slot = patch->GetMaterial().GetShaderSlot(pass);
        slot.GetShader()->WaitForCompile();
        slot.GetShader()->PollReady(m_effects);
        ASSERT_TRUE(slot.GetShader()->IsReady());
        auto* pItem = const_cast<RenderItem*>(queue.GetEntries()[0].pItem);
        EXPECT_EQ(pItem->GetRenderer(*m_renderers), &m_renderer);
        const uint32_t before = context.GetFrameStatistics().m_Triangles;
        pItem->Draw(*m_renderers, state, m_view, pass, m_effects);
        EXPECT_EQ(context.GetFrameStatistics().m_Triangles - before, 18u);
    }
    context.EndFrame();
}

// A 16 x 16 terrain patch, an island rising from a sea floor, and a square of
// water over its middle half at height 800: seen straight down, north up,
// a blue square with the island's top rising through it. The water's
// triangles wind as the terrain's do (the default state culls front faces).
TEST_F(WaterPatchTest, WaterOverTerrainMatchesItsPicture)
{
    constexpr int32_t n = 16;
    constexpr int32_t tileSize = 512;
    std::vector<TerrainTileRecord> tiles(static_cast<size_t>((n + 2) * (n + 2)));
    for (int32_t r = 0; r < n + 2; ++r) {
        for (int32_t c = 0; c < n + 2; ++c) {
            TerrainTileRecord& tile = tiles[static_cast<size_t>(r * (n + 2) + c)];
            tile.present = 1;
            tile.shape = TerrainOverlayShape::Get(0);
            tile.baseMaterial.materialId = 1;
            tile.baseMaterial.colour = 0xFFFFFFFFu;
            tile.baseMaterial.vertexColour = 0xC0A060FFu;
            const float dx = static_cast<float>(c - 9);
            const float dz = static_cast<float>(r - 9);
            tile.height = static_cast<int32_t>(1800.0f * std::exp(-(dx * dx + dz * dz) / 10.0f));
        }
    }
    TerrainPatch terrain(0, nullptr, tiles, n, tileSize);
    terrain.GetMaterial().SetViewMask(forwardLightingPass);
    TerrainPatchRenderer terrainRenderer;
    terrain.SetRenderer(&terrainRenderer);
    ASSERT_TRUE(terrain.CreateVertexBuffers());

    WaterDefinition body = Body(4096, 4096, 4096, 4096);
    body.y = 800.0f;
    WaterPatch water(body);
    std::vector<uint16_t> indices;
    std::vector<WaterVertex> vertices;
    constexpr int32_t cells = 8;
    for (int32_t r = 0; r <= cells; ++r) {
        for (int32_t c = 0; c <= cells; ++c) {
            WaterVertex v{};
            v.x = static_cast<int16_t>(2048 + c * 512 - 16383);
            v.y = 800;
            v.z = static_cast<int16_t>(2048 + r * 512 - 16383);
            const float dx = static_cast<float>(c - 4);
            const float dz = static_cast<float>(r - 4);
            v.depth = static_cast<int16_t>(800.0f - 1800.0f * std::exp(-(dx * dx + dz * dz) / 10.0f));
            vertices.push_back(v);
        }
    }
    const auto at = [](int32_t r, int32_t c) { return static_cast<uint16_t>(r * (cells + 1) + c); };
    for (int32_t r = 0; r < cells; ++r) {
        for (int32_t c = 0; c < cells; ++c) {
            for (uint16_t index :
                 {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)}) {
                indices.push_back(index);
            }
        }
    }
    water.SetGeometry(std::move(indices), std::move(vertices));
    water.GetMaterial().SetViewMask(forwardLightingPass);
    water.SetRenderer(&m_renderer);
    ASSERT_TRUE(water.CreateBuffers());

    // Straight down from above the middle: world x across, world z up the
    // picture, the terrain 128 x 128 pixels in the middle.
    m_viewTransforms.LookStraightDown(4096.0f, 4096.0f, 20000.0f, 8192.0f, 4096.0f);
    m_view.viewMatrix = m_viewTransforms.m_view;
    m_view.projectionMatrix = m_viewTransforms.m_projection;
    WaterLook look;
    m_effects.RegisterEffect(D::WATER_PARAMETERS, &look);
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::VERTEX_COLOUR, D::SUNLIGHT_DIRECT_LIGHTING,
                                 D::TEXTURE_ALBEDO_GLOBAL, D::IRRADIANCE_LIGHTING});
    UsePasses({RENDER_PASS_MAIN});
    terrain.QueueRenderItems(m_queues, *m_renderers, m_view, m_effects, {});
    water.AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    const RenderQueue& ground = m_queues.GetQueue(RENDER_PASS_MAIN, 0);
    const RenderQueue& surface = m_queues.GetQueue(RENDER_PASS_MAIN, WaterPatch::QUEUE_WATER);
    ASSERT_EQ(ground.GetSize(), 1u);
    ASSERT_EQ(surface.GetSize(), 1u);
    for (const ShaderSlot* pSlot : {&terrain.GetMaterial().GetShaderSlot(RENDER_PASS_MAIN),
                                    &water.GetMaterial().GetShaderSlot(RENDER_PASS_MAIN)}) {
        ASSERT_NE(pSlot->GetShader(), nullptr);
        pSlot->GetShader()->WaitForCompile();
        pSlot->GetShader()->PollReady(m_effects);
        ASSERT_TRUE(pSlot->GetShader()->IsReady());
    }

    RenderContext& context = s_fixture->Context();
    ASSERT_TRUE(context.BeginFrame());
    const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    context.SetRenderTargets(nullptr);
    context.ClearColour(&black, 1);
    context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
    // Colour only: the lit terrain writes its fade into alpha.
    BlendStateDesc blendDesc;
    blendDesc.m_RenderTargetBlend[0].m_RenderTargetWriteMask = COLOUR_WRITE_RED | COLOUR_WRITE_GREEN | COLOUR_WRITE_BLUE;
    BlendState colourOnly(blendDesc);
    DrawCallState state;
    state.GetRenderPipelineState().m_pBlendState = &colourOnly;
    Viewport viewport;
    viewport.m_Width = s_fixture->m_desc.m_Width;
    viewport.m_Height = s_fixture->m_desc.m_Height;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    const_cast<RenderItem*>(ground.GetEntries()[0].pItem)->Draw(*m_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
    const uint32_t before = context.GetFrameStatistics().m_Triangles;
    const_cast<RenderItem*>(surface.GetEntries()[0].pItem)->Draw(*m_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - before, static_cast<uint32_t>(cells * cells * 2));
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    m_queues.ClearAll();
    m_effects.UnregisterEffect(D::WATER_PARAMETERS);
    EXPECT_TRUE(golden::MatchesGolden("terrain/water-over-terrain", image, 3));
}

} // namespace
} // namespace zun::graphics
