// Animation construction and kestrel7 frame blending.
//
// AnimationConstruct: Animation::Construct of a 200-frame keyframe set of 60
// joints (each turned by three Hermite curves) on a pool of 4 workers,
// against the same construction on a pool of 1 worker, in the same run
// (wall-clock time: the work runs on the pool's threads and the caller's).
// Both must give the same poses (checked once before timing).
//
// BlendAllTransforms56: AnimationFrameKS7::BlendAllTransforms of two frames
// of 56 bones, against a plain loop that lerps the same 12 floats per bone
// of the same two arrays into the same output.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::CurveDesc;

constexpr int JOINTS = 60;
constexpr uint16_t END_FRAME = 199;
constexpr int BONES = 56;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_animation_build: %s\n", what);
        std::abort();
    }
}

// Serves one base and one keyframe file, both at once.
class BuildProvider final : public zun::Xr4ResourceProvider {
public:
    BuildProvider() : Xr4ResourceProvider(Config{}) {}
    const zun::DataStatus* RequestFile(const zun::Xr4Archive&, int32_t, int32_t, const zun::Priority*, bool) override
    {
        return zun::DataStatus::READY;
    }
    const zun::DataStatus* GetFile(vmk::shared_ptr<zun::CheckedPacket>& bytes, const zun::Xr4Archive& archive,
                                   int32_t, int32_t, const zun::Priority*, bool, bool, bool) override
    {
        const Bytes& file = archive.m_archiveId == 1 ? base : set;
        bytes = vmk::make_shared<zun::CheckedPacket>(file.data(), file.size());
        return zun::DataStatus::READY;
    }
    Bytes base;
    Bytes set;
};

CurveDesc JointCurve(int joint, int channel)
{
    CurveDesc desc;
    for (int k = 0; k < 24; ++k) {
        const float value = std::sin(float(joint + channel * 7 + k) * 0.3f);
        desc.keys.push_back({int16_t(k * 9), value, 1.0f, 0.2f, 1.0f, -0.1f * float(channel)});
    }
    return desc;
}

struct BuildFixture {
    BuildFixture()
    {
        zun::testcontent::Ks5BaseDesc baseDesc;
        zun::testcontent::SkeletalAnimDesc setDesc;
        setDesc.endFrame = END_FRAME;
        for (int j = 0; j < JOINTS; ++j) {
            baseDesc.kinds.push_back(0);
            baseDesc.kinds.push_back(2);
            baseDesc.joints.push_back({int16_t(j - 1), {zun::testcontent::IdentityRows(1, 0, 0)}, {}});
            baseDesc.originJoints.push_back(int16_t(j));
            for (int c = 0; c < 3; ++c) {
                zun::testcontent::SkeletalEntryDesc entry;
                entry.type = 2;
                entry.index = 2 * j + 1;
                entry.channel = uint8_t(7 + c);
                entry.curve = JointCurve(j, c);
                setDesc.entries.push_back(entry);
            }
        }
        provider.base = zun::testcontent::WriteKs5Base(baseDesc);
        provider.set = zun::testcontent::WriteKeyFrameSet(setDesc);
        bases.m_archiveId = 1;
        sets.m_archiveId = 2;
        set = zun::graphics::AnimKeyFrameSet::Create(1, &provider, &bases, &sets);
        Require(set->Load() == zun::DataStatus::READY, "the keyframe set was refused");
    }

    vmk::shared_ptr<zun::graphics::Animation> Build(zun::ThreadPool& pool) const
    {
        auto animation = zun::graphics::Animation::Create();
        Require(animation->Construct({}, {}, {}, set, &pool), "the animation was refused");
        return animation;
    }

    BuildProvider provider;
    zun::Xr4Archive bases;
    zun::Xr4Archive sets;
    vmk::shared_ptr<zun::graphics::AnimKeyFrameSet> set;
    zun::ThreadPool four{4, "bench-four"};
    zun::ThreadPool one{1, "bench-one"};
};

BuildFixture& Build()
{
    static BuildFixture s_fixture;
    return s_fixture;
}

void RequireSamePoses(const zun::graphics::Animation& a, const zun::graphics::Animation& b)
{
    Require(a.m_sampledPoses.size() == size_t(END_FRAME) + 1 && a.m_sampledPoses.size() == b.m_sampledPoses.size(),
            "frame counts differ");
    for (size_t f = 0; f < a.m_sampledPoses.size(); ++f) {
        Require(a.m_sampledPoses[f].size() == size_t(JOINTS) && b.m_sampledPoses[f].size() == size_t(JOINTS),
                "joint counts differ");
        for (size_t j = 0; j < size_t(JOINTS); ++j) {
            for (int e = 0; e < 4; ++e) {
                Require(std::fabs(a.m_sampledPoses[f][j].rotation[e] - b.m_sampledPoses[f][j].rotation[e]) < 1e-4f,
                        "the poses differ");
            }
        }
    }
}

