// The sequence animation runtime: one build job per model key through the
// asset builder, the animation cache with its budget and ageing, keyframe
// sampling on the pool, cancelled and refused builds, models the job cannot
// take, and a list dropped while its sampling runs.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/config/seqtype/tests/SeqTypeFixture.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/hal/thread/ThreadPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using zun::DataStatus;
using zun::ThreadPool;
using zun::game::AnimationBuildSlot;
using zun::game::AssetBuilder;
using zun::game::AssetBuilderMain;
using zun::game::SeqType;
using zun::game::testing_animation::MakeModel;
using zun::game::testing_animation::TestAnimationModel;
using zun::graphics::Animation;
using zun::graphics::ModelConstructedState;

class SeqTypeAnimationTest : public zun::game::testing_seqtype::SeqTypeFixture {
protected:
    void SetUp() override
    {
        SeqTypeFixture::SetUp();
        m_pool = std::make_unique<ThreadPool>(4, "seq-test");
        m_builder = std::make_unique<AssetBuilder>(m_pool.get());
    }
    void TearDown() override
    {
        m_builder = nullptr;
        m_pool = nullptr;
        SeqTypeFixture::TearDown();
    }

    void OpenWithPool()
    {
        OpenAll();
        m_list->SetSamplePool(m_pool.get());
    }

    // A frame sequence over frames 0, 1, 2 of frameset 3, loaded.
    vmk::shared_ptr<SeqType> FrameSequence(int32_t id)
    {
        auto sequence = Record(id);
        sequence->m_frameIds = {int32_t(3u << 16), int32_t(3u << 16 | 1u), int32_t(3u << 16 | 2u)};
        sequence->m_frameDurations = {2, 3, 4};
        EXPECT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
        return sequence;
    }

    vmk::shared_ptr<SeqType> KeyFrameSequence(int32_t id, int32_t set)
    {
        auto sequence = Record(id);
        sequence->m_keyFrameSetId = set;
        EXPECT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
        return sequence;
    }

    // Asks until the answer is not NOTLOADED, running the builder between
    // calls (bounded; waits for the pool by yielding, not sleeping).
    const DataStatus* AskUntilSettled(SeqType& sequence, AnimationBuildSlot& slot, uint32_t key,
                                      const vmk::shared_ptr<zun::graphics::AnimationModel>& model)
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int i = 0; i < 200000 && status == DataStatus::NOTLOADED; ++i) {
            status = sequence.GetAnimation(m_builder.get(), slot, key, model);
            m_builder->Update();
            std::this_thread::yield();
        }
        return status;
    }

    std::unique_ptr<ThreadPool> m_pool;
    std::unique_ptr<AssetBuilder> m_builder;
};

TEST_F(SeqTypeAnimationTest, ASequenceWithoutFramesIsReadyWithAnEmptySlot)
{
    OpenWithPool();
    const auto sequence = Record(1);
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 1, MakeModel()), DataStatus::READY);
    EXPECT_EQ(slot.animation, nullptr);
    EXPECT_EQ(slot.job, nullptr);
    EXPECT_FALSE(slot.Update());
    EXPECT_EQ(m_builder->GetQueue().GetCount(), 0u);

    // A keyframe set without frames has nothing to animate either.
    const auto empty = KeyFrameSequence(2, 5);
    EXPECT_EQ(empty->GetAnimation(m_builder.get(), slot, 1, MakeModel()), DataStatus::READY);
    EXPECT_EQ(slot.animation, nullptr);
    EXPECT_EQ(empty->GetSampleTaskCount(), 0u);
    EXPECT_FALSE(slot.Update());
}

