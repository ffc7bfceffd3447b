// Keyframe curves and keyframe sampling.
//
// KeyCurveEvaluate: one curve of 64 keys evaluated at rising times (0.05
// frames apart, as an animation plays) through its cache, against a plain
// evaluator that finds the segment by bisection over the keys and builds
// the segment's cubic on every call (solving x(s) by bisection for the
// weighted curve). Argument: 0 Hermite segments, 1 weighted segments whose
// x is not linear.
//
// KeyFrameSample: AnimKeyFrameSet::Sample of a 60-joint set, each joint
// turned by three curves, at rising times, against a plain loop over the
// same cubics (segment coefficients made once, looked up by a running
// index) and the same half-angle quaternion maths, filling the same poses
// (checked once before timing).

#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::CurveDesc;

constexpr int KEYS = 64;
constexpr float STEP = 0.05f;
constexpr int JOINTS = 60;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_animation: %s\n", what);
        std::abort();
    }
}

CurveDesc BenchCurve(bool weighted)
{
    CurveDesc desc;
    desc.weighted = weighted;
    for (int k = 0; k < KEYS; ++k) {
        const float value = std::sin(float(k) * 0.7f) * 10.0f;
        // Weighted tangents off the thirds, so that x(s) is solved.
        const float tanX = weighted ? 1.6f : 1.0f;
        desc.keys.push_back({int16_t(k * 2), value, tanX, 0.5f, tanX, 1.5f - float(k % 3)});
    }
    return desc;
}

zun::graphics::AnimKeyCurve DecodedCurve(const CurveDesc& desc)
{
    Bytes bytes;
    zun::testcontent::AppendCurve(bytes, desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    zun::graphics::AnimKeyCurve curve;
    const char* pReason = nullptr;
    Require(curve.Decode(packet, &pReason), "the curve was refused");
    return curve;
}

// The plain evaluator: no state between calls.
float PlainEvaluate(const CurveDesc& desc, float t)
{
    const auto& keys = desc.keys;
    if (t <= keys.front().frame) {
        return keys.front().value;
    }
    if (t >= keys.back().frame) {
        return keys.back().value;
    }
    uint64_t lo = 0;
    uint64_t hi = keys.size() - 1;
    while (hi - lo > 1) {
        const uint64_t mid = (lo + hi) / 2;
        (float(keys[mid].frame) <= t ? lo : hi) = mid;
    }
    const auto& k0 = keys[lo];
    const auto& k1 = keys[hi];
    const float x0 = k0.frame;
    const float x3 = k1.frame;
    if (!desc.weighted) {
        const float dx = x3 - x0;
        const float dy = k1.value - k0.value;
        const float m0 = k0.outTanY / k0.outTanX;
        const float m1 = k1.inTanY / k1.inTanX;
        const float a = (m0 * dx + m1 * dx - 2.0f * dy) / (dx * dx * dx);
        const float b = (3.0f * dy - 2.0f * m0 * dx - m1 * dx) / (dx * dx);
        const float s = t - x0;
        return ((a * s + b) * s + m0) * s + k0.value;
    }
    const float px[4] = {x0, x0 + k0.outTanX / 3.0f, x3 - k1.inTanX / 3.0f, x3};
    const float py[4] = {k0.value, k0.value + k0.outTanY / 3.0f, k1.value - k1.inTanY / 3.0f, k1.value};
    const auto bezier = [](const float p[4], float s) {
        const float u = 1.0f - s;
        return u * u * u * p[0] + 3.0f * u * u * s * p[1] + 3.0f * u * s * s * p[2] + s * s * s * p[3];
    };
    float sLo = 0.0f;
    float sHi = 1.0f;
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (sLo + sHi);
        (bezier(px, mid) < t ? sLo : sHi) = mid;
    }
    return bezier(py, 0.5f * (sLo + sHi));
}

