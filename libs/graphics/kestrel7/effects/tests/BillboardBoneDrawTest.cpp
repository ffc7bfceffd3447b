// Billboards on bones drawn through the engine's billboard vertex stage: the
// bone transforms the renderer sends are read as sent (axis rows, then the
// translation) from the slot the batch's bone map gives each vertex. The
// pixel stage is a stand-in that writes the vertex colour, so the pictures
// do not depend on an atlas.

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/BillboardBatchRenderer.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/BillboardBodyWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

// The pixel stage: the interpolated vertex colour, opaque.
class VertexColourPixelGenerator final : public ShaderGenerator {
public:
    VertexColourPixelGenerator()
        : ShaderGenerator(EffectDefines(), EffectDefines::FromWords(~uint64_t(0), ~uint64_t(0)))
    {
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
        text << "in vec4 vVertexAlbedo;\n"
                "void main() {\n"
                "  gl_FragColor = vec4(vVertexAlbedo.rgb, 1.0);\n"
                "}\n";
        return text.GetText();
    }
};

// Billboards at these centres, 6 x 6 units; one unit is one pixel of the
// 64 x 32 picture, the origin at its centre.
struct BillboardPlace {
    float x;
    float y;
    // 0xFFFF: none.
    uint16_t bone;
    uint16_t billboardLabel = 0xFFFF;
    float halfWidth = 3.0f;
    float halfHeight = 3.0f;
};

class BillboardBoneDrawTest : public effects_testing::EffectsGLTest {
protected:
    static void SetUpTestSuite()
    {
        EffectsGLTest::SetUpTestSuite();
        if (HasDevice()) {
            s_registry = std::make_unique<ShaderGeneratorRegistry>();
            s_registry->Register(ShaderType::BILLBOARD, std::make_unique<BillboardVertexGenerator>(),
                                 std::make_unique<VertexColourPixelGenerator>());
            s_cache = std::make_unique<ShaderCache>(*s_registry);
            s_renderers = std::make_unique<RendererSet>(Context(), *s_cache);
        }
    }
    static void TearDownTestSuite()
    {
        s_renderers.reset();
        s_cache.reset();
        s_registry.reset();
        EffectsGLTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        EffectsGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_effects.RegisterEffect(EffectDefine::VIEW_TRANSFORMS, &m_viewTransforms);
        m_effects.SetEnabledDefines({EffectDefine::VIEW_TRANSFORMS, EffectDefine::ANIMATION_VERTEX});
        Matrix4x4 projection = Matrix4x4::Identity();
        projection.m[0][0] = 1.0f / 32.0f;
        projection.m[1][1] = 1.0f / 16.0f;
        projection.m[2][2] = -0.001f;
        m_viewTransforms.m_projection = projection;
        m_viewTransforms.m_camera = Vector3(0.0f, 0.0f, 100.0f);
        m_view.projectionMatrix = projection;
        m_view.cameraPosition = m_viewTransforms.m_camera;
        m_main.type = RENDER_PASS_MAIN;
        m_view.renderPasses = {&m_main};
        m_view.viewKindFlags = BillboardBatchInstance::VIEW_MASK_BILLBOARDS;
        m_view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_effects.UnregisterEffect(EffectDefine::VIEW_TRANSFORMS);
    }

    // One part of billboards at `places`, coloured, blended, uploaded.
    static void Build(BillboardBatchInstance& instance, const std::vector<BillboardPlace>& places)
    {
        static constexpr uint16_t COLOURS[] = {0x03C0, 0x2BC0, 0x57C0, 0xABC0};
        BillboardBodyDesc desc;
        for (size_t i = 0; i < places.size(); ++i) {
            BillboardDesc billboard;
            billboard.x = places[i].x;
            billboard.y = places[i].y;
            billboard.width = places[i].halfWidth;
            billboard.height = places[i].halfHeight;
            billboard.colour = COLOURS[i % 4];
            billboard.bone = places[i].bone;
            billboard.billboardLabel = places[i].billboardLabel;
            desc.billboards.push_back(billboard);
        }
        const Bytes bytes = WriteBillboardBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        BillboardBatch& batch = instance.GetBatch();
        ASSERT_EQ(batch.Decode(packet), BillboardBatch::DecodeResult::OK);
        const auto count = static_cast<int32_t>(places.size());
        BatchPartRecord record;
        record.m_modelID = 1;
        record.m_partTag = 0;
        record.m_materialID = 0;
        record.m_secondMaterialID = -1;
        record.m_lightness = 64;
        record.m_lodRanges[0] = {0, count * 6};
        record.m_firstVertex = 0;
        record.m_vertexEnd = count * 4;
        instance.GetParts().assign(1, record);
        batch.ApplyColours(0, static_cast<uint32_t>(count) * 6);
        MaterialSettings material;
        material.m_valid = true;
        material.m_blendMode = 2;
        instance.ApplyMaterial(material);
        batch.GetBoundingBox() = AABB(Vector3(-32.0f, -16.0f, -1.0f), Vector3(32.0f, 16.0f, 1.0f));
        batch.CreateBuffers();
        instance.SetLowPrecision(batch.IsLowPrecision());
    }

