// The animation wrapper over real sequences: fetching its record once the
// provider is ready, becoming ready through the sequence runtime and the
// asset builder, interrupt modes, sound reports, writing the state's slots,
// and what its destruction releases.

#include "libs/game/kestrel5/animation/AnimationWrapper.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/config/seqtype/tests/SeqTypeFixture.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/math/Random.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace {

using zun::DataStatus;
using zun::ThreadPool;
using zun::game::AnimationWrapper;
using zun::game::AssetBuilder;
using zun::game::SeqType;
using zun::game::testing_animation::MakeModel;
using zun::graphics::AnimationState;

using SoundReport = std::array<int32_t, 6>;

class AnimationWrapperTest : public zun::game::testing_seqtype::SeqTypeFixture {
protected:
    void SetUp() override
    {
        SeqTypeFixture::SetUp();
        m_pool = std::make_unique<ThreadPool>(2, "wrapper-test");
        m_builder = std::make_unique<AssetBuilder>(m_pool.get());
    }
    void TearDown() override
    {
        m_builder = nullptr;
        m_pool = nullptr;
        SeqTypeFixture::TearDown();
    }

    // Sequence `id` over eight frames of frameset 3 (0, 1, 2, 0, ...) of
    // one cycle each, loaded.
    vmk::shared_ptr<SeqType> EightFrames(int32_t id)
    {
        auto sequence = Record(id);
        for (uint32_t i = 0; i < 8; ++i) {
            sequence->m_frameIds.push_back(int32_t(3u << 16 | (i % 3)));
            sequence->m_frameDurations.push_back(1);
        }
        EXPECT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
        return sequence;
    }

    vmk::shared_ptr<AnimationWrapper> ReadyWrapper(int32_t id, int32_t cycle, int32_t delay = 0)
    {
        auto wrapper = AnimationWrapper::Create(m_builder.get(), *m_configProvider, id, delay, 0, false, false);
        for (int i = 0; i < 200000 && !wrapper->Prepare(*m_configProvider, 9, m_model, cycle); ++i) {
            m_builder->Update();
            std::this_thread::yield();
        }
        EXPECT_TRUE(wrapper->IsReady());
        wrapper->SetSoundCallback([this](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
            m_sounds.push_back({a, b, c, d, e, f});
        });
        return wrapper;
    }

    std::unique_ptr<ThreadPool> m_pool;
    std::unique_ptr<AssetBuilder> m_builder;
    vmk::shared_ptr<zun::graphics::AnimationModel> m_model = MakeModel(9);
    std::vector<SoundReport> m_sounds;
};

TEST_F(AnimationWrapperTest, FetchesItsSequenceOnceTheProviderIsReady)
{
    auto wrapper = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 4, 0, 0, false, false);
    EXPECT_EQ(wrapper->GetSource(), nullptr);
    EXPECT_FALSE(wrapper->Prepare(*m_configProvider, 9, m_model, 0));
    OpenAll();
    EightFrames(4);
    EXPECT_FALSE(wrapper->Prepare(*m_configProvider, 9, m_model, 0)) << "the animation is being built";
    ASSERT_NE(wrapper->GetSource(), nullptr);
    EXPECT_EQ(wrapper->GetSource()->GetMyID(), 4);
    EXPECT_EQ(wrapper->GetSourceID(), 4);

    // A sequence without frames: READY with an empty slot, never ready.
    auto empty = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 5, 0, 0, false, false);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(empty->Prepare(*m_configProvider, 9, m_model, 0));
        m_builder->Update();
    }
    EXPECT_EQ(empty->GetBuildSlot().animation, nullptr);
    EXPECT_FALSE(empty->IsReady());
    // An id the list lacks finds nothing.
    auto unknown = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 5000, 0, 0, false, false);
    EXPECT_EQ(unknown->GetSource(), nullptr);
}

