// Animation playback by logic cycles: frame animations through delays,
// loops, holds, fast-forward, Resume and random starts; keyframe
// animations that loop for ever or finish at their end; loop regions the
// animation cannot hold; and the slot written into an animation state.

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/math/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::DataStatus;
using zun::FrameClock;
using zun::Random;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::Animation;
using zun::graphics::AnimationInfo;
using zun::graphics::AnimationParameters;
using zun::graphics::AnimationState;

constexpr int64_t PLAY_NOW = 5'000'000'000'000;
constexpr uint64_t PLAY_CYCLE = AnimationParameters::CYCLE_NS;

// A frame animation as the parameters see it: frame count and durations
// (playback never reads the frames themselves).
vmk::shared_ptr<Animation> FrameDurations(const std::vector<uint32_t>& durations)
{
    auto animation = Animation::Create();
    animation->m_frames.resize(durations.size());
    animation->m_frameDurations.assign(durations.begin(), durations.end());
    uint32_t length = 0;
    for (uint32_t duration : durations) {
        length += duration;
    }
    animation->m_length = int32_t(length);
    animation->m_hasAlpha = 1;
    animation->m_colourMode = 0;
    return animation;
}

struct PlaySnapshot {
    uint32_t frame;
    uint32_t nextFrame;
    int32_t loopCount;
    bool finished;
    int32_t frameStartCycle;
    int32_t delay;
    bool operator==(const PlaySnapshot&) const = default;
};

PlaySnapshot TakeSnapshot(const AnimationParameters& parameters)
{
    return {parameters.m_frame,         parameters.m_nextFrame,          parameters.m_loopCount,
            parameters.m_finished,      parameters.GetFrameStartCycle(), parameters.m_delay};
}

class AnimationParametersTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        FrameClock::Get().TickAt(PLAY_NOW);
    }

    // Keyframes 0 to 10 (ten frames) of a two-joint skeleton.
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
        zun::ThreadPool pool(2, "parameters-test");
        auto animation = Animation::Create();
        EXPECT_TRUE(animation->Construct({}, {}, {}, set, &pool));
        return animation;
    }
};

TEST_F(AnimationParametersTest, FrameAnimationLoopsAndFinishesCycleByCycle)
{
    // Durations 4, 4, 4, the last two frames looping.
    const struct {
        const char* what;
        int32_t loopMode;
        int32_t finishCycle;
        uint32_t finalFrame;
        int32_t finalLoops;
    } cases[] = {
        {"counted loops finish at the second wrap", 0, 21, 1, 2},
        {"no looping holds past the last frame", 2, 13, 3, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        AnimationParameters parameters(FrameDurations({4, 4, 4}), test.loopMode, 0, 0, false, 2, 2, false);
        std::vector<uint32_t> frames;
        int32_t cycle = 1;
        for (; cycle <= 40 && !parameters.m_finished; ++cycle) {
            parameters.Update(cycle);
            frames.push_back(parameters.m_frame);
        }
        EXPECT_EQ(cycle - 1, test.finishCycle);
        EXPECT_EQ(parameters.m_frame, test.finalFrame);
        EXPECT_EQ(parameters.m_loopCount, test.finalLoops);
        if (test.loopMode == 0) {
            const std::vector<uint32_t> played = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1};
            EXPECT_EQ(frames, played);
        }
        // Finished parameters ignore later cycles.
        const PlaySnapshot finished = TakeSnapshot(parameters);
        parameters.Update(cycle + 50);
        EXPECT_EQ(TakeSnapshot(parameters), finished);
    }
}