    // Queues the instance in the main pass, draws its item into a cleared
    // frame and returns the picture.
    golden::Image Draw(BillboardBatchInstance& instance)
    {
        instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
        const RenderQueue& queue = m_queues.GetQueue(RENDER_PASS_MAIN, 2);
        EXPECT_EQ(queue.GetSize(), 1u);
        if (queue.GetSize() != 1) {
            m_queues.ClearAll();
            return {};
        }
        auto* pItem = static_cast<BillboardBatchRenderItem*>(queue.GetEntries()[0].pItem);
        const ShaderSlot& slot = instance.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN);
        slot.GetShader()->WaitForCompile();
        slot.GetShader()->PollReady(m_effects);
        EXPECT_TRUE(slot.GetShader()->IsReady());

        RenderContext& context = Context();
        DrawFrame frame;
        EXPECT_TRUE(OpenFrame(frame));
        pItem->Draw(*s_renderers, frame.state, m_view, RENDER_PASS_MAIN, m_effects);
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        m_queues.ClearAll();
        return image;
    }

    // The number of pixels that are not the cleared black.
    static size_t LitPixels(const golden::Image& image)
    {
        size_t lit = 0;
        for (size_t i = 0; i + 3 < image.m_rgba.size(); i += 4) {
            lit += (image.m_rgba[i] | image.m_rgba[i + 1] | image.m_rgba[i + 2]) != 0 ? 1 : 0;
        }
        return lit;
    }

    static inline std::unique_ptr<ShaderGeneratorRegistry> s_registry;
    static inline std::unique_ptr<ShaderCache> s_cache;
    static inline std::unique_ptr<RendererSet> s_renderers;
    SceneEffects m_effects;
    effects_testing::ViewTransformsEffect m_viewTransforms;
    SceneRenderPass m_main;
    SceneViewData m_view;
    SceneRenderQueues m_queues;
};

constexpr uint16_t NO_BONE = 0xFFFF;

// Without an animation state the renderer sends the shared identity bones:
// billboards on bones stand where the same billboards without bones do.
TEST_F(BillboardBoneDrawTest, IdentityBonesLeaveBillboardsInPlace)
{
    Model model;
    BillboardBatchInstance plain(&model, 1);
    Build(plain, {{-20.0f, -6.0f, NO_BONE}, {0.0f, -6.0f, NO_BONE}, {20.0f, 5.0f, NO_BONE}});
    BillboardBatchInstance skinned(&model, 1);
    Build(skinned, {{-20.0f, -6.0f, 20}, {0.0f, -6.0f, 21}, {20.0f, 5.0f, 22}});
    ASSERT_EQ(skinned.GetBatch().GetBoneCount(), 4);

    const golden::Image expected = Draw(plain);
    const golden::Image posed = Draw(skinned);
    ASSERT_FALSE(posed.m_rgba.empty());
    EXPECT_TRUE(skinned.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines().Test(
        EffectDefine::ANIMATION_VERTEX));
    EXPECT_EQ(LitPixels(expected), 3u * 36u) << "three 6 x 6 billboards";
    EXPECT_TRUE(posed.m_rgba == expected.m_rgba);
}

