// How work of other threads reaches the render context: queued commands run
// on the context's thread at its drain points, waiters are released when the
// context goes, and queued work asks whether the resources it names live.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

// Every wait on the other thread ends here; a hang fails the test instead.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.m_initialised); }

    RenderContext& Context() { return m_fixture.Context(); }

    // One frame begun and ended on the context's thread; whether it began.
    bool RunFrame()
    {
        Context().Lock();
        const bool began = Context().BeginFrame();
        Context().EndFrame();
        Context().Unlock();
        return began;
    }

    // Where the commands ran, in order: "name@context" or "name@other".
    void Note(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(name + (Context().IsContextThread() ? "@context" : "@other"));
    }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }

    RenderFixture m_fixture;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(RenderCommandTest, OtherThreadsCommandsRunInOrderOnTheContextThreadWhenAFrameBegins)
{
    std::thread worker([this] {
        for (const char* name : {"a", "b", "c"}) {
            Context().ExecuteOrRecord([this, name](RenderContext& context) {
                EXPECT_TRUE(context.IsLocked());
                Note(name);
            });
        }
    });
    worker.join();
    EXPECT_TRUE(Log().empty()) << "nothing runs before the drain point";
    EXPECT_EQ(Context().GetPendingCommandCount(), 3u);

    // The context's own commands do not wait behind the queue.
    Context().ExecuteOrRecord([this](RenderContext&) { Note("own"); });
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(Log(), (std::vector<std::string>{"own@context", "a@context", "b@context", "c@context"}));
    EXPECT_EQ(Context().GetPendingCommandCount(), 0u);
    EXPECT_FALSE(Context().IsLocked());
}

TEST_F(RenderCommandTest, ALostContextKeepsTheQueueUntilItIsReadyAgain)
{
    Context().SetReadyState(RenderContextReadyState::STATE_LOST);
    std::thread worker([this] { Context().ExecuteOrRecord([this](RenderContext&) { Note("queued"); }); });
    worker.join();
    EXPECT_FALSE(RunFrame());
    EXPECT_TRUE(Log().empty()) << "no GL work while the application is in the background";

    Context().SetReadyState(RenderContextReadyState::STATE_READY);
    EXPECT_TRUE(RunFrame());
    EXPECT_EQ(Log(), (std::vector<std::string>{"queued@context"}));
}

TEST_F(RenderCommandTest, RunOnContextThreadFromAnotherThreadWaitsUntilTheTaskRan)
{
    std::atomic<int> result{0};
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        ran = Context().RunOnContextThread(
            [&result](RenderContext& context) {
                EXPECT_TRUE(context.IsContextThread());
                EXPECT_TRUE(context.IsLocked());
                result = 42;
            },
            true);
        returned = true;
    });
    ASSERT_TRUE(WaitUntil([this] { return Context().GetPendingCommandCount() == 1; }));
    EXPECT_FALSE(returned.load());
    // The GPU-wait drain point: Finish runs the queue first.
    Context().Finish();
    worker.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(result.load(), 42);
}

TEST_F(RenderCommandTest, ShutdownDropsQueuedWorkAndReleasesItsWaiters)
{
    std::atomic<int> ranCount{0};
    std::atomic<int> waiterResult{-1};
    std::thread waiter([&] {
        waiterResult = Context().RunOnContextThread([&ranCount](RenderContext&) { ++ranCount; }) ? 1 : 0;
    });
    ASSERT_TRUE(WaitUntil([this] { return Context().GetPendingCommandCount() == 1; }));

    // Shutdown runs what was queued before it: the waiter's task runs.
    RenderContext& context = Context();
    context.Shutdown();
    waiter.join();
    EXPECT_EQ(waiterResult.load(), 1);
    EXPECT_EQ(ranCount.load(), 1);

    // After it, nothing can run: later work is dropped and its waiter told.
    std::thread late([&] {
        waiterResult = context.RunOnContextThread([&ranCount](RenderContext&) { ++ranCount; }) ? 1 : 0;
        context.ExecuteOrRecord([&ranCount](RenderContext&) { ++ranCount; });
    });
    late.join();
    EXPECT_EQ(waiterResult.load(), 0);
    EXPECT_EQ(ranCount.load(), 1);
    EXPECT_EQ(context.GetPendingCommandCount(), 0u);
}