TEST_F(AnimationParametersTest, ALongStepSkipsWholeLoopsWithoutFinishing)
{
    AnimationParameters parameters(FrameDurations({4, 4, 4}), 0, 0, 0, false, 2, 2, false);
    parameters.Update(1000);
    EXPECT_EQ(parameters.m_loopCount, 124);
    EXPECT_EQ(parameters.m_frame, 1u);
    EXPECT_FALSE(parameters.m_finished) << "the finish test runs only at a wrap";
    EXPECT_EQ(parameters.m_nextFrame, 2u);
    EXPECT_EQ(parameters.GetElapsedCycles(), 8u) << "4 cycles of frame 0 and all 4 of frame 1";

    // Under the fast-forward limit, uncounted loops step to the same place
    // as one cycle at a time.
    AnimationParameters stepped(FrameDurations({3, 1, 2, 5}), 1, 0, 0, false, 3, 1, false);
    AnimationParameters jumped(FrameDurations({3, 1, 2, 5}), 1, 0, 0, false, 3, 1, false);
    for (int32_t cycle = 1; cycle <= 97; ++cycle) {
        stepped.Update(cycle);
    }
    jumped.Update(97);
    EXPECT_EQ(TakeSnapshot(jumped), TakeSnapshot(stepped));
}

TEST_F(AnimationParametersTest, SameCycleTwiceAndDelays)
{
    AnimationParameters parameters(FrameDurations({1, 1, 1}), 0, 3, 0, false, -1, 5, false);
    std::vector<PlaySnapshot> seen;
    for (int32_t cycle = 1; cycle <= 3; ++cycle) {
        parameters.Update(cycle);
        const PlaySnapshot once = TakeSnapshot(parameters);
        parameters.Update(cycle);
        EXPECT_EQ(TakeSnapshot(parameters), once) << "cycle " << cycle << " again";
        EXPECT_EQ(parameters.m_frame, 0u);
        EXPECT_EQ(parameters.m_delay, 3 - cycle);
    }
    EXPECT_EQ(parameters.GetElapsedCycles(), 0u);
    parameters.Update(4);
    EXPECT_EQ(parameters.m_frame, 0u);
    EXPECT_EQ(parameters.GetElapsedCycles(), 1u) << "the first cycle after the delay plays";
    parameters.Update(5);
    EXPECT_EQ(parameters.m_frame, 1u);

    // Hold: the same frame up to the held cycle, from now.
    parameters.Hold(9);
    EXPECT_EQ(parameters.m_delay, 9 - parameters.GetFrameStartCycle());
    EXPECT_EQ(parameters.GetStartTime(), uint64_t(PLAY_NOW) + uint64_t(parameters.m_delay) * PLAY_CYCLE);
}