void ConstructOurs(benchmark::State& state)
{
    BuildFixture& fixture = Build();
    RequireSamePoses(*fixture.Build(fixture.four), *fixture.Build(fixture.one));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.Build(fixture.four).get());
    }
}

void ConstructOneWorker(benchmark::State& state)
{
    BuildFixture& fixture = Build();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.Build(fixture.one).get());
    }
}

// Two frames of 56 bones: one TRANSLATE and one SCALE record over all of
// them, so every bone has a transform of its own kind.
struct BlendFixture {
    BlendFixture()
    {
        zun::testcontent::Ks5BaseDesc baseDesc;
        baseDesc.kinds = {1, 3};
        std::vector<uint16_t> labels;
        for (int b = 0; b < BONES; ++b) {
            labels.push_back(uint16_t(b));
        }
        baseDesc.labels = {labels, labels};
        const Bytes baseBytes = zun::testcontent::WriteKs5Base(baseDesc);
        zun::CheckedPacket basePacket(baseBytes.data(), baseBytes.size());
        const auto base = zun::graphics::AnimBase::Create(1, basePacket);
        for (int i = 0; i < 2; ++i) {
            zun::testcontent::Ks5FrameDesc desc;
            desc.flags = {7, 7};
            desc.values = {10 * i, 3, -4, 140 + i * 20, 120, 128};
            const Bytes bytes = zun::testcontent::WriteKs5Frame(desc);
            zun::CheckedPacket packet(bytes.data(), bytes.size());
            const auto source = zun::graphics::AnimationFrameKS5::Create(base, packet);
            Require(source->IsLoaded(), "the frame was refused");
            frames[i] = zun::graphics::AnimationFrameKS7::Create(source, 1, {}, false);
            Require(frames[i]->GetTransforms().GetBoneCount() == size_t(BONES), "the frame has other bones");
        }
        output.resize(BONES);
    }

    vmk::shared_ptr<zun::graphics::AnimationFrameKS7> frames[2];
    std::vector<zun::graphics::BoneTransform> output;
};

BlendFixture& Blend()
{
    static BlendFixture s_fixture;
    return s_fixture;
}

void PlainLerp(const zun::graphics::BoneTransform* pFrom, const zun::graphics::BoneTransform* pTo,
               zun::graphics::BoneTransform* pOut, float t)
{
    for (int b = 0; b < BONES; ++b) {
        const float* a = &pFrom[b].rows[0][0];
        const float* c = &pTo[b].rows[0][0];
        float* o = &pOut[b].rows[0][0];
        for (int k = 0; k < 12; ++k) {
            o[k] = a[k] + (c[k] - a[k]) * t;
        }
    }
}

void BlendOurs(benchmark::State& state)
{
    BlendFixture& fixture = Blend();
    std::vector<zun::graphics::BoneTransform> plain(BONES);
    zun::graphics::AnimationFrameKS7::BlendAllTransforms(*fixture.frames[0], fixture.output, *fixture.frames[1],
                                                         0.3f);
    PlainLerp(fixture.frames[0]->GetTransforms().Bones().data(), fixture.frames[1]->GetTransforms().Bones().data(),
              plain.data(), 0.3f);
    for (int b = 0; b < BONES; ++b) {
        for (int k = 0; k < 12; ++k) {
            Require(fixture.output[size_t(b)].rows[k / 3][k % 3] == plain[size_t(b)].rows[k / 3][k % 3],
                    "the plain loop blends otherwise");
        }
    }
    float t = 0.0f;
    for (auto _ : state) {
        t = t < 1.0f ? t + 0.01f : 0.0f;
        zun::graphics::AnimationFrameKS7::BlendAllTransforms(*fixture.frames[0], fixture.output,
                                                             *fixture.frames[1], t);
        benchmark::DoNotOptimize(fixture.output.data());
        benchmark::ClobberMemory();
    }
}

void BlendPlain(benchmark::State& state)
{
    BlendFixture& fixture = Blend();
    const zun::graphics::BoneTransform* pFrom = fixture.frames[0]->GetTransforms().Bones().data();
    const zun::graphics::BoneTransform* pTo = fixture.frames[1]->GetTransforms().Bones().data();
    float t = 0.0f;
    for (auto _ : state) {
        t = t < 1.0f ? t + 0.01f : 0.0f;
        PlainLerp(pFrom, pTo, fixture.output.data(), t);
        benchmark::DoNotOptimize(fixture.output.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(ConstructOurs)->Name("AnimationConstruct200x60/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ConstructOneWorker)
    ->Name("AnimationConstruct200x60/base:oneworker")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BlendOurs)->Name("BlendAllTransforms56/ours")->Unit(benchmark::kNanosecond);
BENCHMARK(BlendPlain)->Name("BlendAllTransforms56/base:lerp")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