// Bone 20 stays at identity, bone 21 moves its billboard up by 10 and
// bone 22 turns its billboard's centre a quarter turn about z and moves it:
// each billboard lands where the bone's own transform puts its centre.
TEST_F(BillboardBoneDrawTest, EachBoneMovesItsOwnBillboard)
{
    const std::vector<BillboardPlace> places = {{-20.0f, -6.0f, 20}, {0.0f, -6.0f, 21}, {20.0f, -6.0f, 22}};
    BoneTransform up = BoneTransform::Identity();
    up.rows[3][1] = 10.0f;
    // x goes to y, y to -x, then (16, -20): (20, -6) goes to (22, 0).
    const BoneTransform turned = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {16, -20, 0}}};
    const std::array<BoneTransform, 3> pose = {BoneTransform::Identity(), up, turned};

    Model model;
    BillboardBatchInstance skinned(&model, 1);
    Build(skinned, places);
    const BillboardBatch& batch = skinned.GetBatch();
    ASSERT_EQ(batch.GetBoneCount(), 4);
    // The instance's own values are what the renderer sends while an
    // attached state has nothing to give (it has not played yet).
    AnimationState state;
    skinned.SetAnimationState(&state);
    VertexTransformData& transforms = skinned.GetVertexTransforms();
    transforms.Reserve(batch.GetBoneCount(), uint64_t(batch.GetFaceLabelCount()) * 4,
                       uint64_t(batch.GetBillboardLabelCount()) * 8);
    std::vector<BillboardPlace> movedPlaces;
    for (size_t i = 0; i < places.size(); ++i) {
        const auto it = batch.GetBoneIDMap().find(places[i].bone);
        ASSERT_NE(it, batch.GetBoneIDMap().end());
        ASSERT_LT(it->second, transforms.GetBoneCount());
        transforms.Bones()[it->second] = pose[i];
        float centre[3] = {places[i].x, places[i].y, 0.0f};
        pose[i].TransformPoint(centre);
        movedPlaces.push_back({centre[0], centre[1], NO_BONE});
    }
    ASSERT_FLOAT_EQ(movedPlaces[1].y, 4.0f);
    ASSERT_FLOAT_EQ(movedPlaces[2].x, 22.0f);
    ASSERT_FLOAT_EQ(movedPlaces[2].y, 0.0f);

    BillboardBatchInstance unmoved(&model, 1);
    Build(unmoved, {{-20.0f, -6.0f, NO_BONE}, {0.0f, -6.0f, NO_BONE}, {20.0f, -6.0f, NO_BONE}});
    BillboardBatchInstance moved(&model, 1);
    Build(moved, movedPlaces);

    const golden::Image expected = Draw(moved);
    const golden::Image posed = Draw(skinned);
    skinned.SetAnimationState(nullptr);
    ASSERT_FALSE(posed.m_rgba.empty());
    EXPECT_EQ(LitPixels(expected), 3u * 36u);
    EXPECT_FALSE(expected.m_rgba == Draw(unmoved).m_rgba) << "the pose moves two billboards";
    EXPECT_TRUE(posed.m_rgba == expected.m_rgba);
}

// Billboard labels move, scale and turn their quads within the camera
// plane. Slot values as the animation writes them (translation x, y, scale
// x, y, rotation): the default leaves its quad in place, (4, 10) moves one,
// and a scale of (2, 1) turned a quarter turn stands one upright, twice as
// tall as wide. The first two labels' slots are 1 and 2: the quads read the
// rows the renderer sent for them, not their neighbours'.
TEST_F(BillboardBoneDrawTest, BillboardLabelsMoveScaleAndTurnTheirQuads)
{
    m_effects.SetEnabledDefines(
        {EffectDefine::VIEW_TRANSFORMS, EffectDefine::ANIMATION_VERTEX, EffectDefine::ANIMATION_BILLBOARD});
    const std::vector<BillboardPlace> places = {
        {-20.0f, -6.0f, 20, 30}, {0.0f, -6.0f, 21, 31}, {20.0f, -6.0f, 22, 32}};
    const float quarterTurn = 1.57079633f;
    const std::array<std::array<float, 8>, 3> values = {{
        {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {4.0f, 10.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 2.0f, 1.0f, quarterTurn, 0.0f, 0.0f, 0.0f},
    }};

    Model model;
    BillboardBatchInstance labelled(&model, 1);
    Build(labelled, places);
    const BillboardBatch& batch = labelled.GetBatch();
    ASSERT_EQ(batch.GetBillboardLabelCount(), 4);
    AnimationState state;
    labelled.SetAnimationState(&state);
    VertexTransformData& transforms = labelled.GetVertexTransforms();
    transforms.Reserve(batch.GetBoneCount(), uint64_t(batch.GetFaceLabelCount()) * 4,
                       uint64_t(batch.GetBillboardLabelCount()) * 8);
    for (size_t i = 0; i < places.size(); ++i) {
        const auto it = batch.GetBillboardLabelIDMap().find(places[i].billboardLabel);
        ASSERT_NE(it, batch.GetBillboardLabelIDMap().end());
        ASSERT_EQ(it->second, i + 1);
        std::copy(values[i].begin(), values[i].end(), transforms.BillboardLabels().begin() + 8 * it->second);
    }

    BillboardBatchInstance moved(&model, 1);
    Build(moved, {{-20.0f, -6.0f, NO_BONE}, {4.0f, 4.0f, NO_BONE}, {20.0f, -6.0f, NO_BONE, NO_BONE, 3.0f, 6.0f}});

    const golden::Image expected = Draw(moved);
    const golden::Image posed = Draw(labelled);
    labelled.SetAnimationState(nullptr);
    ASSERT_FALSE(posed.m_rgba.empty());
    EXPECT_TRUE(labelled.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines().Test(
        EffectDefine::ANIMATION_BILLBOARD));
    EXPECT_EQ(LitPixels(expected), 36u + 36u + 72u);
    EXPECT_TRUE(posed.m_rgba == expected.m_rgba);
}

} // namespace
