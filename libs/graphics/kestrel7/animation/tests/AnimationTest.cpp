// Animations built from kestrel5 frames (start times, length, alpha and
// colour, refusals) and from keyframe sets sampled on a thread pool,
// including a pool whose every worker is itself building an animation.

#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/xr4/DataStatus.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <vector>

namespace {

using zun::DataStatus;
using zun::ThreadPool;
using zun::graphics::AnimationFrameKS5;
using zun::graphics::Animation;
using zun::graphics::AnimBase;
using zun::graphics::AnimKeyCurveCacheSet;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::JointPose;
using zun::graphics::testing_animation::DecodeBase;
using zun::graphics::testing_animation::DecodeFrame;
using zun::graphics::testing_animation::MovingSet;
using zun::graphics::testing_animation::TwoJointBase;
using zun::testcontent::Ks5BaseDesc;
using zun::testcontent::WriteKeyFrameSet;
using zun::testcontent::WriteKs5Base;

using FrameList = std::vector<vmk::shared_ptr<AnimationFrameKS5>>;

class AnimationTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        // Frames base: 0 TRANSLATE {0}, 1 ALPHA {0}, 2 COLOUR {0},
        // 3 TRANSLATE {800}.
        Ks5BaseDesc desc;
        desc.kinds = {1, 5, 7, 1};
        desc.labels = {{0}, {0}, {0}, {800}};
        m_frameBase = DecodeBase(desc);
    }

    vmk::shared_ptr<AnimKeyFrameSet> LoadedSet(uint32_t id)
    {
        auto set = AnimKeyFrameSet::Create(id, &m_provider, &m_baseArchive, &m_keyFrameArchive);
        for (int i = 0; i < 4 && set->Load() == DataStatus::NOTLOADED; ++i) {
            m_loader.Update();
        }
        EXPECT_EQ(set->Load(), DataStatus::READY);
        return set;
    }

    void OpenMovingSet()
    {
        m_bases.AddFile(20, 0, WriteKs5Base(TwoJointBase()));
        m_keyFrames.AddFile(1, 0, WriteKeyFrameSet(MovingSet()));
        m_keyFrames.AddFile(2, 0, WriteKeyFrameSet(MovingSet(0)));
    }

    vmk::shared_ptr<AnimBase> m_frameBase;
};

void ExpectSamePoses(const Animation& actual, const Animation& expected)
{
    ASSERT_EQ(actual.m_sampledPoses.size(), expected.m_sampledPoses.size());
    for (size_t f = 0; f < actual.m_sampledPoses.size(); ++f) {
        ASSERT_EQ(actual.m_sampledPoses[f].size(), expected.m_sampledPoses[f].size());
        for (size_t j = 0; j < actual.m_sampledPoses[f].size(); ++j) {
            const JointPose& a = actual.m_sampledPoses[f][j];
            const JointPose& b = expected.m_sampledPoses[f][j];
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(a.rotation[c], b.rotation[c], 1e-5f) << "frame " << f << " joint " << j;
                EXPECT_NEAR(a.translation[c], b.translation[c], 1e-4f) << "frame " << f << " joint " << j;
                EXPECT_NEAR(a.scale[c], b.scale[c], 1e-5f) << "frame " << f << " joint " << j;
            }
        }
    }
}

