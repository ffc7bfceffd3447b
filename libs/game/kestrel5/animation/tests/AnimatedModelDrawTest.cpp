// The animated model drawn on the headless driver: a writer-made model with
// a bone, a sequence built through the asset builder on the real pool, the
// animated model playing it, and its drawables queued and drawn through the
// geometry renderer, posed by the bone transforms of the animation state.

#include "libs/game/kestrel5/animation/AnimatedModel.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/config/seqtype/tests/SeqTypeFixture.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using namespace zun;
using namespace zun::graphics;
using zun::game::AnimatedModel;
using zun::game::AssetBuilder;
using ModelPtr = AnimatedModel::ModelPtr;

// Stand-ins for the engine's model-geometry generators: the batch's
// positions, with ANIMATION_VERTEX moved by the vertex's bone (position w
// holds label * 256 + bone; three vectors a bone hold its four rows of
// three: the x, y and z axis rows, then the translation), and the vertex
// colours.
class SkinnedGeometryGenerator final : public ShaderGenerator {
public:
    explicit SkinnedGeometryGenerator(uint32_t stage)
        : ShaderGenerator(EffectDefines(), EffectDefines::FromWords(~uint64_t(0), ~uint64_t(0)))
        , m_stage(stage)
    {
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text =
            BeginSource(m_stage, m_stage == SHADER_STAGE_VERTEX ? VERTEX_PRECISIONS : PIXEL_PRECISIONS, defines);
        if (m_stage == SHADER_STAGE_VERTEX) {
            text << "attribute vec4 aVertexPosition_BoneLabel;\n"
                    "attribute vec4 aVertexColour;\n"
                    "uniform float uVertexScale;\n"
                    "#if defined(ANIMATION_VERTEX)\n"
                    "uniform vec4 uBoneTransforms[168];\n"
                    "#endif\n"
                    "varying vec4 vColour;\n"
                    "void main() {\n"
                    "  vec3 p = aVertexPosition_BoneLabel.xyz * uVertexScale;\n"
                    "#if defined(ANIMATION_VERTEX)\n"
                    "  float label = floor(aVertexPosition_BoneLabel.w / 256.0);\n"
                    "  int i = int(aVertexPosition_BoneLabel.w - label * 256.0) * 3;\n"
                    "  vec4 a = uBoneTransforms[i];\n"
                    "  vec4 b = uBoneTransforms[i + 1];\n"
                    "  vec4 c = uBoneTransforms[i + 2];\n"
                    "  p = p.x * a.xyz + p.y * vec3(a.w, b.xy) + p.z * vec3(b.zw, c.x) + c.yzw;\n"
                    "#endif\n"
                    "  vColour = aVertexColour;\n"
                    "  gl_Position = vec4(p.xy / 100.0, 0.0, 1.0);\n"
                    "}\n";
        } else {
            text << "varying vec4 vColour;\n"
                    "void main() { gl_FragColor = vec4(vColour.rgb, 1.0); }\n";
        }
        return text.GetText();
    }

private:
    uint32_t m_stage;
};

// The first column of the middle row whose pixel is mostly blue (or red
// with `red`), or -1.
int32_t FirstColumn(const golden::Image& image, bool red)
{
    const uint32_t row = image.m_height / 2;
    for (uint32_t x = 0; x < image.m_width; ++x) {
        const uint8_t* pPixel = &image.m_rgba[(size_t(row) * image.m_width + x) * 4];
        const uint8_t main = red ? pPixel[0] : pPixel[2];
        const uint8_t other = red ? pPixel[2] : pPixel[0];
        if (main > 128 && other < 64) {
            return int32_t(x);
        }
    }
    return -1;
}

class DrawnAnimatedModel final : public AnimatedModel {
public:
    using AnimatedModel::AnimatedModel;

    ModelPtr model;
    int32_t seqID = -1;

protected:
    void OnOverrideEnded(int32_t) override {}
    bool KeepFinishedOverride(int32_t) override { return false; }
    bool GetRequestedModels(Models& out, int32_t seqID_) override
    {
        out = {model, seqID_ == -1 ? nullptr : model};
        return seqID_ == -1 || seqID_ == seqID;
    }
    bool GetOverrideModels(Models&, int32_t) override { return false; }
};

// One headless device, a shader cache over the stand-in generators and a
// renderer set for the suite, over the sequences of the sequence fixture.
class AnimatedModelDrawTest : public zun::game::testing_seqtype::SeqTypeFixture {
protected:
    static constexpr int32_t SEQ = 12;
    // Base 10's transform 0 (a translation of label 0) by x = 60.
    static constexpr int32_t POSE_FRAMESET = 9;

