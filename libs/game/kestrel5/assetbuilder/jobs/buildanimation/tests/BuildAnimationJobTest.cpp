// The animation build job: what its constructor takes over and refuses,
// cancelling before and during the worker's run, and whole builds through
// the asset builder's runner on a real pool, equal to a direct Construct.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationWorker.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/tests/TestAnimationModel.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "libs/hal/thread/ThreadPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using zun::DataStatus;
using zun::ThreadPool;
using zun::game::AssetBuilder;
using zun::game::AssetBuilderMain;
using zun::game::BuildAnimationMain;
using zun::game::BuildAnimationResultData;
using zun::game::BuildAnimationWorker;
using zun::game::testing_animation::MakeModel;
using zun::game::testing_animation::TestAnimationModel;
using zun::graphics::AnimBase;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::Animation;
using zun::graphics::AnimationFrameKS5;
using zun::graphics::LabelCentre;
using zun::graphics::ModelConstructedState;
using zun::graphics::testing_animation::DecodeBase;
using zun::graphics::testing_animation::DecodeFrame;

using FrameVector = vmk::vector<vmk::shared_ptr<AnimationFrameKS5>>;

class BuildAnimationJobTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        zun::testcontent::Ks5BaseDesc desc;
        desc.kinds = {1, 5};
        desc.labels = {{0}, {0}};
        m_base = DecodeBase(desc);
    }

    FrameVector Frames() const
    {
        return {DecodeFrame(m_base, {1}, {3}), DecodeFrame(m_base, {2}, {5}), DecodeFrame(m_base, {1}, {-4})};
    }

    // Runs the builder until the job is finished or dropped (bounded).
    static void RunUntilDone(AssetBuilder& builder, const vmk::shared_ptr<BuildAnimationMain>& job)
    {
        for (int i = 0; i < 100000 && job->GetState() != AssetBuilderMain::STATE_FINISHED && !builder.IsIdle(); ++i) {
            builder.Update();
            std::this_thread::yield();
        }
    }

    vmk::shared_ptr<AnimBase> m_base;
};

TEST_F(BuildAnimationJobTest, ConstructorTakesTheFramesAndCopiesLengthsPointsAndKeyFrameSet)
{
    FrameVector frames = Frames();
    const auto first = frames[0];
    const vmk::vector<uint32_t> lengths = {2, 3, 4};
    auto model = vmk::make_shared<TestAnimationModel>(7, ModelConstructedState::DATA_AND_MAT);
    model->labels = {LabelCentre{1, 2, 3, 4}, LabelCentre{5, 6, 7, 8}};
    const auto animation = Animation::Create();
    const auto job = BuildAnimationMain::Create(512, animation, frames, lengths, model, nullptr);

    EXPECT_TRUE(frames.empty()) << "the caller's frame list is taken over";
    EXPECT_EQ(lengths.size(), 3u);
    EXPECT_EQ(job->GetPriority(), 512);
    EXPECT_EQ(job->GetKind(), 0);
    EXPECT_EQ(job->GetId(), -1);
    EXPECT_EQ(job->GetResultCode(), -1);
    const auto& request = job->GetRequestData();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->m_animation, animation);
    ASSERT_EQ(request->m_frames.size(), 3u);
    EXPECT_EQ(request->m_frames[0], first);
    EXPECT_EQ(request->m_frameLengths, lengths);
    ASSERT_EQ(request->m_modelPoints.size(), 2u);
    EXPECT_EQ(request->m_modelPoints[1].y, 6.0f);
    EXPECT_EQ(request->m_keyFrameSet, nullptr);
    EXPECT_EQ(job->GetResult(), request);
    EXPECT_EQ(job->GetAnimation(), nullptr);
}

TEST_F(BuildAnimationJobTest, ModelsTheJobCannotBuildForStopTheConstructor)
{
    const auto build = [](const vmk::shared_ptr<zun::graphics::AnimationModel>& model) {
        FrameVector frames;
        static_cast<void>(BuildAnimationMain::Create(512, Animation::Create(), frames, {}, model, nullptr));
    };
    EXPECT_DEATH(build(nullptr), "model");
    EXPECT_DEATH(build(MakeModel(1, ModelConstructedState::DATA)), "DATA_AND_MAT");
    auto transformed = vmk::make_shared<TestAnimationModel>();
    transformed->transformed = true;
    EXPECT_DEATH(build(transformed), "IsTransformed");
    auto started = vmk::make_shared<TestAnimationModel>();
    started->transformStarted = true;
    EXPECT_DEATH(build(started), "TransformStarted");
    // Exactly DATA_AND_MAT, and beyond, is accepted.
    build(MakeModel(1, ModelConstructedState::DATA_AND_MAT));
    build(MakeModel(1, ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED));
}

TEST_F(BuildAnimationJobTest, CancelBeforeTheWorkerEmptiesTheRequest)
{
    FrameVector frames = Frames();
    const auto animation = Animation::Create();
    const auto job = BuildAnimationMain::Create(512, animation, frames, {1, 1, 1}, MakeModel(), nullptr);
    const auto request = job->GetRequestData();
    job->Cancel();
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_EQ(job->GetRequestData(), nullptr);
    EXPECT_EQ(job->GetResult(), nullptr);
    EXPECT_EQ(request->m_animation, nullptr);
    EXPECT_TRUE(request->m_frames.empty());
    EXPECT_TRUE(request->m_frameLengths.empty());
    EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::MISSING);

    // A worker that still runs on the emptied request builds nothing, and
    // its empty result changes nothing.
    BuildAnimationWorker worker;
    worker.m_request = request;
    EXPECT_EQ(worker.Run(), DataStatus::READY);
    EXPECT_EQ(worker.m_result, nullptr);
    EXPECT_EQ(job->OnWorkerResult(nullptr), nullptr);
    EXPECT_FALSE(animation->m_constructed);
}

