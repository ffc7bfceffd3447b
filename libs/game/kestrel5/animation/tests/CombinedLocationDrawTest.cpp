// A combined location drawn on the headless driver: two members merged
// into one model (a red quad, part 1, and a blue one, part 2), the blue one
// initially hidden; the entity's forward pass hands the model its hidden
// parts and only the red quad is drawn.

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;
using zun::game::CombinedLocation;
using zun::game::CombinedLocationEntry;

// Stand-ins for the engine's model-geometry generators: the batch's
// positions and vertex colours.
class FlatGeometryGenerator final : public ShaderGenerator {
public:
    explicit FlatGeometryGenerator(uint32_t stage)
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
                    "varying vec4 vColour;\n"
                    "void main() {\n"
                    "  vColour = aVertexColour;\n"
                    "  gl_Position = vec4(aVertexPosition_BoneLabel.xy * uVertexScale / 100.0, 0.0, 1.0);\n"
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

// Whether the middle row holds a mostly red (or blue) pixel.
bool HasColour(const golden::Image& image, bool red)
{
    const uint32_t row = image.m_height / 2;
    for (uint32_t x = 0; x < image.m_width; ++x) {
        const uint8_t* pPixel = &image.m_rgba[(size_t(row) * image.m_width + x) * 4];
        const uint8_t main = red ? pPixel[0] : pPixel[2];
        const uint8_t other = red ? pPixel[2] : pPixel[0];
        if (main > 128 && other < 64) {
            return true;
        }
    }
    return false;
}

class CombinedLocationDrawTest : public ::testing::Test {
protected:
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
            s_registry->Register(type, std::make_unique<FlatGeometryGenerator>(SHADER_STAGE_VERTEX),
                                 std::make_unique<FlatGeometryGenerator>(SHADER_STAGE_PIXEL));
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
        s_fixture->Context().Lock();
        m_locked = true;
        m_view.viewKindFlags = forwardLightingPass;
        m_view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
        m_pass.type = RENDER_PASS_MAIN;
        m_view.renderPasses = {&m_pass};
        m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR});
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_location = nullptr;
        m_model = nullptr;
        if (m_locked) {
            s_fixture->Context().Unlock();
        }
    }

    // One quad at x from `left`, coloured `colour`, its parts given `partId`.
    static vmk::shared_ptr<Model> Quad(int16_t left, uint16_t colour, uint32_t partId)
    {
        testcontent::GeometryBodyDesc body;
        body.lods.emplace_back();
        for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) {
            body.lods[0].push_back(corner);
        }
        for (int corner = 0; corner < 4; ++corner) {
            testcontent::GeometryVertexDesc vertex;
            vertex.position = {static_cast<int16_t>(left + (corner & 1) * 40),
                               static_cast<int16_t>((corner >> 1) ? 40 : -40), 0};
            body.vertices.push_back(vertex);
        }
        body.faceColours = {colour, colour};
        testcontent::ModelPacketDesc desc;
        desc.geometry.push_back(testcontent::GeometrySection(body));
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        auto model = vmk::make_shared<Model>();
        EXPECT_EQ(model->Decode(packet), ModelDecodeStatus::OK);
        model->StartTransform();
        model->EndTransform(false);
        model->SetModelID(partId, false);
        return model;
    }

    // The two quads merged into one uploaded model.
    void BuildModel()
    {
        m_model = Quad(-70, 0x03C0, 1);
        vmk::shared_ptr<Model> blue = Quad(30, 0xABC0, 2);
        m_model->StartTransform();
        m_model->Append(*blue);
        m_model->EndTransform(false);
        MaterialSettings opaque;
        opaque.m_valid = true;
        for (const auto& instance : m_model->GetGeometryInstances()) {
            instance->ApplyMaterial(&opaque, false);
            GeometryBatch& batch = instance->GetBatch();
            batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
        }
        // The part ranges the visibility list hides by.
        m_model->SortDrawParts();
        m_model->CalculateBounds();
        ModelTestAccess::SetState(*m_model, ModelConstructedState::DATA_MAT_AND_ATLAS);
        m_model->Upload();
    }

    // Renders the location's forward pass into a cleared frame.
    golden::Image Draw()
    {
        m_queues.ClearAll();
        zun::game::SceneRenderContext pass;
        pass.m_passFlags = CombinedLocation::PASS_FORWARD & 16u;
        pass.m_pQueues = &m_queues;
        pass.m_pRenderers = s_renderers.get();
        pass.m_pViewData = &m_view;
        pass.m_pEffects = &m_effects;
        m_location->Render(pass);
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
                pItem->Draw(*s_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
            }
        }
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        m_queues.ClearAll();
        return image;
    }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    static inline std::unique_ptr<ShaderGeneratorRegistry> s_registry;
    static inline std::unique_ptr<ShaderCache> s_cache;
    static inline std::unique_ptr<RendererSet> s_renderers;

    bool m_locked = false;
    vmk::shared_ptr<zun::game::MapScene> m_scene = vmk::make_shared<zun::game::MapScene>();
    vmk::shared_ptr<Model> m_model;
    vmk::shared_ptr<CombinedLocation> m_location;
    SceneEffects m_effects;
    SceneViewData m_view;
    SceneRenderPass m_pass;
    SceneRenderQueues m_queues;
};

TEST_F(CombinedLocationDrawTest, AnInitiallyHiddenMemberIsLeftOutOfTheMergedModel)
{
    BuildModel();
    CombinedLocationEntry red;
    red.m_partId = 1;
    CombinedLocationEntry blue;
    blue.m_partId = 2;
    blue.m_initiallyHidden = 1;
    m_location = CombinedLocation::Create(new GraphNode(8), m_scene, true, false, 1, 0, m_model,
                                          vmk::vector<CombinedLocationEntry>{red, blue});

    const golden::Image both = Draw();
    EXPECT_TRUE(HasColour(both, true));
    EXPECT_TRUE(HasColour(both, false));

    m_location->HideInitiallyHiddenParts();
    const golden::Image oneHidden = Draw();
    EXPECT_TRUE(golden::MatchesGolden("scene/combined-location-one-part-hidden", oneHidden));
    EXPECT_TRUE(HasColour(oneHidden, true));
    EXPECT_FALSE(HasColour(oneHidden, false)) << "the hidden member is not drawn";
}

} // namespace