    static void SetUpTestSuite()
    {
        s_fixture = std::make_unique<render_testing::RenderFixture>();
        if (!s_fixture->m_initialised) {
            return;
        }
        s_registry = std::make_unique<ShaderGeneratorRegistry>();
        for (const ShaderType type : {ShaderType::MODEL_GEOMETRY, ShaderType::MODEL_GEOMETRY_HIGHLIGHT,
                                      ShaderType::MODEL_GEOMETRY_DEPTH, ShaderType::MODEL_GEOMETRY_SHADOW,
                                      ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW}) {
            s_registry->Register(type, std::make_unique<SkinnedGeometryGenerator>(SHADER_STAGE_VERTEX),
                                 std::make_unique<SkinnedGeometryGenerator>(SHADER_STAGE_PIXEL));
        }
        s_cache = std::make_unique<ShaderCache>(*s_registry);
        s_renderers = std::make_unique<RendererSet>(s_fixture->Context(), *s_cache);
    }
    static void TearDownTestSuite()
    {
        s_renderers = nullptr;
        s_cache = nullptr;
        s_registry = nullptr;
        s_fixture = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised) << "no render device";
        SeqTypeFixture::SetUp();
        s_fixture->Context().Lock();
        m_locked = true;
        testcontent::Ks5FrameDesc pose;
        pose.baseId = 10;
        pose.flags = {1};
        pose.values = {60};
        m_frames.AddFile(POSE_FRAMESET, 0, testcontent::WriteKs5Frame(pose));
        m_pool = std::make_unique<ThreadPool>(2, "animated-model-draw-test");
        m_builder = std::make_unique<AssetBuilder>(m_pool.get());
        OpenAll();
        auto sequence = Record(SEQ);
        sequence->m_frameIds = {POSE_FRAMESET << 16};
        sequence->m_frameDurations = {100};
        ASSERT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
        m_view.viewKindFlags = forwardLightingPass;
        m_view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
        m_pass.type = RENDER_PASS_MAIN;
        m_view.renderPasses = {&m_pass};
        // The scene draws vertex colours and lets models animate their
        // vertices.
        m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR, EffectDefine::ANIMATION_VERTEX});
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_animated = nullptr;
        m_builder = nullptr;
        m_pool = nullptr;
        m_model = nullptr;
        if (m_locked) {
            s_fixture->Context().Unlock();
        }
        SeqTypeFixture::TearDown();
    }

    // Two quads side by side: the left one (red) without a bone, the right
    // one (blue) on bone 0, which label 0's transforms move; decoded,
    // coloured and uploaded.
    void BuildModel()
    {
        testcontent::GeometryBodyDesc body;
        body.lods.emplace_back();
        body.boneIds = true;
        const uint16_t colours[] = {0x03C0, 0xABC0};
        for (uint16_t q = 0; q < 2; ++q) {
            for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) {
                body.lods[0].push_back(static_cast<uint16_t>(q * 4 + corner));
            }
            for (int corner = 0; corner < 4; ++corner) {
                testcontent::GeometryVertexDesc vertex;
                vertex.position = {static_cast<int16_t>(-90 + q * 60 + (corner & 1) * 40),
                                   static_cast<int16_t>((corner >> 1) ? 40 : -40), 0};
                vertex.boneId = q == 0 ? 0xFFFF : 0;
                body.vertices.push_back(vertex);
            }
            body.faceColours.push_back(colours[q]);
            body.faceColours.push_back(colours[q]);
        }
        testcontent::ModelPacketDesc desc;
        desc.geometry.push_back(testcontent::GeometrySection(body));
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        m_model = vmk::make_shared<Model>();
        ASSERT_EQ(m_model->Decode(packet), ModelDecodeStatus::OK);
        m_model->StartTransform();
        m_model->EndTransform(false); // a serial number of its own
        m_model->SetModelID(5, false);
        GeometryBatchInstance& instance = *m_model->GetGeometryInstances()[0];
        MaterialSettings opaque;
        opaque.m_valid = true;
        instance.ApplyMaterial(&opaque, false);
        GeometryBatch& batch = instance.GetBatch();
        ASSERT_EQ(batch.GetBoneCount(), 2u) << "no bone and bone 0";
        batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
        m_model->CalculateBounds();
        ModelTestAccess::SetState(*m_model, ModelConstructedState::DATA_MAT_AND_ATLAS);
        m_model->Upload();
    }

    bool Update(int32_t cycle) { return m_animated->Update(m_frame, cycle, false, 0); }

    // Queues the animated model's drawables, draws the main pass into a
    // cleared frame and returns the picture.
    golden::Image Draw()
    {
        m_queues.ClearAll();
        m_animated->AddDrawables(m_queues, *s_renderers, m_view, m_effects);
        RenderContext& context = s_fixture->Context();
        RenderStateCaches caches(8, 8, 8);
        EXPECT_TRUE(context.BeginFrame());
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        context.SetRenderTargets(nullptr);
        context.ClearColour(&black, 1);
        RasterStateDesc rasterDesc;
        rasterDesc.m_CullMode = 0;
        RasterState noCulling(rasterDesc);
        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pRasterState = &noCulling;
        pipeline.m_pDepthStencilState =
            &s_fixture->m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        size_t drawn = 0;
        for (uint32_t queue = 0; queue < SceneRenderQueues::QUEUES_PER_PASS; ++queue) {
            for (const RenderQueueEntry& entry : m_queues.GetQueue(RENDER_PASS_MAIN, queue).GetEntries()) {
                auto* pItem = static_cast<GeometryBatchRenderItem*>(entry.pItem);
                const auto& pShader =
                    pItem->GetInstance()->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetShader();
                EXPECT_NE(pShader, nullptr);
                if (pShader == nullptr) {
                    continue;
                }
                pShader->WaitForCompile();
                pShader->PollReady(m_effects);
                EXPECT_TRUE(pShader->IsReady());
                pItem->Draw(*s_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
                ++drawn;
            }
        }
        EXPECT_EQ(drawn, 1u) << "the model's one geometry instance";
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        return image;
    }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    static inline std::unique_ptr<ShaderGeneratorRegistry> s_registry;
    static inline std::unique_ptr<ShaderCache> s_cache;
    static inline std::unique_ptr<RendererSet> s_renderers;

    bool m_locked = false;
    std::unique_ptr<ThreadPool> m_pool;
    std::unique_ptr<AssetBuilder> m_builder;
    AnimationState m_state;
    ModelPtr m_model;
    std::unique_ptr<DrawnAnimatedModel> m_animated;
    uint32_t m_frame = 1;
    SceneEffects m_effects;
    SceneViewData m_view;
    SceneRenderPass m_pass;
    SceneRenderQueues m_queues;
};