TEST_F(AnimationWrapperTest, InterruptModesStopOrHold)
{
    OpenAll();
    auto stopping = EightFrames(4);
    stopping->m_interruptMode = AnimationWrapper::INTERRUPT_STOP;
    auto wrapper = ReadyWrapper(4, 100);
    wrapper->Update(101, 1);
    EXPECT_TRUE(wrapper->IsStopped());
    EXPECT_EQ(wrapper->GetParameters()->m_frame, 0u);

    auto holding = EightFrames(6);
    holding->m_interruptMode = AnimationWrapper::INTERRUPT_HOLD;
    auto held = ReadyWrapper(6, 100);
    for (int32_t cycle = 101; cycle <= 104; ++cycle) {
        held->Update(cycle, 1);
        EXPECT_EQ(held->GetParameters()->m_frame, 0u) << cycle;
    }
    EXPECT_FALSE(held->IsStopped());
    held->Update(106, 0);
    EXPECT_EQ(held->GetParameters()->m_delay, 0);
    EXPECT_GT(held->GetParameters()->m_frame, 0u) << "without the interrupt it runs";
}

TEST_F(AnimationWrapperTest, SoundsOfThePassedFramesAreReported)
{
    OpenAll();
    auto sequence = EightFrames(4);
    auto& data = *sequence->GetSoundData();
    data.soundValue = 77;
    data.frameSounds.resize(8);
    for (uint32_t f = 0; f < 8; ++f) {
        data.frameSounds[f] = {int32_t(((f + 1) << 8) | (2 << 5) | 3)};
    }
    data.frameSounds[2] = {0x1234};
    data.frameSoundBytes = {9, 9};
    sequence->m_loopFrames = 8;
    auto wrapper = ReadyWrapper(4, 100);

    // Frame f plays while the cycles since the start are in (f, f + 1].
    wrapper->Update(103, 0);
    ASSERT_EQ(wrapper->GetParameters()->m_frame, 2u);
    ASSERT_EQ(m_sounds.size(), 3u) << "frames 0, 1 and 2";
    // [0x1234]: sound 0x12, bits 5-7 give 1, bits 0-4 give 20; no byte
    // entry for frame 2 gives 255; no value range gives 256.
    EXPECT_EQ(m_sounds[2], (SoundReport{0x12, 1, 255, 77, 20, 256}));
    EXPECT_EQ(m_sounds[1], (SoundReport{2, 2, 9, 77, 3, 256}));

    m_sounds.clear();
    wrapper->Update(106, 0);
    ASSERT_EQ(wrapper->GetParameters()->m_frame, 5u);
    ASSERT_EQ(m_sounds.size(), 3u);
    EXPECT_EQ(m_sounds[0][0], 4) << "frame 3";
    EXPECT_EQ(m_sounds[1][0], 5) << "frame 4";
    EXPECT_EQ(m_sounds[2][0], 6) << "frame 5";

    // Past the end it loops to frame 0, which alone is reported.
    m_sounds.clear();
    wrapper->Update(109, 0);
    ASSERT_EQ(wrapper->GetParameters()->m_frame, 0u);
    ASSERT_EQ(m_sounds.size(), 1u);
    EXPECT_EQ(m_sounds[0][0], 1);
}

TEST_F(AnimationWrapperTest, LongSoundListsDrawFromTheFirst65535)
{
    OpenAll();
    auto sequence = EightFrames(4);
    auto& data = *sequence->GetSoundData();
    data.frameSounds.resize(1);
    data.frameSounds[0].assign(70000, 555);
    data.frameSounds[0][0] = 0x4500;
    auto wrapper = ReadyWrapper(4, 100);
    zun::Random::SetState(1);
    wrapper->Update(100, 0);
    ASSERT_EQ(m_sounds.size(), 1u);
    EXPECT_TRUE(m_sounds[0][0] == 0x45 || m_sounds[0][0] == 555);
    // Frames beyond the sound table report nothing.
    m_sounds.clear();
    wrapper->Update(104, 0);
    EXPECT_TRUE(m_sounds.empty());
}

