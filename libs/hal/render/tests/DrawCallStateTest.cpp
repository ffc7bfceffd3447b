// Draw-call states and the pools of their parts.

#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"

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
