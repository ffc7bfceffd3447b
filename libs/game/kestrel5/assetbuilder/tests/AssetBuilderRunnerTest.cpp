// The runner on a real thread pool, ticked on the main thread as a frame
// loop would: inputs not loaded yet, a missing input, cancels before the
// worker and while it holds the request's mutex, priority order, a main
// thread that waits for its workers, 1,000 jobs on 4 workers (run under the
// tsan preset too), and model handles.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/ModelReference.h"
#include "libs/game/kestrel5/assetbuilder/tests/TestJobs.h"
#include "libs/hal/thread/ThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using zun::DataStatus;
using zun::ThreadPool;
using zun::game::AssetBuilder;
using zun::game::AssetBuilderData;
using zun::game::AssetBuilderMain;
using zun::game::AssetBuilderWorker;
using zun::game::ModelReference;
using zun::game::testing_assetbuilder::g_resultsDroppedOffMain;
using zun::game::testing_assetbuilder::Gate;
using zun::game::testing_assetbuilder::MakeJob;
using zun::game::testing_assetbuilder::TestJob;

class AssetBuilderRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AssetBuilder::SetNextJobId(0);
        g_resultsDroppedOffMain = 0;
    }
    void TearDown() override { EXPECT_EQ(g_resultsDroppedOffMain.load(), 0) << "results dropped on a worker"; }

    // Frames until the job is finished (at most 30 s of frames).
    bool RunUntilFinished(AssetBuilder& builder, const vmk::shared_ptr<TestJob>& job)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (job->GetState() != AssetBuilderMain::STATE_FINISHED) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            builder.Update();
            std::this_thread::yield();
        }
        return true;
    }

    ThreadPool m_pool{4, "runner-test"};
};

TEST_F(AssetBuilderRunnerTest, ProcessIsAskedAgainNextFrameUntilReady)
{
    AssetBuilder builder(&m_pool);
    auto job = MakeJob(512, 21, 2);
    builder.SubmitJob(job);
    builder.Update();
    EXPECT_EQ(job->processCalls, 1);
    EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_PROCESSING);
    EXPECT_EQ(job->GetRequest(), nullptr);
    builder.Update();
    EXPECT_EQ(job->processCalls, 2);
    builder.Update();
    EXPECT_EQ(job->processCalls, 3);
    EXPECT_EQ(job->GetRequest().get(), job->GetInput().get()) << "READY published the request";
    ASSERT_TRUE(RunUntilFinished(builder, job));
    EXPECT_EQ(job->processCalls, 3);
    EXPECT_EQ(job->applied, 42);
    EXPECT_TRUE(builder.IsIdle());
    EXPECT_EQ(job.use_count(), 1) << "the runner keeps nothing of a finished job";
}

TEST_F(AssetBuilderRunnerTest, AMissingInputEndsTheJobWithoutAWorker)
{
    AssetBuilder builder(&m_pool);
    auto job = vmk::make_shared<TestJob>(1, nullptr);
    builder.SubmitJob(job);
    builder.Update();
    EXPECT_EQ(job->processCalls, 1);
    EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(job->GetRequest(), nullptr);
    EXPECT_EQ(job->applied, -1);
    EXPECT_TRUE(builder.IsIdle());
}

TEST_F(AssetBuilderRunnerTest, CancelledBeforeItsWorkerTheJobIsDropped)
{
    AssetBuilder builder(&m_pool);
    auto queued = MakeJob(5);
    auto waiting = MakeJob(6, 1, 1);
    builder.SubmitJob(queued);
    builder.SubmitJob(waiting);
    queued->Cancel();
    builder.Update();
    EXPECT_EQ(waiting->processCalls, 1);
    waiting->Cancel();
    builder.Update();
    builder.Update();
    EXPECT_TRUE(builder.IsIdle());
    EXPECT_EQ(queued->processCalls, 0);
    EXPECT_EQ(waiting->processCalls, 1);
    EXPECT_EQ(queued->GetInput(), nullptr) << "Cancel got the free mutex and released the data";
    EXPECT_NE(queued->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(queued.use_count(), 1);
}

TEST_F(AssetBuilderRunnerTest, CancelWhileTheWorkerHoldsTheMutexKeepsTheDataUntilItIsDone)
{
    AssetBuilder builder(&m_pool);
    Gate gate;
    auto job = MakeJob(1, 4, 0, &gate);
    builder.SubmitJob(job);
    builder.Update();
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_RUNNING);
    ASSERT_TRUE(gate.AwaitWorker());
    job->Cancel();
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_NE(job->GetInput(), nullptr) << "the worker holds the mutex: the data stays";
    EXPECT_NE(job->GetRequest(), nullptr);
    builder.Update();
    EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_RUNNING) << "the runner never waits for a worker";
    gate.Open();
    ASSERT_TRUE(RunUntilFinished(builder, job));
    EXPECT_EQ(job->applied, -1) << "a cancelled job drops the result";
    EXPECT_EQ(job->GetInput(), nullptr);
    EXPECT_EQ(job->GetRequest(), nullptr);
}

