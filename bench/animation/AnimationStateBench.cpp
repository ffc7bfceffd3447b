// Animation state updates across the pool.
//
// AnimationStateUpdate500: 500 animation states, each playing a 56-bone
// kestrel7 animation, start their asynchronous updates together on a pool
// of 4 workers (StartAsyncUpdates: one task per worker; the waiting thread
// takes what they have not) and are then waited for, against the same 500
// kestrel7 sampler updates in a plain loop on one thread (wall-clock time).
// The goal is at least 0.7 x the worker count.

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/KS7AnimationSampler.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int BONES = 56;
constexpr int STATES = 500;
constexpr uint32_t WORKERS = 4;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_animation_state: %s\n", what);
        std::abort();
    }
}

struct StateFixture {
    StateFixture()
    {
        zun::testcontent::Ks5BaseDesc baseDesc;
        baseDesc.kinds = {1, 3};
        std::vector<uint16_t> labels;
        for (int b = 0; b < BONES; ++b) {
            labels.push_back(uint16_t(b));
        }
        baseDesc.labels = {labels, labels};
        const zun::testcontent::Bytes baseBytes = zun::testcontent::WriteKs5Base(baseDesc);
        zun::CheckedPacket basePacket(baseBytes.data(), baseBytes.size());
        const auto base = zun::graphics::AnimBase::Create(1, basePacket);
        std::vector<vmk::shared_ptr<zun::graphics::AnimationFrameKS5>> frames;
        for (int i = 0; i < 4; ++i) {
            zun::testcontent::Ks5FrameDesc desc;
            desc.flags = {7, 7};
            desc.values = {10 * i, 3, -4, 140 + i * 20, 120, 128};
            const zun::testcontent::Bytes bytes = zun::testcontent::WriteKs5Frame(desc);
            zun::CheckedPacket packet(bytes.data(), bytes.size());
            frames.push_back(zun::graphics::AnimationFrameKS5::Create(base, packet));
            Require(frames.back()->IsLoaded(), "the frame was refused");
        }
        const std::vector<uint32_t> durations = {4, 4, 4, 4};
        animation = zun::graphics::Animation::Create();
        Require(animation->Construct(frames, durations, {}, nullptr), "the animation was refused");
        zun::FrameClock::Get().TickAt(1'000'000'000'000);
        for (int s = 0; s < STATES; ++s) {
            states.push_back(std::make_unique<zun::graphics::AnimationState>());
            // Each state at its own place in the animation.
            states.back()->SetAnimationInfo(1'000'000'000'000 - uint64_t(s) * 7'000'000, animation, 0, 2, 0, 2, 0,
                                            false);
            samplers.emplace_back();
            samplers.back().m_asyncUpdate = true;
            samplers.back().m_animInfo = states.back()->GetAnimationInfo(0);
            pointers.push_back(states.back().get());
            tables.push_back(labelTable);
        }
    }

    vmk::shared_ptr<zun::graphics::Animation> animation;
    std::vector<std::unique_ptr<zun::graphics::AnimationState>> states;
    std::vector<zun::graphics::KS7AnimationSampler> samplers;
    std::vector<zun::graphics::LabelCentre> labelTable = std::vector<zun::graphics::LabelCentre>(4);
    std::vector<zun::graphics::AnimationState*> pointers;
    std::vector<std::span<const zun::graphics::LabelCentre>> tables;
    zun::ThreadPool pool{WORKERS, "bench-states"};
};

StateFixture& States()
{
    static StateFixture s_fixture;
    return s_fixture;
}

void UpdateOurs(benchmark::State& state)
{
    StateFixture& fixture = States();
    for (auto _ : state) {
        zun::graphics::AnimationState::StartAsyncUpdates(fixture.pointers, fixture.tables, &fixture.pool);
        for (auto& animationState : fixture.states) {
            animationState->WaitForAsyncUpdate();
        }
    }
    Require(fixture.states[0]->GetSamplerKind() == zun::graphics::AnimationState::SamplerKind::KS7,
            "the states played another sampler");
}

void UpdatePlainLoop(benchmark::State& state)
{
    StateFixture& fixture = States();
    for (auto _ : state) {
        for (auto& sampler : fixture.samplers) {
            sampler.Update(fixture.labelTable, nullptr);
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(UpdateOurs)->Name("AnimationStateUpdate500/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdatePlainLoop)
    ->Name("AnimationStateUpdate500/base:onethread")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
