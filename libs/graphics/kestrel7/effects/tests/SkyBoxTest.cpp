// The sky box: its transition interpolant, its cache by key, what it queues
// for the passes of a view, the sky models it prepares and draws at the
// camera, the quad its renderer builds, and a transition between two cube
// maps drawn on the headless driver against a reviewed picture.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBox.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBoxCache.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBoxRenderer.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsModelAccess.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/math/primitives/Frustum.h"
#include "tests/support/content/BillboardBodyWriter.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using enum EffectDefine;

TEST(SkyBoxInterpolantTest, TransitionRunsFromStartToEnd)
{
    struct Case {
        uint64_t m_start;
        uint64_t m_end;
        uint64_t m_now;
        bool m_transitions;
        float m_interpolant;
    };
    const Case cases[] = {
        {0, 0, 500, true, 0.0f},         // no transition runs
        {700, 700, 0, true, 0.0f},       // start == end
        {1000, 2000, 1500, true, 0.5f},  // half way
        {1000, 2000, 1250, true, 0.25f},
        {1000, 2000, 2000, true, 1.0f},  // at the end
        {1000, 2000, 9000, true, 1.0f},  // past the end
        {1000, 2000, 1500, false, 1.0f}, // transitions off: at the target at once
        {1000, 2000, 1000, true, 0.0f},  // at the start
        {1000, 2000, 400, true, 0.0f},   // a clock before the start has not begun
    };
    SkyBox skyBox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_now);
        skyBox.SetTransition(c.m_start, c.m_end);
        EXPECT_EQ(skyBox.GetInterpolant(c.m_now, c.m_transitions), c.m_interpolant);
    }
}

TEST(SkyBoxCacheTest, OneSkyBoxPerKeyStampedOnEveryRequest)
{
    SkyBoxCache cache;
    const auto a = cache.Get(0);
    const auto b = cache.Get(3);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.Get(0), a);
    ASSERT_EQ(cache.GetEntries().size(), 2u);
    EXPECT_EQ(cache.GetEntries()[0].key, 0);
    EXPECT_EQ(cache.GetEntries()[1].key, 3);
    EXPECT_GT(cache.GetEntries()[0].lastUseMs, 0u);
    EXPECT_EQ(a->GetDrawFlags(), 4);
}

constexpr uint32_t FACE_SIZE = 2;

// Colours of the six faces (+X, -X, +Y, -Y, +Z, -Z) of the two maps.
constexpr std::array<uint32_t, 6> WARM_FACES = {0xFF2020E0, 0xFF20A0E0, 0xFF20E0E0, 0xFF202060, 0xFF4040FF, 0xFF8080C0};
constexpr std::array<uint32_t, 6> COOL_FACES = {0xFFE02020, 0xFFE0A020, 0xFF40E020, 0xFF603020, 0xFFFF4040, 0xFFC08080};

class SkyBoxGLTest : public effects_testing::EffectsRendererGLTest {
protected:
    void SetUp() override
    {
        EffectsRendererGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_effects.SetEnabledDefines({TEXTURE_ALBEDO_GLOBAL, TRANSITIONS, SKYBOX_TRANSITION});
        m_viewport.width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        m_viewport.height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        m_view.pViewport = &m_viewport;
        m_view.viewKindFlags = forwardLightingPass;
        m_reflection.type = RENDER_PASS_REFLECTION;
        m_main.type = RENDER_PASS_MAIN;
        m_opaque.type = RENDER_PASS_OPAQUE;
        m_view.renderPasses = {&m_opaque, &m_reflection, &m_main};
        m_view.projectionMatrix = Perspective(1.2f, 2.0f);
        m_view.frustum = Frustum(m_view.viewMatrix, m_view.projectionMatrix);
        m_renderer.SetSkyProjection(m_view.projectionMatrix);
        m_inputs.pEffectManager = &m_effects;
        m_inputs.pShaderCache = m_cache.get();
        m_inputs.pRenderer = &m_renderer;
    }
    void TearDown() override { m_queues.ClearAll(); }

