// The animation state: which sampler plays its slots, results served after
// the asynchronous update on a real pool (equal to the sampler run alone),
// the process-wide switch, an inactive state, the layering mask, Reset, the
// readers that skip the wait, and the vertex transform data that fetches
// from a state only when asked to.

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/KS7AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/MaskedKS5AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "libs/hal/thread/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <span>
#include <mutex>
#include <vector>

namespace {

using zun::DataStatus;
using zun::FrameClock;
using zun::ThreadPool;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::Animation;
using zun::graphics::AnimationInfo;
using zun::graphics::AnimationState;
using zun::graphics::BoneMapEntry;
using zun::graphics::BoneTransform;
using zun::graphics::KS7AnimationSampler;
using zun::graphics::LabelCentre;
using zun::graphics::LabelKind;
using zun::graphics::MaskedKS5AnimationSampler;
using zun::graphics::SampledPoseAnimationSampler;
using zun::graphics::SkeletonRef;
using zun::graphics::VertexTransformData;
using zun::graphics::testing_animation::BuildFromFrames;
using zun::graphics::testing_animation::DecodeBase;
using zun::graphics::testing_animation::DecodeFrame;
using zun::graphics::testing_animation::ExpectBone;
using zun::graphics::testing_animation::Translation;
using Kind = AnimationState::SamplerKind;

constexpr uint64_t STATE_START = 2'000'000'000'000ull;
constexpr uint64_t STATE_CYCLE_NS = 20'000'000ull;
constexpr uint8_t STATE_X_ONLY = 1;

void StateClockAt(double cycles)
{
    FrameClock::Get().TickAt(int64_t(STATE_START) + int64_t(cycles * double(STATE_CYCLE_NS)));
}

void Write(AnimationState& state, const vmk::shared_ptr<Animation>& animation, uint32_t slot)
{
    state.SetAnimationInfo(STATE_START, animation, animation->m_hasAlpha, animation->m_colourMode, slot, -1, 0, false);
}

// A pool whose only worker is kept busy until Release: work queued behind
// it stays pending.
class StateBlockedPool {
public:
    StateBlockedPool()
    {
        m_pool.AddTask([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        });
    }
    ~StateBlockedPool() { Release(); }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    ThreadPool* Get() { return &m_pool; }

private:
    ThreadPool m_pool{1, "blocked-pool"};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

class AnimationStateTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        AnimationState::SetAsyncUpdateEnabled(true);
        // 0 TRANSLATE {1}, 1 TRANSLATE {5}.
        zun::testcontent::Ks5BaseDesc desc;
        desc.kinds = {1, 1};
        desc.labels = {{1}, {5}};
        m_base = DecodeBase(desc);
        // Bone 1 moves from 0 to 10 over frames of 4 cycles; the other
        // animation puts bone 5 at 30.
        m_moving = BuildFromFrames({DecodeFrame(m_base, {STATE_X_ONLY}, {0}), DecodeFrame(m_base, {STATE_X_ONLY}, {10})}, {4, 4});
        m_other = BuildFromFrames({DecodeFrame(m_base, {0, STATE_X_ONLY}, {30})}, {4});
        m_mask.Resize(2, 0);
        m_mask[1] = 1;
    }
    void TearDown() override
    {
        AnimationState::SetAsyncUpdateEnabled(true);
        AnimationArchiveFixture::TearDown();
    }

    vmk::shared_ptr<Animation> KeyFrames()
    {
        m_bases.AddFile(20, 0, zun::testcontent::WriteKs5Base(zun::graphics::testing_animation::TwoJointBase()));
        m_keyFrames.AddFile(1, 0, zun::testcontent::WriteKeyFrameSet(zun::graphics::testing_animation::MovingSet()));
        Open();
        auto set = AnimKeyFrameSet::Create(1, &m_provider, &m_baseArchive, &m_keyFrameArchive);
        for (int i = 0; i < 4 && set->Load() == DataStatus::NOTLOADED; ++i) {
            m_loader.Update();
        }
        EXPECT_EQ(set->Load(), DataStatus::READY);
        auto animation = Animation::Create();
        EXPECT_TRUE(animation->Construct({}, {}, {}, set, &m_pool));
        return animation;
    }

    std::vector<BoneTransform> Bones(AnimationState& state, std::span<const BoneMapEntry> map)
    {
        std::vector<BoneTransform> bones(map.size(), Translation(9, 9, 9));
        state.WaitForAsyncUpdate();
        state.GetTransforms(bones, map, nullptr);
        return bones;
    }

