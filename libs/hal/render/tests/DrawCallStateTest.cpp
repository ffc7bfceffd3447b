// Draw-call states and the pools of their parts.

#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace zun;

class DrawCallStateTest : public ::testing::Test {
protected:
    std::unique_ptr<CommonRenderStates> m_states = std::make_unique<CommonRenderStates>();
    std::unique_ptr<RenderStateCaches> m_caches = std::make_unique<RenderStateCaches>(2, 2, 2);
};

TEST_F(DrawCallStateTest, PartsComeFromThePoolsOnFirstUseAndGoBackWithTheState)
{
    RenderStatePool<RenderPipelineState>& pipelines = m_caches->GetPipelinePool();
    {
        DrawCallState state;
        EXPECT_FALSE(state.HasRenderPipelineState());
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        EXPECT_TRUE(pipelines.Owns(&pipeline));
        EXPECT_EQ(&state.GetRenderPipelineState(), &pipeline);
        EXPECT_EQ(pipelines.GetFreeCount(), 1u);
        pipeline.m_pRasterState = &m_states->GetRasterState(3);
    }
    EXPECT_EQ(pipelines.GetFreeCount(), 2u);
    // Taken again, it comes reset.
    DrawCallState state;
    EXPECT_EQ(state.GetRenderPipelineState().m_pRasterState, &m_states->GetDefaultRasterState());
}

TEST_F(DrawCallStateTest, ACopyClonesThePartsIntoPooledOnes)
{
    DrawCallState original;
    original.GetRenderPipelineState().m_pBlendState = &m_states->GetBlendState(CommonRenderStates::BLEND_MULTIPLY_RED);
    Viewport viewport;
    viewport.m_Width = 7;
    original.GetOutputMergerState().m_Viewports.assign(1, viewport);
    DrawCallState copy(original);
    EXPECT_NE(copy.GetRenderPipelineStatePtr(), original.GetRenderPipelineStatePtr());
    EXPECT_EQ(copy.GetRenderPipelineState().m_pBlendState, original.GetRenderPipelineState().m_pBlendState);
    ASSERT_EQ(copy.GetOutputMergerState().m_Viewports.size(), 1u);
    EXPECT_EQ(copy.GetOutputMergerState().m_Viewports[0].m_Width, 7);
    EXPECT_FALSE(copy.HasInputAssemblerState()) << "the original had none";
    EXPECT_EQ(m_caches->GetPipelinePool().GetFreeCount(), 0u);
}

TEST_F(DrawCallStateTest, GivenPartsStayTheirGiversAndReplacedPooledOnesGoBack)
{
    RenderPipelineState mine;
    RenderStatePool<RenderPipelineState>& pipelines = m_caches->GetPipelinePool();
    {
        DrawCallState state;
        state.GetRenderPipelineState();
        EXPECT_EQ(pipelines.GetFreeCount(), 1u);
        state.SetRenderPipelineState(&mine);
        EXPECT_EQ(pipelines.GetFreeCount(), 2u);
        EXPECT_EQ(state.GetRenderPipelineStatePtr(), &mine);
        mine.m_pRasterState = &m_states->GetRasterState(2);
    }
    EXPECT_EQ(mine.m_pRasterState, &m_states->GetRasterState(2)) << "not reset: it never was the pool's";
    EXPECT_EQ(pipelines.GetFreeCount(), 2u);
}

TEST_F(DrawCallStateTest, AnEmptyPoolServesFromTheHeapAndCountsIt)
{
    RenderStatePool<OutputMergerState>& outputMergers = m_caches->GetOutputMergerPool();
    std::vector<std::unique_ptr<DrawCallState>> states;
    for (int i = 0; i < 3; ++i) {
        states.push_back(std::make_unique<DrawCallState>());
        states.back()->GetOutputMergerState().m_ClearFlags = CLEAR_COLOUR;
    }
    EXPECT_EQ(outputMergers.GetOverflowCount(), 1u);
    EXPECT_FALSE(outputMergers.Owns(states.back()->GetOutputMergerStatePtr()));
    states.clear();
    EXPECT_EQ(outputMergers.GetFreeCount(), 2u);
}

} // namespace

namespace {

TEST(RenderPipelineStateTest, TextureBindingsKeepTheirOrderRefuseDuplicatesAndGoWithReset)
{
    using namespace zun;
    CommonRenderStates states;
    RenderPipelineState pipeline;
    // Textures are only named, never touched: addresses of a table do.
    const std::vector<char> textures(11);
    const auto pTexture = [&textures](int i) { return reinterpret_cast<const render::Texture*>(&textures[i]); };
    const SamplerState* pSampler = &states.GetSamplerState(CommonRenderStates::SAMPLER_POINT_CLAMP);
    for (int i = 0; i < 11; ++i) {
        // The same unit twice with different textures is allowed.
        pipeline.AddTextureSampler(static_cast<uint32_t>(i / 2), pTexture(i), i, i % 2 == 0 ? pSampler : nullptr);
    }
    ASSERT_EQ(pipeline.m_TextureBindings.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(pipeline.m_TextureBindings[static_cast<size_t>(i)].m_pTexture, pTexture(i));
        EXPECT_EQ(pipeline.m_TextureBindings[static_cast<size_t>(i)].m_SamplerLocation, i);
    }
    // Equal in one field less is another binding; equal in all is fatal.
    pipeline.AddTextureSampler(0, pTexture(0), 0, nullptr);
    EXPECT_DEATH(pipeline.AddTextureSampler(0, pTexture(0), 0, pSampler),
                 "Attempting to add duplicate entry to RenderPipelineState");

    pipeline.m_pBlendState = &states.GetBlendState(CommonRenderStates::BLEND_MULTIPLY_RED);
    pipeline.Reset();
    EXPECT_TRUE(pipeline.m_TextureBindings.empty());
    EXPECT_EQ(pipeline.m_pBlendState, &states.GetDefaultBlendState());
    EXPECT_EQ(pipeline.m_pShaderProgram, nullptr);
}

} // namespace