TEST_F(SeqTypeAnimationTest, OneJobPerKeyUntilItFinishesThenTheCacheServesIt)
{
    OpenWithPool();
    const auto sequence = FrameSequence(3);
    const auto model = MakeModel(42);
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 42, model), DataStatus::NOTLOADED);
    ASSERT_NE(slot.job, nullptr);
    EXPECT_EQ(slot.job->GetPriority(), SeqType::BUILD_PRIORITY);
    EXPECT_EQ(slot.job->GetState(), AssetBuilderMain::STATE_QUEUED);
    EXPECT_EQ(slot.animation, slot.job->GetRequestData()->m_animation);
    EXPECT_TRUE(sequence->m_frames.empty()) << "the frames went into the job";
    for (int i = 0; i < 3; ++i) {
        AnimationBuildSlot other;
        EXPECT_EQ(sequence->GetAnimation(m_builder.get(), other, 42, model), DataStatus::NOTLOADED);
        EXPECT_EQ(other.job, nullptr);
    }
    EXPECT_EQ(m_builder->GetQueue().GetCount(), 1u);
    EXPECT_EQ(sequence->GetPendingBuildCount(), 1u);

    const auto job = slot.job;
    for (int i = 0; i < 200000 && job->GetState() != AssetBuilderMain::STATE_FINISHED; ++i) {
        m_builder->Update();
        std::this_thread::yield();
    }
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
    AnimationBuildSlot fresh;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), fresh, 42, model), DataStatus::READY);
    EXPECT_EQ(fresh.job, nullptr);
    ASSERT_NE(fresh.animation, nullptr);
    EXPECT_TRUE(fresh.Update());
    EXPECT_EQ(sequence->GetPendingBuildCount(), 0u);
    EXPECT_EQ(sequence->GetAnimationCache().GetCount(), 1u);
    EXPECT_TRUE(slot.Update()) << "the first slot takes the finished job's animation";
    EXPECT_EQ(slot.animation, fresh.animation);

    // The same frames built directly give the same animation.
    const auto direct = Animation::Create();
    vmk::vector<vmk::shared_ptr<zun::graphics::AnimationFrameKS5>> frames = {
        m_list->GetFrame(3u << 16), m_list->GetFrame(3u << 16 | 1u), m_list->GetFrame(3u << 16 | 2u)};
    ASSERT_TRUE(direct->Construct(frames, std::vector<uint32_t>{2, 3, 4}, {}, nullptr));
    EXPECT_EQ(fresh.animation->m_length, direct->m_length);
    EXPECT_EQ(fresh.animation->m_frameStartTimes, direct->m_frameStartTimes);
    ASSERT_EQ(fresh.animation->m_frames.size(), 3u);
    EXPECT_EQ(fresh.animation->m_sourceFrames, direct->m_sourceFrames);
}

TEST_F(SeqTypeAnimationTest, KeyFramesAreSampledInContiguousRangesOfDurationOne)
{
    OpenWithPool();
    const auto expected = m_pool->CreateWorkGroups(10, 0);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0], (std::pair<uint32_t, uint32_t>{0, 3}));
    EXPECT_EQ(expected[1], (std::pair<uint32_t, uint32_t>{3, 6}));
    EXPECT_EQ(expected[2], (std::pair<uint32_t, uint32_t>{6, 8}));
    EXPECT_EQ(expected[3], (std::pair<uint32_t, uint32_t>{8, 10}));

    const auto sequence = KeyFrameSequence(4, 1);
    const auto model = MakeModel(7);
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 7, model), DataStatus::NOTLOADED);
    EXPECT_EQ(sequence->GetSampleTaskCount(), 4u);
    EXPECT_EQ(slot.job, nullptr) << "no job until the sampling is done";
    // Asked until the sampling is done: then the job takes the frames.
    for (int i = 0; i < 200000 && slot.job == nullptr; ++i) {
        ASSERT_EQ(sequence->GetAnimation(m_builder.get(), slot, 7, model), DataStatus::NOTLOADED);
        std::this_thread::yield();
    }
    ASSERT_NE(slot.job, nullptr);
    const auto& request = *slot.job->GetRequestData();
    ASSERT_EQ(request.m_frames.size(), 10u);
    EXPECT_EQ(request.m_frameLengths, vmk::vector<uint32_t>(10, 1));
    for (const auto& frame : request.m_frames) {
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsLoaded());
    }
    EXPECT_NE(request.m_keyFrameSet, nullptr);

    AnimationBuildSlot done;
    ASSERT_EQ(AskUntilSettled(*sequence, done, 7, model), DataStatus::READY);
    EXPECT_TRUE(done.Update());
    EXPECT_EQ(done.animation->GetAnimKeyFrameSet(), request.m_keyFrameSet);

    // Three frames on four workers: three ranges of one.
    const auto shorter = KeyFrameSequence(5, 2);
    AnimationBuildSlot shortSlot;
    EXPECT_EQ(shorter->GetAnimation(m_builder.get(), shortSlot, 8, model), DataStatus::NOTLOADED);
    EXPECT_EQ(shorter->GetSampleTaskCount(), 3u);
}