void CurveOurs(benchmark::State& state)
{
    const CurveDesc desc = BenchCurve(state.range(0) != 0);
    const zun::graphics::AnimKeyCurve curve = DecodedCurve(desc);
    const float end = float(desc.keys.back().frame);
    for (auto _ : state) {
        zun::graphics::AnimKeyCurveCache cache;
        float sum = 0.0f;
        for (float t = 0.0f; t < end; t += STEP) {
            sum += curve.Evaluate(cache, t);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void CurvePlain(benchmark::State& state)
{
    const CurveDesc desc = BenchCurve(state.range(0) != 0);
    const float end = float(desc.keys.back().frame);
    for (auto _ : state) {
        float sum = 0.0f;
        for (float t = 0.0f; t < end; t += STEP) {
            sum += PlainEvaluate(desc, t);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Serves one base and one keyframe file, both at once.
class BenchProvider final : public zun::Xr4ResourceProvider {
public:
    BenchProvider() : Xr4ResourceProvider(Config{}) {}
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

// 60 joints in a chain, each an ORIGIN and a ROTATE turned by three
// Hermite curves of 16 keys.
CurveDesc JointCurve(int joint, int channel)
{
    CurveDesc desc;
    for (int k = 0; k < 16; ++k) {
        const float value = std::sin(float(joint + channel * 7 + k) * 0.3f);
        desc.keys.push_back({int16_t(k * 4), value, 1.0f, 0.2f, 1.0f, -0.1f * float(channel)});
    }
    return desc;
}

struct SampleFixture {
    SampleFixture()
    {
        zun::testcontent::Ks5BaseDesc baseDesc;
        zun::testcontent::SkeletalAnimDesc setDesc;
        setDesc.baseId = 0;
        setDesc.endFrame = 60;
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
                curves.push_back(entry.curve);
            }
        }
        provider.base = zun::testcontent::WriteKs5Base(baseDesc);
        provider.set = zun::testcontent::WriteKeyFrameSet(setDesc);
        bases.m_archiveId = 1;
        sets.m_archiveId = 2;
        set = zun::graphics::AnimKeyFrameSet::Create(1, &provider, &bases, &sets);
        Require(set->Load() == zun::DataStatus::READY, "the keyframe set was refused");
    }

    BenchProvider provider;
    zun::Xr4Archive bases;
    zun::Xr4Archive sets;
    vmk::shared_ptr<zun::graphics::AnimKeyFrameSet> set;
    std::vector<CurveDesc> curves;
};

SampleFixture& Fixture()
{
    static SampleFixture s_fixture;
    return s_fixture;
}

void SampleOurs(benchmark::State& state)
{
    SampleFixture& fixture = Fixture();
    const zun::graphics::AnimKeyFrameSet& set = *fixture.set;
    zun::graphics::AnimKeyCurveCacheSet caches(set);
    std::vector<zun::graphics::JointPose> poses(JOINTS);
    for (auto _ : state) {
        for (float t = 0.0f; t < 60.0f; t += 0.5f) {
            set.Sample(JOINTS, poses, caches, t);
        }
        benchmark::DoNotOptimize(poses.data());
    }
}

// The plain loop: every segment's cubic made once; a running segment index
// per curve, moved on as the time passes its end. Fills the same poses.
struct PlainSampler {
    struct Segment {
        float x0, x1, a, b, c, d;
    };

    explicit PlainSampler(const std::vector<CurveDesc>& curves)
    {
        for (const CurveDesc& desc : curves) {
            std::vector<Segment> list;
            for (uint64_t k = 0; k + 1 < desc.keys.size(); ++k) {
                const auto& k0 = desc.keys[k];
                const auto& k1 = desc.keys[k + 1];
                const float dx = float(k1.frame - k0.frame);
                const float dy = k1.value - k0.value;
                const float m0 = k0.outTanY / k0.outTanX;
                const float m1 = k1.inTanY / k1.inTanX;
                list.push_back({float(k0.frame), float(k1.frame), (m0 * dx + m1 * dx - 2.0f * dy) / (dx * dx * dx),
                                (3.0f * dy - 2.0f * m0 * dx - m1 * dx) / (dx * dx), m0, k0.value});
            }
            segments.push_back(std::move(list));
        }
        at.resize(segments.size());
    }

    void Rewind() { std::fill(at.begin(), at.end(), 0u); }

    void Sample(float t, std::vector<zun::graphics::JointPose>& poses)
    {
        for (int j = 0; j < JOINTS; ++j) {
            float v[3];
            for (int c = 0; c < 3; ++c) {
                const std::vector<Segment>& list = segments[uint32_t(j * 3 + c)];
                uint32_t& i = at[uint32_t(j * 3 + c)];
                while (i + 1 < list.size() && t >= list[i].x1) {
                    ++i;
                }
                const Segment& s = list[i];
                const float x = std::min(t, s.x1) - s.x0;
                v[c] = ((s.a * x + s.b) * x + s.c) * x + s.d;
            }
            const float sx = std::sin(v[0] * 0.5f);
            const float cx = std::cos(v[0] * 0.5f);
            const float sy = std::sin(v[1] * 0.5f);
            const float cy = std::cos(v[1] * 0.5f);
            const float sz = std::sin(v[2] * 0.5f);
            const float cz = std::cos(v[2] * 0.5f);
            zun::graphics::JointPose& out = poses[uint32_t(j)];
            out.rotation[0] = sz * sy * cx + cz * cy * sx;
            out.rotation[1] = cz * sy * cx - sz * cy * sx;
            out.rotation[2] = cz * sy * sx - sz * cy * cx;
            out.rotation[3] = -(cz * cy * cx + sz * sy * sx);
            out.translation[0] = out.translation[1] = out.translation[2] = out.translation[3] = 0.0f;
            out.scale[0] = out.scale[1] = out.scale[2] = out.scale[3] = 1.0f;
        }
    }

    std::vector<std::vector<Segment>> segments;
    std::vector<uint32_t> at;
};

// Both sides must fill the same poses, or the comparison means nothing.
void RequireSamePoses(const SampleFixture& fixture)
{
    zun::graphics::AnimKeyCurveCacheSet caches(*fixture.set);
    PlainSampler plain(fixture.curves);
    std::vector<zun::graphics::JointPose> ours(JOINTS);
    std::vector<zun::graphics::JointPose> theirs(JOINTS);
    for (float t = 0.0f; t < 60.0f; t += 0.5f) {
        fixture.set->Sample(JOINTS, ours, caches, t);
        plain.Sample(t, theirs);
        for (int j = 0; j < JOINTS; ++j) {
            const zun::graphics::JointPose& a = ours[uint32_t(j)];
            const zun::graphics::JointPose& b = theirs[uint32_t(j)];
            for (int e = 0; e < 4; ++e) {
                Require(std::fabs(a.rotation[e] - b.rotation[e]) < 1e-4f && a.translation[e] == b.translation[e] &&
                            a.scale[e] == b.scale[e],
                        "the plain loop fills other poses");
            }
        }
    }
}

void SamplePlain(benchmark::State& state)
{
    const SampleFixture& fixture = Fixture();
    RequireSamePoses(fixture);
    PlainSampler plain(fixture.curves);
    std::vector<zun::graphics::JointPose> poses(JOINTS);
    for (auto _ : state) {
        plain.Rewind();
        for (float t = 0.0f; t < 60.0f; t += 0.5f) {
            plain.Sample(t, poses);
        }
        benchmark::DoNotOptimize(poses.data());
    }
}

} // namespace

BENCHMARK(CurveOurs)->Name("KeyCurveEvaluate/ours")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CurvePlain)->Name("KeyCurveEvaluate/base:plain")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SampleOurs)->Name("KeyFrameSample60/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplePlain)->Name("KeyFrameSample60/base:plain")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
