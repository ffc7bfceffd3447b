// The frame hand-off between a logic thread and the main thread: the two
// halves alternate over many frames with what the logic thread wrote
// arriving whole on the main thread, shutdown frees a waiting logic thread
// and keeps the barrier open, and window requests survive frames that only
// pass the barrier.

#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/ETRenderCore_RenderThread.h"
#include "libs/tidemark/etrendercore/FrameBarrier.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;

// Waits (with a deadline) until some party sits at the barrier.
bool WaitForWaiter(const FrameBarrier& barrier)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (barrier.GetWaitingCount() == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FrameHandOffTest : public ::testing::Test {
protected:
    void SetUp() override { ETRenderCore_RenderThread::Instance().RegisterRenderThread(m_core); }

    ETRenderCore m_core{nullptr, 0};
};

TEST_F(FrameHandOffTest, TheHalvesAlternateAndCarryEachFrameWhole)
{
    constexpr int FRAMES = 2000;
    std::thread logic([this] {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        for (int frame = 1; frame <= FRAMES; ++frame) {
            ETFrameData& data = m_core.GetLogicFrame();
            // Two fields of one frame: a torn hand-off would mix them.
            data.m_canvasWidth = frame;
            data.m_canvasHeight = -frame;
            KVRRenderer::Instance().EndLogicFrame();
            if (!KVRRenderer::Instance().PresentLogicFrame()) {
                return;
            }
        }
    });

    std::vector<const ETFrameData*> halves;
    int mismatches = 0;
    for (int frame = 1; frame <= FRAMES; ++frame) {
        KVRRenderer::Instance().RenderFrame(frame % 3 != 0);
        const ETFrameData& data = m_core.GetRenderFrame();
        if (data.m_canvasWidth != frame || data.m_canvasHeight != -frame) {
            ++mismatches;
        }
        halves.push_back(&data);
    }
    logic.join();
    EXPECT_EQ(mismatches, 0);
    for (size_t i = 1; i < halves.size(); ++i) {
        ASSERT_NE(halves[i], halves[i - 1]) << "frame " << i + 1 << " did not swap";
    }
    EXPECT_EQ(m_core.GetFrameBarrier().GetGeneration(), uint64_t(FRAMES));
    EXPECT_EQ(m_core.GetRenderFrame().m_frameNumber + 1, m_core.GetLogicFrame().m_frameNumber);
}

TEST_F(FrameHandOffTest, ReleaseFrameFreesAWaitingLogicThreadAndStaysOpen)
{
    std::atomic<int> results{-1};
    std::atomic<int> laterResults{-1};
    std::thread logic([&] {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        results = KVRRenderer::Instance().PresentLogicFrame() ? 1 : 0;
        // Once shut down, later frames pass without waiting.
        int passed = 0;
        for (int i = 0; i < 5; ++i) {
            passed += KVRRenderer::Instance().PresentLogicFrame() ? 0 : 1;
        }
        laterResults = passed;
    });
    ASSERT_TRUE(WaitForWaiter(m_core.GetFrameBarrier()));
    KVRRenderer::Instance().ReleaseFrame();
    logic.join();
    EXPECT_EQ(results, 0) << "the waiting logic thread is released without a meeting";
    EXPECT_EQ(laterResults, 5);
    // The main thread does not wait either.
    KVRRenderer::Instance().RenderFrame(true);
    EXPECT_TRUE(m_core.GetFrameBarrier().IsShutDown());
    EXPECT_EQ(m_core.GetFrameBarrier().GetGeneration(), 0u);
}

TEST_F(FrameHandOffTest, AMainThreadWaitingAtTheBarrierIsReleasedToo)
{
    std::thread releaser([this] {
        ASSERT_TRUE(WaitForWaiter(m_core.GetFrameBarrier()));
        KVRRenderer::Instance().ReleaseFrame();
    });
    KVRRenderer::Instance().RenderFrame(true);
    releaser.join();
    EXPECT_TRUE(m_core.GetFrameBarrier().IsShutDown());
}

TEST_F(FrameHandOffTest, AWindowRequestSurvivesAFrameThatOnlyPassesTheBarrier)
{
    std::thread logic([this] {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        m_core.RequestWindowSize(800, 600);
        EXPECT_TRUE(m_core.GetLogicFrame().HasWindowSizeRequest());
        KVRRenderer::Instance().PresentLogicFrame();
        EXPECT_FALSE(m_core.GetLogicFrame().HasWindowSizeRequest()) << "a new frame starts without requests";
        KVRRenderer::Instance().PresentLogicFrame();
    });
    KVRRenderer::Instance().RenderFrame(false);
    EXPECT_TRUE(m_core.GetRenderFrame().HasWindowSizeRequest());
    // Not applied: the next hand-off carries it on.
    KVRRenderer::Instance().RenderFrame(false);
    logic.join();
    const ETFrameData& frame = m_core.GetRenderFrame();
    EXPECT_TRUE(frame.HasWindowSizeRequest());
    EXPECT_EQ(frame.m_requestedWidth, 800);
    EXPECT_EQ(frame.m_requestedHeight, 600);
    // Applying (no window here) clears it.
    m_core.ApplyWindowRequests();
    EXPECT_FALSE(m_core.GetRenderFrame().HasWindowSizeRequest());
}

TEST_F(FrameHandOffTest, TheThreadChecksFailOffTheirThreads)
{
    std::thread other([] { ETRenderCore_LogicThread::Instance().RegisterLogicThread(); });
    other.join();
    EXPECT_DEATH(KVRRenderer::Instance().AssertLogicThread(), "IsLogicThread");
    std::thread offMain([] { EXPECT_FALSE(ETRenderCore_RenderThread::Instance().IsRenderThread()); });
    offMain.join();
    KVRRenderer::Instance().AssertRenderThread();
}

TEST(ETRenderCorePublishing, OnlyTheApplicationsCoreIsPublishedWhileItLives)
{
    EXPECT_EQ(ETRenderCore::GetInstance(), nullptr);
    {
        ETRenderCore standAlone;
        EXPECT_EQ(ETRenderCore::GetInstance(), nullptr);
        ETRenderCore core(nullptr, 0);
        EXPECT_EQ(ETRenderCore::GetInstance(), &core);
    }
    EXPECT_EQ(ETRenderCore::GetInstance(), nullptr);
}

} // namespace