TEST_F(AssetBuilderRunnerTest, JobsStartInPriorityOrder)
{
    ThreadPool one(1, "runner-one");
    AssetBuilder builder(&one, 100, 8, 1);
    std::vector<int32_t> order;
    std::vector<vmk::shared_ptr<TestJob>> jobs;
    for (int32_t priority : {3, 9, 1, 9, 5}) {
        jobs.push_back(MakeJob(priority));
        jobs.back()->pOrder = &order;
        builder.SubmitJob(jobs.back());
    }
    for (const auto& job : jobs) {
        ASSERT_TRUE(RunUntilFinished(builder, job));
    }
    EXPECT_EQ(order, (std::vector<int32_t>{9, 9, 5, 3, 1}));
}

TEST_F(AssetBuilderRunnerTest, WaitForWorkersEndsOnceAPoolThreadRunsOutOfJobs)
{
    using namespace std::chrono_literals;
    ThreadPool two(2, "runner-two");
    AssetBuilder builder(&two);
    EXPECT_FALSE(builder.WaitForWorkers(30s)) << "no worker runs: it returns at once";
    Gate first;
    Gate second;
    std::vector<int32_t> order;
    auto held = MakeJob(5, 1, 0, &first);
    auto heldLonger = MakeJob(4, 2, 0, &second);
    auto quick = MakeJob(3, 3);
    for (const auto& job : {held, heldLonger, quick}) {
        job->pOrder = &order;
        builder.SubmitJob(job);
    }
    builder.Update();
    ASSERT_EQ(quick->GetState(), AssetBuilderMain::STATE_RUNNING) << "every ready job is handed out at once";
    ASSERT_TRUE(first.AwaitWorker());
    ASSERT_TRUE(second.AwaitWorker());
    EXPECT_FALSE(builder.WaitForWorkers(20ms)) << "both pool threads are busy";
    EXPECT_EQ(held->GetState(), AssetBuilderMain::STATE_RUNNING);

    // The freed thread runs the quick job too before the main side wakes;
    // one Update applies both, in the order they were handed out.
    first.Open();
    ASSERT_TRUE(builder.WaitForWorkers(30s));
    builder.Update();
    EXPECT_EQ(held->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(quick->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(heldLonger->GetState(), AssetBuilderMain::STATE_RUNNING);
    EXPECT_EQ(order, (std::vector<int32_t>{5, 3}));

    EXPECT_FALSE(builder.WaitForWorkers(20ms)) << "the last worker still runs";
    second.Open();
    ASSERT_TRUE(builder.WaitForWorkers(30s));
    builder.Update();
    EXPECT_TRUE(builder.IsIdle());
    EXPECT_EQ(heldLonger->applied, 4);
    EXPECT_EQ(order, (std::vector<int32_t>{5, 3, 4}));
}

TEST_F(AssetBuilderRunnerTest, DestroyingTheBuilderWaitsForItsRunningWorkers)
{
    Gate gate;
    auto job = MakeJob(1, 7, 0, &gate);
    std::thread opener;
    {
        AssetBuilder builder(&m_pool);
        builder.SubmitJob(job);
        builder.Update();
        ASSERT_TRUE(gate.AwaitWorker());
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gate.Open();
        });
    }
    opener.join();
    ASSERT_TRUE(job->GetInput()->m_mutex.try_lock()) << "the worker had returned";
    job->GetInput()->m_mutex.unlock();
    EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_RUNNING) << "never applied";
}