TEST_F(SeqTypeAnimationTest, ASecondKeyWaitsForTheSamplingAndTheFirstCallerBuildsFromIt)
{
    OpenWithPool();
    const auto sequence = KeyFrameSequence(4, 1);
    const auto first = MakeModel(1);
    const auto second = MakeModel(2);
    AnimationBuildSlot slotA;
    AnimationBuildSlot slotB;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slotA, 1, first), DataStatus::NOTLOADED);
    EXPECT_EQ(sequence->GetSampleTaskCount(), 4u);
    // Whoever finds the sampling finished first builds from it: here key 2.
    for (int i = 0; i < 200000 && slotB.job == nullptr; ++i) {
        ASSERT_EQ(sequence->GetAnimation(m_builder.get(), slotB, 2, second), DataStatus::NOTLOADED);
        std::this_thread::yield();
    }
    ASSERT_NE(slotB.job, nullptr);
    EXPECT_EQ(sequence->GetSampleTaskCount(), 0u);
    // Key 1 starts a sampling of its own.
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slotA, 1, first), DataStatus::NOTLOADED);
    EXPECT_EQ(sequence->GetSampleTaskCount(), 4u);
    EXPECT_EQ(slotA.job, nullptr);
    ASSERT_EQ(AskUntilSettled(*sequence, slotA, 1, first), DataStatus::READY);
    ASSERT_EQ(AskUntilSettled(*sequence, slotB, 2, second), DataStatus::READY);
    EXPECT_TRUE(slotA.Update());
    EXPECT_TRUE(slotB.Update());
    EXPECT_NE(slotA.animation, slotB.animation) << "one animation per model key";
}

TEST_F(SeqTypeAnimationTest, ACancelledJobIsDroppedAndBuiltAgain)
{
    OpenWithPool();
    AssetBuilder refusing(m_pool.get(), 0);
    const auto sequence = FrameSequence(3);
    const auto model = MakeModel(5);
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(&refusing, slot, 5, model), DataStatus::NOTLOADED);
    EXPECT_EQ(slot.animation, nullptr);
    EXPECT_EQ(slot.job, nullptr);
    EXPECT_EQ(sequence->GetPendingBuildCount(), 1u);
    // The next call drops the cancelled entry and makes a new job at once.
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 5, model), DataStatus::NOTLOADED);
    ASSERT_NE(slot.job, nullptr);
    EXPECT_FALSE(slot.job->IsCancelled());
    EXPECT_EQ(sequence->GetAnimationCache().GetCount(), 0u);
    ASSERT_EQ(AskUntilSettled(*sequence, slot, 5, model), DataStatus::READY);
    EXPECT_TRUE(slot.Update());
}