TEST_F(AnimationTest, FramesGiveStartTimesEndTimesAndLength)
{
    // Frame 1 applies ALPHA, frame 2 COLOUR.
    const FrameList frames = {DecodeFrame(m_frameBase, {1}, {3}), DecodeFrame(m_frameBase, {0, 1}, {8}),
                              DecodeFrame(m_frameBase, {0, 0, 7}, {1, 0, 2, 0, 3, 0})};
    const auto animation = zun::graphics::testing_animation::BuildFromFrames(frames, {2, 3, 5});
    EXPECT_TRUE(animation->m_constructed);
    EXPECT_EQ(animation->m_frameStartTimes, (vmk::vector<uint32_t>{0, 2, 5}));
    EXPECT_EQ(animation->m_frameDurations, (vmk::vector<uint32_t>{2, 3, 5}));
    EXPECT_EQ(animation->m_length, 10);
    ASSERT_EQ(animation->m_frames.size(), 3u);
    EXPECT_EQ(animation->m_frames[0]->GetEndTime(), 2);
    EXPECT_EQ(animation->m_frames[1]->GetEndTime(), 5);
    EXPECT_EQ(animation->m_frames[2]->GetEndTime(), 10);
    EXPECT_EQ(animation->m_sourceFrames[1], frames[1]);
    EXPECT_EQ(animation->m_hasAlpha, 1);
    EXPECT_EQ(animation->m_colourMode, 0);
    EXPECT_EQ(animation->m_maxBoneId, 0);
    EXPECT_EQ(animation->GetFrameCount(), 3u);
    EXPECT_EQ(animation->GetAnimKeyFrameSet(), nullptr);

    const auto empty = zun::graphics::testing_animation::BuildFromFrames({}, {});
    EXPECT_EQ(empty->m_length, 0);
    EXPECT_TRUE(empty->m_frames.empty());
    EXPECT_EQ(empty->m_maxBoneId, -1);
    EXPECT_EQ(empty->m_colourMode, 2);
    EXPECT_EQ(empty->m_hasAlpha, 0);
}