TEST_F(RenderCommandTest, DestroyingTheContextsReleasesAWaiterWhoseTaskNeverRan)
{
    Context().SetReadyState(RenderContextReadyState::STATE_LOST);
    std::atomic<int> waiterResult{-1};
    bool taskRan = false;
    std::thread waiter([&] {
        waiterResult = Context().RunOnContextThread([&taskRan](RenderContext&) { taskRan = true; }) ? 1 : 0;
    });
    ASSERT_TRUE(WaitUntil([this] { return Context().GetPendingCommandCount() == 1; }));
    // The device's shutdown path: a lost context's queue still runs at
    // Shutdown, as its GL context exists.
    m_fixture.m_device->DestroyRenderContexts();
    waiter.join();
    EXPECT_EQ(waiterResult.load(), 1);
    EXPECT_TRUE(taskRan);
}

TEST_F(RenderCommandTest, ACommandThatDrainsAgainDoesNotOvertakeItsBatch)
{
    std::thread worker([this] {
        Context().ExecuteOrRecord([this](RenderContext& context) {
            Note("first");
            // Finish is a drain point, but inside a drain it runs nothing.
            context.Finish();
            Note("first done");
        });
        Context().ExecuteOrRecord([this](RenderContext&) { Note("second"); });
    });
    worker.join();
    EXPECT_EQ(Context().ExecutePendingCommands(), 2u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"first@context", "first done@context", "second@context"}));
}

// A resource with mark-as-dead tracking, as buffers and textures are.
class TrackedResource final : public RenderResource {
public:
    TrackedResource() : RenderResource(true) {}
    ~TrackedResource() override
    {
        if (!IsMarkedDead()) {
            MarkAsDead();
        }
    }
};

TEST_F(RenderCommandTest, QueuedWorkSeesWhetherTheResourceItNamesStillLives)
{
    auto resource = std::make_unique<TrackedResource>();
    const RenderResourceRef ref = resource->GetRef();
    EXPECT_TRUE(Context().IsResourceAlive(ref));
    EXPECT_TRUE(Context().IsResourceAlive(*resource));

    std::vector<bool> seen;
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            Context().ExecuteOrRecord(
                [ref, &seen](RenderContext& context) { seen.push_back(context.IsResourceAlive(ref)); });
        }
    });
    worker.join();
    EXPECT_EQ(Context().ExecutePendingCommands(), 2u);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));

    // Marked dead, then alive again (a buffer destroyed and created anew).
    resource->MarkAsDead();
    EXPECT_FALSE(Context().IsResourceAlive(ref));
    EXPECT_FALSE(Context().IsResourceAlive(*resource));
    resource->MarkAsAlive();
    EXPECT_TRUE(Context().IsResourceAlive(ref));

    // Destroyed while work naming it waits in the queue.
    seen.clear();
    std::thread again([&] {
        Context().ExecuteOrRecord([ref, &seen](RenderContext& context) { seen.push_back(context.IsResourceAlive(ref)); });
    });
    again.join();
    resource = nullptr;
    EXPECT_EQ(Context().ExecutePendingCommands(), 1u);
    EXPECT_EQ(seen, (std::vector<bool>{false}));
}

TEST(RenderResourceTest, ANewResourceAtADeadOnesAddressIsAnotherResource)
{
    alignas(TrackedResource) unsigned char storage[sizeof(TrackedResource)];
    auto* pFirst = new (storage) TrackedResource();
    const RenderResourceRef first = pFirst->GetRef();
    pFirst->~TrackedResource();
    auto* pSecond = new (storage) TrackedResource();
    const RenderResourceRef second = pSecond->GetRef();
    EXPECT_FALSE(RenderResource::IsAlive(first));
    EXPECT_TRUE(RenderResource::IsAlive(second));
    pSecond->~TrackedResource();
    EXPECT_FALSE(RenderResource::IsAlive(second));
    EXPECT_FALSE(RenderResource::IsAlive(RenderResourceRef{}));
}

} // namespace