TEST_F(AnimationWrapperTest, ApplyToStateReplacesOrLayers)
{
    OpenAll();
    auto sequence = EightFrames(4);
    vmk::Array<uint8_t> mask(800);
    mask[1] = 1;
    sequence->m_transformMask = &mask;
    auto wrapper = ReadyWrapper(4, 100);
    AnimationState state;

    wrapper->ApplyToState(1, state, true);
    EXPECT_TRUE(state.IsSlotSet(1));
    EXPECT_EQ(state.GetTransformMask(), &mask);
    wrapper->ApplyToState(0, state, false);
    EXPECT_TRUE(state.IsSlotSet(0));
    EXPECT_FALSE(state.IsSlotSet(1)) << "slot 1 is emptied";
    EXPECT_EQ(state.GetTransformMask(), &mask) << "the mask is stored for slot 1 only";
    wrapper->ApplyToState(1, state, false);
    EXPECT_TRUE(state.IsSlotSet(1));
    EXPECT_FALSE(state.IsSlotSet(0));
    EXPECT_EQ(state.GetTransformMask(), nullptr);

    auto notReady = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 5, 0, 0, false, false);
    EXPECT_DEATH(notReady->ApplyToState(0, state, false), "Cannot update animation state when not ready");
}

TEST_F(AnimationWrapperTest, DestructionReleasesWhatTheWrapperHolds)
{
    OpenAll();
    auto sequence = EightFrames(4);
    // Empty: only the sequence.
    {
        auto wrapper = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 4, 0, 0, false, false);
        EXPECT_EQ(sequence.use_count(), 3) << "list, test, wrapper";
    }
    EXPECT_EQ(sequence.use_count(), 2);
    // A build in flight: the job and its animation go with the wrapper.
    vmk::weak_ptr<zun::game::BuildAnimationMain> job;
    vmk::weak_ptr<zun::graphics::Animation> animation;
    {
        auto wrapper = AnimationWrapper::Create(m_builder.get(), *m_configProvider, 4, 0, 0, false, false);
        EXPECT_FALSE(wrapper->Prepare(*m_configProvider, 3, MakeModel(3), 0));
        ASSERT_NE(wrapper->GetBuildSlot().job, nullptr);
        job = wrapper->GetBuildSlot().job;
        animation = wrapper->GetBuildSlot().animation;
    }
    EXPECT_FALSE(job.expired()) << "the queue and the sequence still hold the job";
    m_builder = nullptr;
    sequence = nullptr;
    m_configProvider = nullptr;
    m_list = nullptr;
    EXPECT_TRUE(job.expired());
    EXPECT_TRUE(animation.expired());
}

TEST_F(AnimationWrapperTest, ParametersGoBackToThePoolOrTheHeapTheyCameFrom)
{
    using ParametersPool = zun::MakeUniquePool<zun::graphics::AnimationParameters,
                                               zun::graphics::AnimationParameters::POOL_CAPACITY>;
    const auto info = [] {
        zun::shareduniquedebug::SharedPoolInfo pool;
        ParametersPool::GetUniquePoolInfo(pool, false);
        return pool;
    };
    OpenAll();
    EightFrames(4);
    auto first = ReadyWrapper(4, 100);
    auto second = ReadyWrapper(4, 100);
    const auto inPool = info().m_numInPool;
    second = nullptr;
    EXPECT_EQ(info().m_numInPool, inPool - 1) << "its slot is free again";

    // With the pool full, a wrapper's parameters come from the heap, and
    // its destruction lowers the overflow count.
    std::vector<vmk::unique_ptr<zun::graphics::AnimationParameters>> filling;
    while (info().m_numInPool < zun::graphics::AnimationParameters::POOL_CAPACITY) {
        filling.push_back(zun::graphics::AnimationParameters::Create(first->GetParameters()->m_animation, 0, 0, 0,
                                                                     false, -1, 99, false));
    }
    const auto overflow = info().m_liveOverflow;
    auto onHeap = ReadyWrapper(4, 100);
    EXPECT_EQ(info().m_liveOverflow, overflow + 1);
    onHeap = nullptr;
    EXPECT_EQ(info().m_liveOverflow, overflow);
    filling.clear();
}

} // namespace