TEST_F(AnimationTest, ContentBeyondTheLimitsRefusesTheAnimation)
{
    const auto good = DecodeFrame(m_frameBase, {1}, {3});
    const auto tooManyBones = DecodeFrame(m_frameBase, {0, 0, 0, 1}, {3});
    const struct {
        const char* what;
        FrameList frames;
        std::vector<uint32_t> durations;
    } cases[] = {
        {"a frame with bone 800", {good, tooManyBones}, {1, 1}},
        {"a missing frame", {good, nullptr}, {1, 1}},
        {"durations past 2^31 cycles", {good, good}, {0x7FFFFFFFu, 1}},
        {"durations past 2^32 cycles", {good, good}, {0xFFFFFFFFu, 2}},
        {"durations and frames that differ", {good}, {1, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto animation = Animation::Create();
        EXPECT_FALSE(animation->Construct(test.frames, test.durations, {}, nullptr));
        EXPECT_TRUE(animation->IsRefused());
        EXPECT_FALSE(animation->m_constructed);
        EXPECT_TRUE(animation->m_frames.empty());
        EXPECT_EQ(animation->m_length, -1);
    }
    EXPECT_GE(Warnings().size(), 5u);
}

TEST_F(AnimationTest, ConstructingTwiceStops)
{
    const auto animation = zun::graphics::testing_animation::BuildFromFrames({}, {});
    EXPECT_DEATH(animation->Construct({}, {}, {}, nullptr), "m_constructed");
}

TEST_F(AnimationTest, KeyFramesAreSampledAtEveryWholeFrame)
{
    OpenMovingSet();
    Open();
    const auto set = LoadedSet(1);
    ThreadPool pool(3, "anim-test");
    // The kestrel5 frames passed along are kept as they are.
    const FrameList frames = {DecodeFrame(m_frameBase, {1}, {3}), DecodeFrame(m_frameBase, {1}, {4})};
    const auto animation = Animation::Create();
    ASSERT_TRUE(animation->Construct(frames, std::vector<uint32_t>{4, 6}, {}, set, &pool));
    EXPECT_TRUE(animation->m_constructed);
    EXPECT_EQ(animation->m_length, 11);
    EXPECT_EQ(animation->m_frameDurations, vmk::vector<uint32_t>(11, 1));
    EXPECT_EQ(animation->m_frameStartTimes, (vmk::vector<uint32_t>{0, 4}));
    EXPECT_EQ(animation->m_sourceFrames[1], frames[1]);
    EXPECT_TRUE(animation->m_frames.empty());
    EXPECT_EQ(animation->GetFrameCount(), 10u);
    EXPECT_EQ(animation->GetAnimKeyFrameSet(), set);
    EXPECT_EQ(animation->m_colourMode, 2);
    EXPECT_EQ(animation->m_hasAlpha, 0);
    EXPECT_EQ(animation->m_pendingGroups.load(), 0);

    ASSERT_EQ(animation->m_sampledPoses.size(), 11u);
    AnimKeyCurveCacheSet caches(*set);
    std::vector<JointPose> expected(2);
    for (uint32_t f = 0; f < 11; ++f) {
        ASSERT_EQ(animation->m_sampledPoses[f].size(), 2u);
        set->Sample(2, expected, caches, float(f));
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(animation->m_sampledPoses[f][0].translation[c], expected[0].translation[c], 1e-4f);
            EXPECT_NEAR(animation->m_sampledPoses[f][0].rotation[c], expected[0].rotation[c], 1e-5f);
            EXPECT_NEAR(animation->m_sampledPoses[f][1].rotation[c], expected[1].rotation[c], 1e-5f);
        }
    }

    const auto single = Animation::Create();
    ASSERT_TRUE(single->Construct({}, {}, {}, LoadedSet(2), &pool));
    EXPECT_EQ(single->m_length, 1);
    EXPECT_EQ(single->m_sampledPoses.size(), 1u);
    EXPECT_EQ(single->GetFrameCount(), 0u);
}

TEST_F(AnimationTest, PosesBeyondTheBudgetAreRefused)
{
    // 65536 frames of 11 joints: 34.6 MB of poses.
    Ks5BaseDesc base;
    base.kinds = {0, 1};
    for (int16_t j = 0; j < 11; ++j) {
        base.joints.push_back({int16_t(j - 1), {zun::testcontent::IdentityRows()}, {}});
    }
    base.originJoints = {0};
    m_bases.AddFile(21, 0, WriteKs5Base(base));
    auto desc = MovingSet(0xFFFF);
    desc.baseId = 21;
    desc.entries.clear();
    m_keyFrames.AddFile(3, 0, WriteKeyFrameSet(desc));
    Open();
    ThreadPool pool(1, "anim-test");
    const auto animation = Animation::Create();
    EXPECT_FALSE(animation->Construct({}, {}, {}, LoadedSet(3), &pool));
    EXPECT_TRUE(animation->IsRefused());
    EXPECT_TRUE(animation->m_sampledPoses.empty());
    ASSERT_FALSE(Warnings().empty());
    EXPECT_NE(Warnings().back().find("bytes of poses"), std::string::npos) << Warnings().back();
}

TEST_F(AnimationTest, ConstructionFinishesWhenEveryWorkerIsConstructing)
{
    OpenMovingSet();
    Open();
    const auto set = LoadedSet(1);
    ThreadPool one(1, "anim-one");
    const auto reference = Animation::Create();
    ASSERT_TRUE(reference->Construct({}, {}, {}, set, &one));

    // Four workers, each held until all four run a construction on their
    // own pool: the groups those constructions queue can only be run by the
    // constructing threads themselves.
    ThreadPool pool(4, "anim-busy");
    std::latch allRunning(4);
    std::vector<vmk::shared_ptr<Animation>> animations(4);
    std::vector<std::future<bool>> built;
    for (size_t i = 0; i < 4; ++i) {
        animations[i] = Animation::Create();
        built.push_back(pool.AddTask([&, i] {
            allRunning.arrive_and_wait();
            return animations[i]->Construct({}, {}, {}, set, &pool);
        }));
    }
    const auto mine = Animation::Create();
    ASSERT_TRUE(mine->Construct({}, {}, {}, set, &pool));
    ExpectSamePoses(*mine, *reference);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(built[i].get());
        ExpectSamePoses(*animations[i], *reference);
    }
}

} // namespace