TEST_F(SeqTypeAnimationTest, ModelsTheJobCannotTakeMakeNoJob)
{
    OpenWithPool();
    const auto sequence = FrameSequence(3);
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 1, MakeModel(1, ModelConstructedState::DATA)),
              DataStatus::NOTLOADED);
    auto editing = vmk::make_shared<TestAnimationModel>(2);
    editing->transformStarted = true;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 2, editing), DataStatus::NOTLOADED);
    auto transformed = vmk::make_shared<TestAnimationModel>(3);
    transformed->transformed = true;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 3, transformed), DataStatus::MISSING);
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 4, nullptr), DataStatus::MISSING);
    EXPECT_EQ(m_builder->GetQueue().GetCount(), 0u);
    EXPECT_EQ(sequence->GetPendingBuildCount(), 0u);
    EXPECT_EQ(slot.job, nullptr);
}

TEST_F(SeqTypeAnimationTest, AFrameItsFramesetLacksFailsTheSequence)
{
    OpenWithPool();
    auto sequence = Record(3);
    sequence->m_frameIds = {int32_t(3u << 16), int32_t(3u << 16 | 9u)};
    sequence->m_frameDurations = {1, 1};
    ASSERT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
    AnimationBuildSlot slot;
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 1, MakeModel()), DataStatus::MISSING);
    EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 1, MakeModel()), DataStatus::MISSING);
    EXPECT_EQ(Warnings().size(), 1u) << "warned once";
    EXPECT_EQ(m_builder->GetQueue().GetCount(), 0u);
}

TEST_F(SeqTypeAnimationTest, TicksDropOldAnimationsOnlyTheCacheHolds)
{
    OpenWithPool();
    const auto sequence = FrameSequence(3);
    AnimationBuildSlot held;
    AnimationBuildSlot dropped;
    ASSERT_EQ(AskUntilSettled(*sequence, held, 1, MakeModel(1)), DataStatus::READY);
    ASSERT_EQ(AskUntilSettled(*sequence, dropped, 2, MakeModel(2)), DataStatus::READY);
    ASSERT_TRUE(held.Update());
    dropped.Clear();
    // Both are harvested into the cache at the current stamp s (a build
    // finished for key 2 is settled at its lookup).
    EXPECT_EQ(sequence->GetAnimationCache().GetCount(), 2u);
    const uint64_t s = sequence->GetAnimationCache().GetStamp();
    for (uint64_t i = 0; i < SeqType::CACHE_AGE - 1; ++i) {
        sequence->TickAnimationCache();
    }
    EXPECT_EQ(sequence->GetAnimationCache().GetCount(), 2u) << "stamp s + 999";
    sequence->TickAnimationCache();
    EXPECT_EQ(sequence->GetAnimationCache().GetStamp(), s + SeqType::CACHE_AGE);
    EXPECT_EQ(sequence->GetAnimationCache().GetKeysByRecency(), (vmk::vector<uint64_t>{1}))
        << "key 2 goes at s + 1000; key 1 is still held by its slot";
}

TEST_F(SeqTypeAnimationTest, ASeventeenthKeyEvictsTheLeastRecentlyUsed)
{
    OpenWithPool();
    const auto sequence = FrameSequence(3);
    for (uint32_t key = 1; key <= 17; ++key) {
        AnimationBuildSlot slot;
        ASSERT_EQ(AskUntilSettled(*sequence, slot, key, MakeModel(key)), DataStatus::READY) << key;
    }
    const auto keys = sequence->GetAnimationCache().GetKeysByRecency();
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys.front(), 17u);
    EXPECT_EQ(keys.back(), 2u) << "key 1 was evicted";
}

TEST_F(SeqTypeAnimationTest, TheListMayGoWhileItsSamplingRuns)
{
    OpenWithPool();
    {
        const auto sequence = KeyFrameSequence(4, 1);
        AnimationBuildSlot slot;
        EXPECT_EQ(sequence->GetAnimation(m_builder.get(), slot, 1, MakeModel()), DataStatus::NOTLOADED);
        EXPECT_EQ(sequence->GetSampleTaskCount(), 4u);
    }
    m_configProvider = nullptr;
    m_list = nullptr;
    // The tasks finish on their own buffer; the pool drains them here.
    m_builder = nullptr;
    m_pool = nullptr;
}

} // namespace