    // Row-vector perspective looking down -z: x in [-w, w] with w the
    // given half-width ratio, far plane at 1000.
    static Matrix4x4 Perspective(float halfHeight, float aspect)
    {
        const float n = 1.0f;
        const float f = 1000.0f;
        Matrix4x4 p;
        p.m[0][0] = 1.0f / (halfHeight * aspect);
        p.m[1][1] = 1.0f / halfHeight;
        p.m[2][2] = -(f + n) / (f - n);
        p.m[2][3] = -1.0f;
        p.m[3][2] = -2.0f * f * n / (f - n);
        return p;
    }

    static vmk::shared_ptr<render::TextureCube> MakeCube(const std::array<uint32_t, 6>& colours)
    {
        std::array<std::vector<uint32_t>, 6> texels;
        std::array<const void*, 6> levels{};
        render::TextureCube::FaceImages faces{};
        for (uint32_t face = 0; face < 6; ++face) {
            texels[face].assign(FACE_SIZE * FACE_SIZE, colours[face]);
            levels[face] = texels[face].data();
            faces[face] = &levels[face];
        }
        auto cube = vmk::make_shared<render::TextureCube>("sky test");
        render::TextureDesc desc;
        desc.m_Width = FACE_SIZE;
        desc.m_Height = FACE_SIZE;
        desc.m_Format = render::FORMAT_RGBA8;
        EXPECT_TRUE(cube->Create(desc, faces, FACE_SIZE * FACE_SIZE * 4));
        return cube;
    }

    vmk::shared_ptr<SkyBox> MakeSkyBox()
    {
        auto skyBox = SkyBox::Create();
        skyBox->GetMaterial().SetViewMask(forwardLightingPass);
        skyBox->SetExposure(1.0f);
        return skyBox;
    }

    const RenderQueue& SkyQueue(uint32_t pass) const { return m_queues.GetQueue(pass, 3); }

    // A scene whose models draw lit by the sun with their vertex colours.
    void EnableModelDefines()
    {
        m_effects.SetEnabledDefines({TEXTURE_ALBEDO_GLOBAL, TRANSITIONS, SKYBOX_TRANSITION, SUNLIGHT_DIRECT_LIGHTING,
                                     VIEW_TRANSFORMS, VERTEX_COLOUR});
        m_sceneEffects.SetEnabledDefines(m_effects.GetEnabledDefines());
    }