TEST_F(AnimatedModelDrawTest, ThePlayedSequenceMovesTheBoneOfTheDrawnModel)
{
    BuildModel();
    AnimatedModel::Config config;
    config.pBuilder = m_builder.get();
    config.pConfigProvider = m_configProvider.get();
    config.pAnimationState = &m_state;
    m_animated = std::make_unique<DrawnAnimatedModel>(std::move(config));
    m_animated->model = m_model;
    m_animated->seqID = SEQ;

    // Nothing requested: the model shows unposed, its bone at identity.
    ASSERT_TRUE(Update(100));
    ASSERT_EQ(m_animated->GetModel(), m_model);
    const golden::Image unposed = Draw();
    EXPECT_TRUE(golden::MatchesGolden("models/animated-model-unposed", unposed));

    // The sequence, built on the pool, plays: the state's slot 0 holds it
    // and the model is attached to the state.
    m_animated->RequestAnimation(SEQ, false, false);
    bool playing = false;
    for (int i = 0; i < 200000 && !playing; ++i) {
        Update(100);
        playing = m_animated->GetRequestedAnimation().m_active.m_seqID == SEQ;
        if (!playing) {
            m_builder->Update();
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(playing);
    ASSERT_TRUE(m_state.IsSlotSet(AnimatedModel::REQUESTED_SLOT));
    ASSERT_EQ(m_model->GetGeometryInstances()[0]->GetAnimationState(), &m_state);
    m_state.StartAsyncUpdate(m_model->GetLabelTable(), m_pool.get());

    // The blue quad moves right by 60 units; the red one, without a bone,
    // stays.
    const golden::Image posed = Draw();
    EXPECT_TRUE(golden::MatchesGolden("models/animated-model-posed", posed));
    EXPECT_NE(posed.m_rgba, unposed.m_rgba) << "the pose moves the geometry";
    // 60 units of the 200 across the 64-pixel frame: 19 or 20 columns.
    EXPECT_EQ(FirstColumn(posed, true), FirstColumn(unposed, true));
    ASSERT_NE(FirstColumn(unposed, false), -1);
    EXPECT_NEAR(FirstColumn(posed, false) - FirstColumn(unposed, false), 19.2, 1.0);
}

} // namespace