    ThreadPool m_pool{2, "state-test"};
    vmk::shared_ptr<zun::graphics::AnimBase> m_base;
    vmk::shared_ptr<Animation> m_moving;
    vmk::shared_ptr<Animation> m_other;
    vmk::Array<uint8_t> m_mask;
    const std::vector<LabelCentre> m_labels = std::vector<LabelCentre>(6);
};

TEST_F(AnimationStateTest, VertexTransformDataFetchesOnlyWhenFlaggedAndAttached)
{
    StateClockAt(2);
    const BoneMapEntry boneMap[] = {{1, 0}, {5, 1}};
    const std::span<const BoneMapEntry> bones(boneMap);
    const std::span<const BoneMapEntry> noLabels;
    AnimationState state;
    Write(state, m_moving, 0);
    state.StartAsyncUpdate(m_labels, &m_pool);
    const std::vector<BoneTransform> expected = Bones(state, boneMap);
    state.StartAsyncUpdate(m_labels, &m_pool);

    // Marked values: whatever Fetch writes replaces them.
    VertexTransformData data;
    data.Reserve(2, 4, 8);
    const auto mark = [&data] {
        data.Bones()[0] = Translation(9, 9, 9);
        data.Bones()[1] = Translation(9, 9, 9);
        std::fill(data.Labels().begin(), data.Labels().end(), 7.0f);
        std::fill(data.BillboardLabels().begin(), data.BillboardLabels().end(), 7.0f);
    };

    // The flag set without a state: nothing to read, and the flag stays for
    // when one is attached.
    mark();
    data.SetNeedsRefresh(true);
    data.Fetch(bones, &noLabels, &noLabels);
    EXPECT_TRUE(data.NeedsRefresh());
    ExpectBone(data.Bones()[0], Translation(9, 9, 9));
    EXPECT_EQ(data.Labels()[0], 7.0f);

    // A state attached but the flag clear: nothing either.
    data.SetAnimationState(&state);
    data.SetNeedsRefresh(false);
    data.Fetch(bones, &noLabels, &noLabels);
    EXPECT_FALSE(data.NeedsRefresh());
    ExpectBone(data.Bones()[1], Translation(9, 9, 9));
    EXPECT_EQ(data.BillboardLabels()[0], 7.0f);

    // Both: the state's bones, the label entry 0 default of the given map
    // kind, the billboard labels untouched without their map; the flag
    // cleared. The wait comes from Fetch itself.
    data.SetNeedsRefresh(true);
    data.Fetch(bones, &noLabels, nullptr);
    EXPECT_FALSE(data.NeedsRefresh());
    ExpectBone(data.Bones()[0], expected[0]);
    ExpectBone(data.Bones()[1], expected[1]);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(data.Labels()[i], zun::graphics::DEFAULT_LABEL_VALUE[i]) << i;
    }
    EXPECT_EQ(data.BillboardLabels()[2], 7.0f);

    mark();
    state.StartAsyncUpdate(m_labels, &m_pool);
    data.SetNeedsRefresh(true);
    data.Fetch(bones, nullptr, &noLabels);
    EXPECT_EQ(data.Labels()[0], 7.0f) << "no label map: labels untouched";
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(data.BillboardLabels()[i], zun::graphics::DEFAULT_BILLBOARD_LABEL_VALUE[i]) << i;
    }
    ExpectBone(data.Bones()[0], expected[0]);
}