    // A model of one two-triangle geometry batch and one billboard batch,
    // uploaded (ready to draw) or only decoded.
    static vmk::shared_ptr<Model> MakeSkyModel(bool upload)
    {
        testcontent::ModelPacketDesc desc;
        desc.geometry.push_back(testcontent::GeometrySection(testcontent::StripGeometryBody(2)));
        testcontent::BillboardBodyDesc billboards;
        billboards.billboards.push_back(testcontent::BillboardDesc{.x = 0.0f, .y = 0.0f, .z = -5.0f});
        desc.billboards.push_back(testcontent::BillboardSection(billboards));
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        auto model = vmk::make_shared<Model>();
        EXPECT_EQ(model->Decode(packet), ModelDecodeStatus::OK);
        for (const auto& instance : model->GetGeometryInstances()) {
            instance->SetupShaderSlots(false, 2);
        }
        if (upload) {
            ModelTestAccess::SetState(*model, ModelConstructedState::DATA_MAT_AND_ATLAS);
            model->PackVertexData();
            model->Upload();
            EXPECT_EQ(model->GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
        }
        return model;
    }

    // Waits for the program of a slot and sets it up.
    void MakeReady(const ShaderSlot& slot)
    {
        ASSERT_NE(slot.GetShader(), nullptr);
        slot.GetShader()->WaitForCompile();
        slot.GetShader()->PollReady(m_effects);
        ASSERT_TRUE(slot.GetShader()->IsReady());
    }

    EffectManager m_effects;
    SkyBoxRenderer m_renderer;
    SkyBoxSceneInputs m_inputs;
    SceneViewport m_viewport;
    SceneRenderPass m_opaque;
    SceneRenderPass m_reflection;
    SceneRenderPass m_main;
    SceneViewData m_view;
    SceneRenderQueues m_queues;
    // The scene's effects, which the sky box reads nothing of.
    SceneEffects m_sceneEffects;
};

TEST_F(SkyBoxGLTest, NothingIsQueuedWithoutMapsOrOutsideItsScene)
{
    auto skyBox = MakeSkyBox();
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "no maps";

    skyBox->SetTargetMap(MakeCube(COOL_FACES));
    skyBox->GetMaterial().SetViewMask(minimapPass);
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "another kind of view";
    skyBox->GetMaterial().SetViewMask(forwardLightingPass);

    m_effects.SetEnabledDefines({TRANSITIONS});
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "the scene draws no global albedo";
    m_effects.SetEnabledDefines({TEXTURE_ALBEDO_GLOBAL});

    SkyBox::SetEnabled(false);
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    SkyBox::SetEnabled(true);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "switched off";

    // The Drawable entry needs the scene's inputs bound.
    skyBox->AddToRenderPass(m_queues, *m_renderers, m_view,
                            m_sceneEffects);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    skyBox->BindSceneInputs(&m_inputs);
    skyBox->AddToRenderPass(m_queues, *m_renderers, m_view,
                            m_sceneEffects);
    EXPECT_EQ(SkyQueue(RENDER_PASS_REFLECTION).GetSize(), 1u);
    EXPECT_EQ(SkyQueue(RENDER_PASS_MAIN).GetSize(), 0u) << "the Drawable entry leaves the main pass out";
}

TEST_F(SkyBoxGLTest, TagInterpolantAndTransitionDefinePerCase)
{
    struct Case {
        const char* m_what;
        bool m_current;
        bool m_target;
        uint64_t m_start;
        uint64_t m_end;
        uint8_t m_tag;
        float m_interpolant;
        bool m_transitionDefine;
    };
    const Case cases[] = {
        {"both maps, no transition", true, true, 0, 0, 8, 0.0f, true},
        {"target only, no transition", false, true, 5, 5, 8, 0.0f, true},
        {"target only, half way", false, true, 1000, 3000, 1, 0.5f, true},
        {"both maps, half way", true, true, 1000, 3000, 8, 0.5f, true},
        {"both maps, past the end", true, true, 100, 1500, 8, 1.0f, false},
        {"current only, before the start", true, false, 2500, 3000, 8, 0.0f, true},
    };
    m_inputs.frameTimeMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        auto skyBox = MakeSkyBox();
        if (c.m_current) {
            skyBox->SetCurrentMap(MakeCube(WARM_FACES));
        }
        if (c.m_target) {
            skyBox->SetTargetMap(MakeCube(COOL_FACES));
        }
        skyBox->SetTransition(c.m_start, c.m_end);
        skyBox->Queue(m_queues, m_inputs, m_view, true);
        for (uint32_t pass : {RENDER_PASS_REFLECTION, RENDER_PASS_MAIN}) {
            ASSERT_EQ(SkyQueue(pass).GetSize(), 1u);
            const RenderQueueEntry& entry = SkyQueue(pass).GetEntries()[0];
            const ShaderSlot& slot = skyBox->GetMaterial().GetShaderSlot(pass);
            ASSERT_NE(slot.GetShader(), nullptr);
            EXPECT_EQ(entry.key, (uint64_t(c.m_tag) << 56) | 0xFF0000u | slot.GetShader()->GetId());
            const auto* pItem = static_cast<const SkyBoxItem*>(entry.pItem);
            EXPECT_EQ(pItem->GetInterpolant(), c.m_interpolant);
            EXPECT_EQ(pItem->GetSkyBox(), skyBox.get());
            EXPECT_EQ(slot.GetRequestedDefines().Test(SKYBOX_TRANSITION), c.m_transitionDefine);
            EXPECT_EQ(slot.GetEffectiveDefines().Test(SKYBOX_TRANSITION), c.m_transitionDefine);
            EXPECT_FALSE(slot.GetRequestedDefines().Test(SUNLIGHT_DIRECT_LIGHTING)) << "the scene has no scattering";
        }
        EXPECT_EQ(SkyQueue(RENDER_PASS_OPAQUE).GetSize(), 0u);
        m_queues.ClearAll();
    }
    EXPECT_EQ(SkyBoxItem::GetNumPooled(), 0) << "every item went back to its pool";
}