TEST_F(AssetBuilderRunnerTest, AThousandJobsOnFourWorkers)
{
    // Ticked as fast as it goes, and by a main thread that sleeps until its
    // workers need it.
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waiting" : "yielding");
        AssetBuilder builder(&m_pool, 2000, 256, 32);
        std::vector<vmk::shared_ptr<TestJob>> jobs;
        for (int32_t i = 0; i < 1000; ++i) {
            jobs.push_back(MakeJob(i % 13, i, i % 3));
            builder.SubmitJob(jobs.back());
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!builder.IsIdle() && std::chrono::steady_clock::now() < deadline) {
            builder.Update();
            if (waits) {
                builder.WaitForWorkers(std::chrono::milliseconds(100));
            } else {
                std::this_thread::yield();
            }
        }
        ASSERT_TRUE(builder.IsIdle());
        for (int32_t i = 0; i < 1000; ++i) {
            ASSERT_EQ(jobs[size_t(i)]->GetState(), AssetBuilderMain::STATE_FINISHED) << i;
            ASSERT_EQ(jobs[size_t(i)]->applied, 2 * i) << i;
        }
    }
}

// The model build job as the handles see it.
struct StandInModel {
    uint8_t state = 0;
    uint8_t GetConstructedState() const { return state; }
};

class StandInModelJob : public AssetBuilderMain {
public:
    StandInModelJob() : AssetBuilderMain(0, 0) {}
    const DataStatus* Process(void*, void*) override { return DataStatus::MISSING; }
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override { return nullptr; }
    vmk::shared_ptr<AssetBuilderData> GetResult() override { return nullptr; }

    vmk::shared_ptr<StandInModel> m_model;
    uint8_t m_constructAmount = 2;
};

TEST_F(AssetBuilderRunnerTest, ModelReferenceTakesTheFinishedJobsModel)
{
    const auto model = [](uint8_t state) {
        auto made = vmk::make_shared<StandInModel>();
        made->state = state;
        return made;
    };
    enum class Job { NONE, QUEUED, FINISHED, CANCELLED };
    const struct {
        const char* what;
        bool asset;
        Job job;
        uint8_t modelState; // 0: no model
        bool done;
        bool assetAfter;
        bool jobAfter;
    } cases[] = {
        {"asset without job", true, Job::NONE, 0, true, true, false},
        {"nothing", false, Job::NONE, 0, false, false, false},
        {"asset with a cancelled job", true, Job::CANCELLED, 2, false, false, false},
        {"job still queued", false, Job::QUEUED, 2, false, false, true},
        {"finished at the asked state", false, Job::FINISHED, 2, true, true, false},
        {"finished below the asked state", true, Job::FINISHED, 1, false, false, false},
        {"finished without a model", false, Job::FINISHED, 0, false, false, false},
        {"no asset, cancelled job with its model", false, Job::CANCELLED, 2, true, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        vmk::shared_ptr<StandInModelJob> job;
        if (test.job != Job::NONE) {
            job = vmk::make_shared<StandInModelJob>();
            job->SetState(test.job == Job::FINISHED ? AssetBuilderMain::STATE_FINISHED
                                                    : AssetBuilderMain::STATE_QUEUED);
            if (test.job == Job::CANCELLED) {
                job->Cancel();
            }
            if (test.modelState != 0) {
                job->m_model = model(test.modelState);
            }
        }
        ModelReference<StandInModelJob> reference(test.asset ? model(2) : nullptr, job);
        EXPECT_EQ(reference.IsTaskDone(), test.done);
        EXPECT_EQ(reference.GetAsset() != nullptr, test.assetAfter);
        EXPECT_EQ(reference.GetJob() != nullptr, test.jobAfter);
        if (test.job == Job::FINISHED && test.done) {
            EXPECT_EQ(reference.GetAsset().get(), job->m_model.get());
        }
    }

    // The base hands an empty result back as it is.
    StandInModelJob job;
    EXPECT_EQ(job.OnWorkerResult(nullptr), nullptr);
}

} // namespace