TEST_F(BuildAnimationJobTest, CancelWhileTheWorkerHoldsTheRequestOnlySetsTheFlag)
{
    FrameVector frames = Frames();
    const auto animation = Animation::Create();
    const auto job = BuildAnimationMain::Create(512, animation, frames, {1, 1, 1}, MakeModel(), nullptr);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    auto worker = job->CreateWorker();
    worker->m_request = job->GetRequest();

    job->GetRequestData()->m_mutex.lock(); // as the worker does for its whole run
    job->Cancel();
    job->GetRequestData()->m_mutex.unlock();
    EXPECT_TRUE(job->IsCancelled());
    ASSERT_NE(job->GetRequestData(), nullptr) << "the request keeps its data for the worker";
    EXPECT_EQ(job->GetRequestData()->m_frames.size(), 3u);

    std::thread([&] { EXPECT_EQ(worker->Run(), DataStatus::READY); }).join();
    ASSERT_NE(worker->m_result, nullptr);
    EXPECT_TRUE(animation->m_constructed) << "the animation is still constructed";
    const auto returned = job->OnWorkerResult(worker->m_result);
    EXPECT_EQ(returned, worker->m_result);
    EXPECT_EQ(job->GetAnimation(), nullptr);
    EXPECT_EQ(job->GetRequestData(), nullptr);
    EXPECT_EQ(job->GetResult(), nullptr);
}

TEST_F(BuildAnimationJobTest, RunnerBuildsFramesOnThePoolLikeADirectConstruct)
{
    ThreadPool pool(2, "anim-job");
    AssetBuilder builder(&pool);
    FrameVector frames = Frames();
    const FrameVector copy = frames;
    const vmk::vector<uint32_t> lengths = {2, 3, 4};
    const auto animation = Animation::Create();
    const auto job = BuildAnimationMain::Create(512, animation, frames, lengths, MakeModel(), nullptr);
    builder.SubmitJob(job);
    RunUntilDone(builder, job);
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(job->GetResultCode(), 0);
    ASSERT_EQ(job->GetAnimation(), animation) << "the result is the creator's object";
    ASSERT_TRUE(animation->m_constructed);

    const auto direct = zun::graphics::testing_animation::BuildFromFrames({copy.begin(), copy.end()}, {2, 3, 4});
    EXPECT_EQ(animation->m_length, direct->m_length);
    EXPECT_EQ(animation->m_frameStartTimes, direct->m_frameStartTimes);
    EXPECT_EQ(animation->m_hasAlpha, direct->m_hasAlpha);
    EXPECT_EQ(animation->m_maxBoneId, direct->m_maxBoneId);
    ASSERT_EQ(animation->m_frames.size(), direct->m_frames.size());
    for (size_t i = 0; i < direct->m_frames.size(); ++i) {
        EXPECT_EQ(animation->m_frames[i]->GetEndTime(), direct->m_frames[i]->GetEndTime());
    }
}

TEST_F(BuildAnimationJobTest, RunnerSamplesAKeyFrameSetLikeADirectConstruct)
{
    m_bases.AddFile(20, 0, zun::testcontent::WriteKs5Base(zun::graphics::testing_animation::TwoJointBase()));
    m_keyFrames.AddFile(1, 0, zun::testcontent::WriteKeyFrameSet(zun::graphics::testing_animation::MovingSet()));
    Open();
    auto set = AnimKeyFrameSet::Create(1, &m_provider, &m_baseArchive, &m_keyFrameArchive);
    for (int i = 0; i < 4 && set->Load() == DataStatus::NOTLOADED; ++i) {
        m_loader.Update();
    }
    ASSERT_EQ(set->Load(), DataStatus::READY);

    ThreadPool pool(3, "anim-job");
    AssetBuilder builder(&pool);
    FrameVector frames;
    const auto animation = Animation::Create();
    const auto job = BuildAnimationMain::Create(512, animation, frames, {}, MakeModel(), set);
    builder.SubmitJob(job);
    RunUntilDone(builder, job);
    ASSERT_EQ(job->GetAnimation(), animation);
    ASSERT_TRUE(animation->m_constructed);

    const auto direct = Animation::Create();
    ASSERT_TRUE(direct->Construct({}, {}, {}, set, &pool));
    ASSERT_EQ(animation->m_sampledPoses.size(), direct->m_sampledPoses.size());
    for (size_t f = 0; f < direct->m_sampledPoses.size(); ++f) {
        ASSERT_EQ(animation->m_sampledPoses[f].size(), direct->m_sampledPoses[f].size());
        for (size_t j = 0; j < direct->m_sampledPoses[f].size(); ++j) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(animation->m_sampledPoses[f][j].rotation[c], direct->m_sampledPoses[f][j].rotation[c]);
                EXPECT_EQ(animation->m_sampledPoses[f][j].translation[c],
                          direct->m_sampledPoses[f][j].translation[c]);
            }
        }
    }
}

} // namespace