TEST_F(SkyBoxGLTest, PassesOutsideTheSkyBoxContractAreFatal)
{
    auto skyBox = MakeSkyBox();
    skyBox->SetCurrentMap(MakeCube(WARM_FACES));
    SceneRenderPass shadow;
    shadow.type = RENDER_PASS_SHADOW_MAP;
    m_view.renderPasses = {&shadow};
    EXPECT_DEATH(skyBox->Queue(m_queues, m_inputs, m_view, false), "Unsupported render pass");
}

// Sky models alone are enough to queue; they blend (tag 1) whatever the
// maps do, take the exposure as their tint fallback and have their
// instances' shaders fetched for the passes: geometry in both, billboards in
// the main pass only. A model not yet uploaded is passed over.
TEST_F(SkyBoxGLTest, SkyModelsQueueWithTheirInstancesShaders)
{
    EnableModelDefines();
    auto skyBox = MakeSkyBox();
    skyBox->SetExposure(0.5f);
    const auto uploaded = MakeSkyModel(true);
    const auto pending = MakeSkyModel(false);
    const SkyModelPart parts[] = {{0, 0}};
    skyBox->SetSkyModel(0, uploaded, parts);
    skyBox->SetSkyModel(1, pending, parts);
    skyBox->Queue(m_queues, m_inputs, m_view, true);

    GeometryBatchInstance& geometry = *uploaded->GetGeometryInstances()[0];
    BillboardBatchInstance& billboard = *uploaded->GetBillboardInstances()[0];
    for (uint32_t pass : {RENDER_PASS_REFLECTION, RENDER_PASS_MAIN}) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(SkyQueue(pass).GetSize(), 1u);
        const RenderQueueEntry& entry = SkyQueue(pass).GetEntries()[0];
        EXPECT_EQ(entry.key >> 56, SkyBox::TAG_BLENDING) << "sky models blend even without maps";
        EXPECT_EQ(static_cast<const SkyBoxItem*>(entry.pItem)->GetInterpolant(), 0.0f);
        EXPECT_NE(geometry.GetRenderMaterial().GetShaderSlot(pass).GetShader(), nullptr);
        EXPECT_TRUE(geometry.GetRenderMaterial().GetShaderSlot(pass).GetRequestedDefines().Test(TINT))
            << "the exposure tints the model";
        EXPECT_EQ(pending->GetGeometryInstances()[0]->GetRenderMaterial().GetShaderSlot(pass).GetShader(), nullptr)
            << "a model not uploaded is skipped";
    }
    EXPECT_EQ(billboard.GetRenderMaterial().GetShaderSlot(RENDER_PASS_REFLECTION).GetShader(), nullptr);
    const ShaderSlot& billboardSlot = billboard.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    EXPECT_NE(billboardSlot.GetShader(), nullptr);
    EXPECT_TRUE(billboardSlot.GetRequestedDefines().Test(PUSH_TO_FARPLANE));
    EXPECT_EQ(billboardSlot.GetRequestedDefines().Test(LOW_PRECISION), billboard.GetBatch().IsLowPrecision());
    EXPECT_FALSE(billboardSlot.GetEffectiveDefines().Test(HDR_SCALE));
    const Vector4& tint = uploaded->GetTintFallbackColour();
    EXPECT_EQ(tint.x, 0.5f);
    EXPECT_EQ(tint.w, 0.5f);
    EXPECT_EQ(pending->GetTintFallbackColour().x, 0.0f);
    m_queues.ClearAll();

    // Without the main pass the billboards' shaders are not asked for.
    auto other = MakeSkyBox();
    const auto second = MakeSkyModel(true);
    other->SetSkyModel(1, second, parts);
    other->Queue(m_queues, m_inputs, m_view, false);
    EXPECT_EQ(SkyQueue(RENDER_PASS_REFLECTION).GetSize(), 1u);
    EXPECT_EQ(SkyQueue(RENDER_PASS_MAIN).GetSize(), 0u);
    EXPECT_NE(second->GetGeometryInstances()[0]->GetRenderMaterial().GetShaderSlot(RENDER_PASS_REFLECTION).GetShader(),
              nullptr);
    EXPECT_EQ(second->GetGeometryInstances()[0]->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetShader(),
              nullptr);
    EXPECT_EQ(second->GetBillboardInstances()[0]->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetShader(),
              nullptr);
}