TEST_F(AnimationStateTest, PicksTheSamplerBySlotsAndMask)
{
    StateClockAt(2);
    const BoneMapEntry map[] = {{1, 0}, {5, 1}};

    AnimationState state;
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::NONE);
    EXPECT_FALSE(state.IsActive());

    // One frame animation: kestrel7, as the sampler alone gives it.
    Write(state, m_moving, 0);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::KS7);
    EXPECT_TRUE(state.IsActive());
    EXPECT_FALSE(state.IsDirty());
    std::vector<BoneTransform> bones = Bones(state, map);
    KS7AnimationSampler alone;
    alone.m_asyncUpdate = true;
    alone.m_animInfo = state.GetAnimationInfo(0);
    alone.Update(m_labels, nullptr);
    std::vector<BoneTransform> expected(2);
    alone.GetTransforms(expected, map, nullptr);
    ExpectBone(bones[0], Translation(5, 0, 0), 1e-4f);
    ExpectBone(bones[0], expected[0]);
    ExpectBone(bones[1], expected[1]);

    // Slot 1 without a mask replaces slot 0.
    Write(state, m_other, 1);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::KS7);
    bones = Bones(state, map);
    ExpectBone(bones[0], BoneTransform::Identity());
    ExpectBone(bones[1], Translation(30, 0, 0), 1e-4f);

    // With the mask, slot 1 is layered over slot 0 by the masked sampler.
    state.SetTransformMask(1, &m_mask);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::MASKED_KS5);
    bones = Bones(state, map);
    MaskedKS5AnimationSampler masked;
    masked.m_transformMask = std::span<const uint8_t>(m_mask.data(), m_mask.size());
    masked.m_animationInfo0 = state.GetAnimationInfo(1);
    masked.m_animationInfo1 = state.GetAnimationInfo(0);
    masked.Update(m_labels, nullptr);
    masked.GetTransforms(expected, map, nullptr);
    ExpectBone(bones[0], expected[0]);
    ExpectBone(bones[1], expected[1]);
    ExpectBone(bones[0], Translation(5, 0, 0), 1e-4f);
    ExpectBone(bones[1], Translation(30, 0, 0), 1e-4f);

    // Both slots cleared: the next update leaves the state inactive.
    state.ClearSlot(0);
    state.ClearSlot(1);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_FALSE(state.IsActive());
}

TEST_F(AnimationStateTest, KeyFrameAnimationsPlayPosesOrTheBlendTree)
{
    const auto animation = KeyFrames();
    StateClockAt(3.5);
    const BoneMapEntry map[] = {{0, 0}, {1, 1}};
    AnimationState state;
    Write(state, animation, 0);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::SAMPLED_POSE);
    const std::vector<BoneTransform> poses = Bones(state, map);
    SampledPoseAnimationSampler alone;
    alone.m_animationInfo = state.GetAnimationInfo(0);
    alone.Update(m_labels, nullptr);
    std::vector<BoneTransform> expected(2);
    alone.GetTransforms(expected, map, nullptr);
    ExpectBone(poses[0], expected[0]);
    ExpectBone(poses[1], expected[1]);

    // Given the skeleton it plays on, the blend tree poses it the same way.
    const SkeletonRef skeleton{animation->m_keyFrameSet->GetBase(), uint8_t(animation->m_keyFrameSet->GetBindID())};
    state.SetSlotSkeleton(0, &skeleton);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::BLEND_TREE);
    const std::vector<BoneTransform> tree = Bones(state, map);
    ExpectBone(tree[0], expected[0], 1e-4f);
    ExpectBone(tree[1], expected[1], 1e-4f);
    std::vector<float> labels(8, -1.0f);
    state.GetTransformData(labels, {}, LabelKind::LABEL);
    EXPECT_EQ(labels, std::vector<float>(8, 0.0f));
    // The skeleton goes with the slot.
    state.ClearSlot(0);
    Write(state, animation, 0);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_EQ(state.GetSamplerKind(), Kind::SAMPLED_POSE);
    state.WaitForAsyncUpdate();
}

TEST_F(AnimationStateTest, ManyStatesUpdateInRunsAsEachAlone)
{
    StateClockAt(3);
    const BoneMapEntry map[] = {{1, 0}};
    // 37 states over 3 workers, every fifth with nothing to play.
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    std::vector<std::span<const LabelCentre>> tables;
    for (int i = 0; i < 37; ++i) {
        states.push_back(std::make_unique<AnimationState>());
        if (i % 5 != 0) {
            states.back()->SetAnimationInfo(STATE_START - uint64_t(i) * STATE_CYCLE_NS / 3, m_moving, 0, 2, 0, -1, 0, true);
        }
        pointers.push_back(states.back().get());
        tables.push_back(m_labels);
    }
    ThreadPool three(3, "state-runs");
    AnimationState::StartAsyncUpdates(pointers, tables, &three);
    for (int i = 0; i < 37; ++i) {
        SCOPED_TRACE(i);
        AnimationState& state = *states[size_t(i)];
        EXPECT_EQ(state.IsActive(), i % 5 != 0);
        const std::vector<BoneTransform> together = Bones(state, map);
        if (!state.IsActive()) {
            ExpectBone(together[0], Translation(9, 9, 9));
            continue;
        }
        state.StartAsyncUpdate(m_labels, &m_pool);
        ExpectBone(together[0], Bones(state, map)[0]);
    }
}