TEST_F(AnimationParametersTest, NextFrameRule)
{
    const struct {
        const char* what;
        int32_t loopFrames;
        bool wrapToFirst;
        uint32_t nextOnLast;
    } cases[] = {
        {"no loop region, wrapping to the first", -1, true, 0},
        {"no loop region, holding the last", -1, false, 2},
        {"loop region of 2", 2, false, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        AnimationParameters parameters(FrameDurations({1, 1, 1}), 0, 0, 0, false, test.loopFrames, 9, test.wrapToFirst);
        EXPECT_EQ(parameters.m_nextFrame, 1u);
        parameters.Update(3);
        ASSERT_EQ(parameters.m_frame, 2u);
        EXPECT_EQ(parameters.m_nextFrame, test.nextOnLast);
    }
    AnimationParameters single(FrameDurations({5}), 0, 0, 0, false, -1, 1, false);
    EXPECT_EQ(single.m_nextFrame, 0u);
    single.Restart(7, 0);
    EXPECT_EQ(single.m_nextFrame, 0u);
    EXPECT_EQ(single.GetStartTime(), uint64_t(PLAY_NOW));
}

// The generator's draw below max after one step from `state`, written out
// from its definition.
uint32_t DrawFrom(uint32_t& state, uint32_t max)
{
    state = (Random::Multiply30(state, Random::MULTIPLIER) + 1) & 0x3FFFFFFF;
    return uint32_t((uint64_t(state >> 15) * max) >> 15);
}

TEST_F(AnimationParametersTest, RandomStartsAndRestart)
{
    const std::vector<uint32_t> durations = {3, 5, 7, 2, 6, 4, 9, 8};
    uint32_t state = 987654;
    Random::SetState(state);
    AnimationParameters parameters(FrameDurations(durations), 0, 0, 100, true, -1, 1, false);
    const uint32_t frame = DrawFrom(state, 7);
    const uint32_t within = DrawFrom(state, durations[frame]);
    uint64_t played = within;
    for (uint32_t i = 0; i < frame; ++i) {
        played += durations[i];
    }
    EXPECT_EQ(parameters.m_frame, frame);
    EXPECT_EQ(parameters.GetFrameStartCycle(), int32_t(100 - within));
    EXPECT_EQ(parameters.GetStartTime(), uint64_t(PLAY_NOW) - played * PLAY_CYCLE);

    parameters.Restart(200, 2);
    EXPECT_EQ(parameters.m_frame, frame) << "the first restart keeps the random start";
    EXPECT_EQ(parameters.m_delay, 2);
    parameters.Restart(300, 0);
    EXPECT_EQ(parameters.m_frame, 0u);
    EXPECT_EQ(parameters.GetFrameStartCycle(), 300);

    // Ranges of 65536 and more (a long animation, a long frame) take two
    // draws instead of stopping.
    for (const auto& [frames, duration] : {std::pair<uint32_t, uint32_t>{70000, 1}, {2, 100000}}) {
        auto animation = FrameDurations(std::vector<uint32_t>(frames, duration));
        for (int i = 0; i < 50; ++i) {
            AnimationParameters random(animation, 0, 0, 0, true, -1, 1, false);
            EXPECT_LT(random.m_frame, frames - 1);
            EXPECT_GT(random.GetFrameStartCycle(), -int32_t(duration));
        }
    }
}

TEST_F(AnimationParametersTest, ResumeFrameAnimation)
{
    AnimationParameters parameters(FrameDurations({4, 4, 4}), 0, 0, 0, false, 2, 50, false);
    // 10 cycles played: frames 0 and 1 whole, 2 into frame 2.
    parameters.Resume(100, 10, 0, 0);
    EXPECT_EQ(parameters.m_frame, 2u);
    EXPECT_EQ(parameters.m_nextFrame, 1u);
    EXPECT_EQ(parameters.GetFrameStartCycle(), 98);
    EXPECT_EQ(parameters.GetStartTime(), uint64_t(PLAY_NOW) - 8 * PLAY_CYCLE);
    // A delay longer than what was played is still to wait.
    parameters.Resume(100, 2, 0, 5);
    EXPECT_EQ(parameters.m_delay, 3);
    EXPECT_EQ(parameters.m_frame, 0u);
    EXPECT_EQ(parameters.GetStartTime(), uint64_t(PLAY_NOW) + 3 * PLAY_CYCLE);
    // A long play counts its loops up to the finish.
    parameters.Resume(100, 4 + 8 * 1000, 0, 0);
    EXPECT_TRUE(parameters.m_finished);
    EXPECT_EQ(parameters.m_loopCount, 50);
    EXPECT_EQ(parameters.GetLoopStart(), 4);
}

TEST_F(AnimationParametersTest, LoopRegionsTheAnimationCannotHold)
{
    auto animation = FrameDurations({4, 4, 4});
    const size_t warningsBefore = Warnings().size();
    for (const int32_t loopFrames : {5, 0, -7}) {
        SCOPED_TRACE(loopFrames);
        AnimationParameters parameters(animation, 0, 0, 0, false, loopFrames, 3, false);
        EXPECT_EQ(parameters.GetLoopFrames(), -1);
        EXPECT_EQ(parameters.GetLoopStart(), 12);
        parameters.Update(500);
        EXPECT_TRUE(parameters.m_finished);
        parameters.Resume(10, 400, 0, 0);
        EXPECT_TRUE(parameters.m_finished);
    }
    EXPECT_EQ(Warnings().size(), warningsBefore + 1) << "one warning per animation";

    // A loop region whose frames last nothing cannot be played through:
    // it finishes instead of spinning, counted or not.
    for (const int32_t loopMode : {0, 1}) {
        AnimationParameters parameters(FrameDurations({4, 0, 0}), loopMode, 0, 0, false, 2, -1, false);
        parameters.Update(50);
        EXPECT_TRUE(parameters.m_finished);
    }
}

TEST_F(AnimationParametersTest, KeyFrameAnimations)
{
    const auto animation = KeyFrames();
    ASSERT_EQ(animation->GetFrameCount(), 10u);

    // Loop mode 0 loops for ever whatever the loop limit.
    AnimationParameters looping(animation, 0, 0, 0, false, 2, 1, false);
    for (int32_t cycle = 1; cycle <= 40; ++cycle) {
        looping.Update(cycle);
        ASSERT_FALSE(looping.m_finished) << "cycle " << cycle;
        ASSERT_LT(looping.m_frame, 10u);
    }
    EXPECT_EQ(looping.m_loopCount, 16) << "wraps at cycles 10, 12, ..., 40";
    EXPECT_EQ(looping.m_frame, 8u);
    // One long step lands where the single steps do.
    AnimationParameters jumped(animation, 0, 0, 0, false, 2, 1, false);
    jumped.Update(40);
    EXPECT_EQ(TakeSnapshot(jumped), TakeSnapshot(looping));
    jumped.Update(40 + 2'000'001);
    EXPECT_EQ(jumped.m_loopCount, 16 + 1'000'000);
    EXPECT_EQ(jumped.m_frame, 9u);

    // Without a loop region it finishes on reaching its end frame.
    AnimationParameters once(animation, 0, 0, 0, false, -1, 1, false);
    once.Update(9);
    EXPECT_FALSE(once.m_finished);
    EXPECT_EQ(once.m_frame, 9u);
    once.Update(10);
    EXPECT_TRUE(once.m_finished);
    EXPECT_EQ(once.m_frame, 10u);

    // Resume 25 cycles in: loop start 8, eight loops of 2, frame 9; the
    // start time takes the place in the loop, not the whole play.
    AnimationParameters resumed(animation, 0, 0, 0, false, 2, 100, false);
    resumed.Resume(50, 25, 0, 0);
    EXPECT_EQ(resumed.m_frame, 9u);
    EXPECT_EQ(resumed.m_loopCount, 8);
    EXPECT_FALSE(resumed.m_finished);
    EXPECT_EQ(resumed.GetStartTime(), uint64_t(PLAY_NOW) - 9 * PLAY_CYCLE);
    EXPECT_EQ(resumed.GetElapsedCycles(), 9u);
}

TEST_F(AnimationParametersTest, ApplyToStateWritesTheSlot)
{
    auto animation = FrameDurations({4, 4});
    AnimationParameters parameters(animation, 2, 0, 0, false, 1, 3, true);
    AnimationState state;
    parameters.ApplyToState(state, 1);
    const AnimationInfo& info = state.GetAnimationInfo(1);
    EXPECT_TRUE(state.IsSlotSet(1));
    EXPECT_EQ(info.m_startTime, uint64_t(PLAY_NOW));
    EXPECT_EQ(info.m_loopFrames, 1);
    EXPECT_EQ(info.m_loopMode, 2);
    EXPECT_TRUE(info.m_wrapToFirst);
    EXPECT_EQ(info.m_animation.get(), animation.get());
    EXPECT_EQ(state.GetAlphaFlag(), 1);
    EXPECT_EQ(state.GetColourMode(), 0);

    // Nothing to play: no start time, no alpha, colour mode 2.
    AnimationParameters empty(FrameDurations({}), 0, 0, 0, false, -1, 1, false);
    empty.ApplyToState(state, 0);
    EXPECT_EQ(state.GetAnimationInfo(0).m_startTime, AnimationInfo::NOT_PLAYING);
    EXPECT_EQ(state.GetAlphaFlag(), 0);
    EXPECT_EQ(state.GetColourMode(), 2);
}

} // namespace