// The item draws each sky model's listed instances centred on the camera
// with its fade from the interpolant (A: -u, B: u - 1), billboards in the
// main pass only; without maps no sky quad follows.
TEST_F(SkyBoxGLTest, SkyModelsDrawAtTheCameraWithTheirFades)
{
    EnableModelDefines();
    auto skyBox = MakeSkyBox();
    const auto modelA = MakeSkyModel(true);
    const auto modelB = MakeSkyModel(true);
    const SkyModelPart partsA[] = {{0, 0}};
    // Index 5 names no instance of the model: passed over.
    const SkyModelPart partsB[] = {{0, 0}, {5, 0}, {0, 0}};
    skyBox->SetSkyModel(0, modelA, partsA);
    skyBox->SetSkyModel(1, modelB, partsB);
    EXPECT_EQ(skyBox->GetSkyModelParts(1).size(), 3u);
    skyBox->SetTransition(1000, 2000);
    m_inputs.frameTimeMs = 1250;
    m_view.cameraPosition = Vector3(10.0f, 20.0f, 30.0f);
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    for (const auto& model : {modelA, modelB}) {
        for (uint32_t pass : {RENDER_PASS_REFLECTION, RENDER_PASS_MAIN}) {
            MakeReady(model->GetGeometryInstances()[0]->GetRenderMaterial().GetShaderSlot(pass));
        }
        MakeReady(model->GetBillboardInstances()[0]->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN));
    }
    const uint32_t geometryTriangles = modelA->GetGeometryInstances()[0]->GetBatch().GetIndexCount(0) / 3;
    ASSERT_GT(geometryTriangles, 0u);

    RenderContext& context = s_fixture->Context();
    uint32_t drawnPerPass[2] = {};
    const uint32_t passes[2] = {RENDER_PASS_REFLECTION, RENDER_PASS_MAIN};
    for (uint32_t i = 0; i < 2; ++i) {
        DrawFrame frame;
        ASSERT_TRUE(OpenFrame(frame));
        const uint32_t before = context.GetFrameStatistics().m_Triangles;
        auto* pItem = const_cast<RenderItem*>(SkyQueue(passes[i]).GetEntries()[0].pItem);
        pItem->Draw(*m_renderers, frame.state, m_view, passes[i], m_sceneEffects);
        drawnPerPass[i] = context.GetFrameStatistics().m_Triangles - before;
        context.EndFrame();
    }
    // A once, B twice; the sky quad is not drawn without maps.
    EXPECT_EQ(drawnPerPass[0], 3 * geometryTriangles);
    EXPECT_GT(drawnPerPass[1], 3 * geometryTriangles) << "billboards join in the main pass";

    EXPECT_FLOAT_EQ(modelA->GetFade(), -0.25f);
    EXPECT_FLOAT_EQ(modelA->GetFadeRecord().endValue, -0.25f);
    EXPECT_EQ(modelA->GetFadeRecord().endTime, 0u);
    EXPECT_FLOAT_EQ(modelB->GetFade(), -0.75f);
    EXPECT_FLOAT_EQ(modelB->GetFadeRecord().endValue, -0.75f);
    const Matrix4x4& parent = modelA->GetParentTransform();
    EXPECT_EQ(parent.m[3][0], 10.0f);
    EXPECT_EQ(parent.m[3][1], 20.0f);
    EXPECT_EQ(parent.m[3][2], 30.0f);
    EXPECT_EQ(modelB->GetWorldTransform().m[3][2], 30.0f) << "the world transform follows";

    // Reset lets model A go; B stays until the sky box goes.
    skyBox->Reset();
    EXPECT_EQ(skyBox->GetSkyModel(0), nullptr);
    EXPECT_EQ(skyBox->GetSkyModel(1), modelB);
}