// A batch with nothing to play hands nothing to the pool, and the batches
// after it, large and small, on the same pool, still update every state.
TEST_F(AnimationStateTest, BatchesAfterOneWithNothingToPlayStillUpdate)
{
    StateClockAt(2);
    const BoneMapEntry map[] = {{1, 0}};
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    std::vector<std::span<const LabelCentre>> tables;
    for (int i = 0; i < 20; ++i) {
        states.push_back(std::make_unique<AnimationState>());
        pointers.push_back(states.back().get());
        tables.push_back(m_labels);
    }
    ThreadPool two(2, "state-empty");
    AnimationState::StartAsyncUpdates(pointers, tables, &two);
    for (auto& state : states) {
        EXPECT_FALSE(state->IsUpdatePending());
        EXPECT_FALSE(state->IsActive());
    }
    for (size_t i = 0; i < states.size(); ++i) {
        states[i]->SetAnimationInfo(STATE_START - uint64_t(i) * STATE_CYCLE_NS / 5, m_moving, 0, 2, 0, -1, 0, true);
    }
    AnimationState alone;
    double cycles = 2;
    for (const size_t count : {size_t(20), size_t(1), size_t(9)}) {
        SCOPED_TRACE(count);
        // A new time each batch: a sampler left out would keep the last pose.
        cycles += 0.45;
        StateClockAt(cycles);
        const std::span<AnimationState* const> batch(pointers.data(), count);
        AnimationState::StartAsyncUpdates(batch, std::span(tables).first(count), &two);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(states[i]->IsActive());
            const std::vector<BoneTransform> together = Bones(*states[i], map);
            alone.SetAnimationInfo(states[i]->GetAnimationInfo(0).m_startTime, m_moving, 0, 2, 0, -1, 0, true);
            alone.StartAsyncUpdate(m_labels, &m_pool);
            ExpectBone(together[0], Bones(alone, map)[0]);
        }
    }
}

// The states of a batch are split into lanes, one per task and one for the
// waiting thread, prepared a few of each in turn. Batches of every kind of
// size on one pool (fewer states than workers, one, lanes not a multiple of
// a take, more than the last batch), with states that play nothing among
// them and new start times each batch, leave every state as it is alone.
TEST_F(AnimationStateTest, BatchesOfAnySizeOnFourWorkersMatchEachAlone)
{
    const BoneMapEntry map[] = {{1, 0}};
    constexpr size_t STATES = 203;
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    std::vector<std::span<const LabelCentre>> tables;
    for (size_t i = 0; i < STATES; ++i) {
        states.push_back(std::make_unique<AnimationState>());
        pointers.push_back(states.back().get());
        tables.push_back(m_labels);
    }
    ThreadPool four(4, "state-sizes");
    AnimationState alone;
    double cycles = 1;
    uint64_t batch = 0;
    for (const size_t count : {size_t(203), size_t(3), size_t(65), size_t(1), size_t(64), size_t(9), size_t(203)}) {
        SCOPED_TRACE(count);
        ++batch;
        cycles += 0.41;
        StateClockAt(cycles);
        for (size_t i = 0; i < count; ++i) {
            if ((i + batch) % 7 == 0) {
                states[i]->Reset();
            } else {
                states[i]->SetAnimationInfo(STATE_START - (i * 3 + batch) * STATE_CYCLE_NS / 11, m_moving, 0, 2, 0,
                                            -1, 0, true);
            }
        }
        AnimationState::StartAsyncUpdates(std::span(pointers).first(count), std::span(tables).first(count), &four);
        for (size_t i = 0; i < count; ++i) {
            AnimationState& state = *states[i];
            const bool plays = (i + batch) % 7 != 0;
            const std::vector<BoneTransform> together = Bones(state, map);
            EXPECT_EQ(state.IsActive(), plays) << "state " << i;
            if (!plays) {
                continue;
            }
            alone.SetAnimationInfo(state.GetAnimationInfo(0).m_startTime, m_moving, 0, 2, 0, -1, 0, true);
            alone.StartAsyncUpdate(m_labels, &m_pool);
            ExpectBone(together[0], Bones(alone, map)[0]);
            if (HasFailure()) {
                ADD_FAILURE() << "state " << i;
                return;
            }
        }
    }
}

// The workers share the samplers out as they come; whatever the order in
// which the states wait, and over many rounds on four workers (run under
// TSan too), each result is the one the state gets alone.
TEST_F(AnimationStateTest, RepeatedBatchesOnFourWorkersMatchEachAlone)
{
    const BoneMapEntry map[] = {{1, 0}};
    constexpr int STATES = 150;
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    std::vector<std::span<const LabelCentre>> tables;
    for (int i = 0; i < STATES; ++i) {
        states.push_back(std::make_unique<AnimationState>());
        states.back()->SetAnimationInfo(STATE_START - uint64_t(i) * STATE_CYCLE_NS / 7, m_moving, 0, 2, 0, -1, 0, true);
        pointers.push_back(states.back().get());
        tables.push_back(m_labels);
    }
    AnimationState alone;
    ThreadPool four(4, "state-rounds");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        StateClockAt(1 + round * 0.37);
        AnimationState::StartAsyncUpdates(pointers, tables, &four);
        // Odd rounds wait from the last state back.
        for (int k = 0; k < STATES; ++k) {
            const int i = round % 2 == 0 ? k : STATES - 1 - k;
            AnimationState& state = *states[size_t(i)];
            const std::vector<BoneTransform> together = Bones(state, map);
            alone.SetAnimationInfo(state.GetAnimationInfo(0).m_startTime, m_moving, 0, 2, 0, -1, 0, true);
            alone.StartAsyncUpdate(m_labels, &m_pool);
            const std::vector<BoneTransform> single = Bones(alone, map);
            ExpectBone(together[0], single[0]);
            if (HasFailure()) {
                ADD_FAILURE() << "state " << i;
                return;
            }
        }
    }
}

// A pool whose workers are all busy does not hold the owner up: the first
// state to wait updates the batch on its own thread, and the task that runs
// later finds nothing left.
TEST_F(AnimationStateTest, AWaitOnABusyPoolUpdatesOnTheWaitingThread)
{
    StateClockAt(3);
    const BoneMapEntry map[] = {{1, 0}};
    StateBlockedPool blocked;
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    std::vector<std::span<const LabelCentre>> tables;
    for (int i = 0; i < 5; ++i) {
        states.push_back(std::make_unique<AnimationState>());
        states.back()->SetAnimationInfo(STATE_START - uint64_t(i) * STATE_CYCLE_NS / 3, m_moving, 0, 2, 0, -1, 0, true);
        pointers.push_back(states.back().get());
        tables.push_back(m_labels);
    }
    AnimationState::StartAsyncUpdates(pointers, tables, blocked.Get());
    for (auto& state : states) {
        EXPECT_TRUE(state->IsUpdatePending());
    }
    std::vector<BoneTransform> together;
    for (auto& state : states) {
        together.push_back(Bones(*state, map)[0]);
        EXPECT_FALSE(state->IsUpdatePending());
    }
    // The next batch, too, while the first task still waits in the queue.
    AnimationState::StartAsyncUpdates(pointers, tables, blocked.Get());
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectBone(Bones(*states[i], map)[0], together[i]);
        states[i]->StartAsyncUpdate(m_labels, &m_pool);
        ExpectBone(Bones(*states[i], map)[0], together[i]);
    }
    states.clear();
    // The queued tasks run now, after their states are gone.
    blocked.Release();
}

TEST_F(AnimationStateTest, TheSwitchOffNeverBlocks)
{
    StateClockAt(1);
    AnimationState state;
    Write(state, m_moving, 0);
    {
        StateBlockedPool blocked;
        state.StartAsyncUpdate(m_labels, blocked.Get());
        ASSERT_TRUE(state.IsUpdatePending());
        AnimationState::SetAsyncUpdateEnabled(false);
        // Both would wait for ever on the blocked worker with the switch on.
        Write(state, m_other, 1);
        state.WaitForAsyncUpdate();
        state.SetTransformMask(1, &m_mask);
        EXPECT_TRUE(state.IsUpdatePending());
        EXPECT_TRUE(state.IsSlotSet(1));
        AnimationState::SetAsyncUpdateEnabled(true);
        blocked.Release();
        state.WaitForAsyncUpdate();
        EXPECT_FALSE(state.IsUpdatePending());
    }
    // Off, updates run on the calling thread and leave nothing pending.
    AnimationState::SetAsyncUpdateEnabled(false);
    state.StartAsyncUpdate(m_labels, &m_pool);
    EXPECT_FALSE(state.IsUpdatePending());
    EXPECT_EQ(state.GetSamplerKind(), Kind::MASKED_KS5);
    const BoneMapEntry map[] = {{5, 0}};
    std::vector<BoneTransform> bones(1);
    state.GetTransforms(bones, map, nullptr);
    ExpectBone(bones[0], Translation(30, 0, 0), 1e-4f);
}