// Corners of the quad: pixel positions, sky directions through the corners
// of the sky frustum's near plane (z negated), and camera-to-far-corner
// vectors of the view's own frustum.
TEST_F(SkyBoxGLTest, QuadCornersFollowBothFrustums)
{
    m_view.cameraPosition = Vector3(10.0f, 20.0f, 30.0f);
    Matrix4x4 view = Matrix4x4::Identity();
    view.m[3][0] = -10.0f;
    view.m[3][1] = -20.0f;
    view.m[3][2] = -30.0f;
    m_view.viewMatrix = view;
    m_view.frustum = Frustum(view, m_view.projectionMatrix);
    m_renderer.UpdateQuad(64, 32, m_view);
    const auto& quad = m_renderer.GetQuad();
    const float expectedPixels[4][2] = {{0, 32}, {64, 32}, {0, 0}, {64, 0}};
    const float signs[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quad[i].position[0], expectedPixels[i][0]);
        EXPECT_EQ(quad[i].position[1], expectedPixels[i][1]);
        // Near plane at 1: x = +-1.2 * 2, y = +-1.2, z = -1, negated.
        EXPECT_NEAR(quad[i].normal[0], signs[i][0] * 2.4f, 1e-3f);
        EXPECT_NEAR(quad[i].normal[1], signs[i][1] * 1.2f, 1e-3f);
        EXPECT_NEAR(quad[i].normal[2], 1.0f, 1e-3f);
        // Far plane at 1000 from the camera, whatever its position.
        EXPECT_NEAR(quad[i].scatteringViewDirection[0], signs[i][0] * 2400.0f, 0.5f);
        EXPECT_NEAR(quad[i].scatteringViewDirection[1], signs[i][1] * 1200.0f, 0.5f);
        EXPECT_NEAR(quad[i].scatteringViewDirection[2], -1000.0f, 0.5f);
    }
    const Matrix4x4& ortho = m_renderer.GetOrthoProjection();
    EXPECT_EQ(ortho.m[0][0], 2.0f / 64.0f);
    EXPECT_EQ(ortho.m[1][1], 2.0f / 32.0f);
    EXPECT_EQ(ortho.m[3][0], -1.0f);
    EXPECT_EQ(ortho.m[3][1], -1.0f);
}

// A warm sky a quarter of the way into a cool one, seen looking down -z
// with the view turned a little to the right, so three faces show.
TEST_F(SkyBoxGLTest, TransitionBetweenTwoMapsMatchesItsPicture)
{
    auto skyBox = MakeSkyBox();
    skyBox->SetCurrentMap(MakeCube(WARM_FACES));
    skyBox->SetTargetMap(MakeCube(COOL_FACES));
    skyBox->SetTransition(1000, 2000);
    m_inputs.frameTimeMs = 1250;
    const float angle = 0.6f;
    Matrix4x4 view = Matrix4x4::Identity();
    view.m[0][0] = std::cos(angle);
    view.m[0][2] = std::sin(angle);
    view.m[2][0] = -std::sin(angle);
    view.m[2][2] = std::cos(angle);
    m_view.viewMatrix = view;
    m_view.frustum = Frustum(view, m_view.projectionMatrix);
    m_renderer.SetSkyProjection(Perspective(0.8f, 2.0f));
    skyBox->Queue(m_queues, m_inputs, m_view, true);
    ASSERT_EQ(SkyQueue(RENDER_PASS_MAIN).GetSize(), 1u);
    const ShaderSlot& slot = skyBox->GetMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(m_effects);
    ASSERT_TRUE(slot.GetShader()->IsReady());

    RenderContext& context = s_fixture->Context();
    DrawFrame frame;
    ASSERT_TRUE(OpenFrame(frame));
    const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
    auto* pItem = const_cast<RenderItem*>(SkyQueue(RENDER_PASS_MAIN).GetEntries()[0].pItem);
    EXPECT_EQ(pItem->GetRenderer(*m_renderers), &m_renderer);
    pItem->Draw(*m_renderers, frame.state, m_view, RENDER_PASS_MAIN, m_sceneEffects);
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - trianglesBefore, 2u);
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    EXPECT_TRUE(golden::MatchesGolden("effects/sky-box-transition", image, 3));
}

} // namespace