TEST_F(AnimationStateTest, AnInactiveStateLeavesOutputs)
{
    AnimationState state;
    const BoneMapEntry one[] = {{1, 0}};
    std::vector<BoneTransform> bones(1, Translation(9, 9, 9));
    state.GetTransforms(bones, one, nullptr);
    ExpectBone(bones[0], Translation(9, 9, 9));
    float point[3] = {1, 2, 3};
    EXPECT_FALSE(state.TransformLabelPoint(point, one, nullptr));
    EXPECT_EQ(point[0], 1);
    EXPECT_EQ(point[2], 3);
    std::vector<float> labels(8, -1.0f);
    state.GetTransformData(labels, {}, LabelKind::BILLBOARD);
    EXPECT_EQ(labels, std::vector<float>(8, -1.0f));

    // Active, then Reset: inactive again; the outputs stay as they are.
    StateClockAt(2);
    Write(state, m_moving, 0);
    state.StartAsyncUpdate(m_labels, &m_pool);
    state.WaitForAsyncUpdate();
    EXPECT_TRUE(state.TransformLabelPoint(point, one, nullptr));
    EXPECT_NEAR(point[0], 6.0f, 1e-4f);
    state.Reset();
    EXPECT_FALSE(state.IsActive());
    state.GetTransforms(bones, one, nullptr);
    ExpectBone(bones[0], Translation(9, 9, 9));

    const BoneMapEntry two[] = {{1, 0}, {5, 1}};
    AnimationState idle;
    EXPECT_DEATH(idle.TransformLabelPoint(point, two, nullptr), "boneMap.size\\(\\) == 1");
}

TEST_F(AnimationStateTest, MaskSlotsAndReset)
{
    AnimationState state;
    state.SetTransformMask(0, &m_mask);
    EXPECT_EQ(state.GetTransformMask(), nullptr) << "slot 0 stores nothing";
    state.SetTransformMask(1, &m_mask);
    EXPECT_EQ(state.GetTransformMask(), &m_mask);
    state.SetTransformMask(1, nullptr);
    EXPECT_EQ(state.GetTransformMask(), nullptr);

    state.SetTransformMask(1, &m_mask);
    state.SetAnimationInfo(STATE_START, m_moving, 1, 0, 0, -1, 0, false);
    state.SetAnimationInfo(STATE_START, m_other, 1, 1, 1, -1, 0, false);
    const long references = m_moving.use_count();
    state.Reset();
    EXPECT_EQ(state.GetColourMode(), 2);
    EXPECT_EQ(state.GetAlphaFlag(), 0);
    EXPECT_EQ(state.GetTransformMask(), nullptr);
    EXPECT_FALSE(state.IsSlotSet(0));
    EXPECT_FALSE(state.IsSlotSet(1));
    EXPECT_TRUE(state.IsDirty());
    EXPECT_EQ(m_moving.use_count(), references) << "the slots keep their animations";
    EXPECT_EQ(state.GetAnimationInfo(1).m_animation.get(), m_other.get());

    vmk::shared_ptr<Animation> none;
    EXPECT_DEATH(state.SetAnimationInfo(STATE_START, none, 0, 2, 0, -1, 0, false), "animation != nullptr");
}

TEST_F(AnimationStateTest, ReadingBeforeTheUpdateFinishedIsFatal)
{
    StateClockAt(1);
    AnimationState state;
    Write(state, m_moving, 0);
    StateBlockedPool blocked;
    state.StartAsyncUpdate(m_labels, blocked.Get());
    const BoneMapEntry one[] = {{1, 0}};
    std::vector<BoneTransform> bones(1);
    std::vector<float> labels(8);
    float point[3] = {};
    const char* readiness = "IsUpdateFinished";
    EXPECT_DEATH(state.GetTransforms(bones, one, nullptr), readiness);
    const BoneMapEntry label[] = {{1, 1}};
    EXPECT_DEATH(state.GetTransformData(labels, label, LabelKind::LABEL), readiness);
    EXPECT_DEATH(state.TransformLabelPoint(point, one, nullptr), readiness);
    blocked.Release();
    state.WaitForAsyncUpdate();
    state.GetTransformData(labels, label, LabelKind::LABEL);
}

} // namespace
