// Keyframe curves against evaluators written here (Hermite segments from
// the basis functions, weighted segments by bisection on x), through one
// cache at rising times; the infinity modes' cycle, offset and ping-pong
// times; steps; refusals of malformed keys; and the guards for unknown
// modes, non-finite and negative fractional times.

#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"
#include "libs/graphics/kestrel7/animation/AnimKeyInfinity.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::graphics::AnimKeyCurve;
using zun::graphics::AnimKeyCurveCache;
using zun::graphics::AnimKeyInfinity;
using zun::testcontent::AppendCurve;
using zun::testcontent::Bytes;
using zun::testcontent::CurveKeyDesc;
using zun::testcontent::CurveDesc;

AnimKeyCurve Decoded(const CurveDesc& desc)
{
    Bytes bytes;
    AppendCurve(bytes, desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    AnimKeyCurve curve;
    const char* pReason = nullptr;
    EXPECT_TRUE(curve.Decode(packet, &pReason)) << (pReason != nullptr ? pReason : "");
    EXPECT_EQ(packet.GetRemaining(), 0u);
    return curve;
}

// The segment of the keys that holds t, by a plain scan.
uint64_t SegmentOf(const CurveDesc& desc, double t)
{
    uint64_t m = 0;
    while (m + 2 < desc.keys.size() && t >= desc.keys[m + 1].frame) {
        ++m;
    }
    return m;
}

// Hermite basis over the segment, slopes from the tangents.
double HermiteReference(const CurveDesc& desc, double t)
{
    const CurveKeyDesc& k0 = desc.keys[SegmentOf(desc, t)];
    const CurveKeyDesc& k1 = desc.keys[SegmentOf(desc, t) + 1];
    const double dx = k1.frame - k0.frame;
    const double m0 = k0.outTanX == 0 ? 0 : double(k0.outTanY) / k0.outTanX;
    const double m1 = k1.inTanX == 0 ? 0 : double(k1.inTanY) / k1.inTanX;
    const double s = (t - k0.frame) / dx;
    const double h00 = 2 * s * s * s - 3 * s * s + 1;
    const double h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s;
    const double h11 = s * s * s - s * s;
    return h00 * k0.value + h10 * dx * m0 + h01 * k1.value + h11 * dx * m1;
}

// The Bezier of the four control points, x solved for s by bisection.
double BezierReference(const CurveDesc& desc, double t)
{
    const CurveKeyDesc& k0 = desc.keys[SegmentOf(desc, t)];
    const CurveKeyDesc& k1 = desc.keys[SegmentOf(desc, t) + 1];
    const double x[4] = {double(k0.frame), k0.frame + k0.outTanX / 3.0, k1.frame - k1.inTanX / 3.0,
                         double(k1.frame)};
    const double y[4] = {k0.value, k0.value + k0.outTanY / 3.0, k1.value - k1.inTanY / 3.0, k1.value};
    const auto bezier = [](const double p[4], double s) {
        const double u = 1 - s;
        return u * u * u * p[0] + 3 * u * u * s * p[1] + 3 * u * s * s * p[2] + s * s * s * p[3];
    };
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(x, mid) < t ? lo : hi) = mid;
    }
    return bezier(y, (lo + hi) / 2);
}

CurveDesc ThreeKeys(bool weighted)
{
    CurveDesc desc;
    desc.weighted = weighted;
    desc.keys = {{0, 1.0f, 3.0f, 0.0f, 6.0f, 4.0f}, {4, 3.0f, 3.0f, -1.5f, 9.0f, 2.0f}, {10, -2.0f, 6.0f, 3.0f, 1.0f, 0.0f}};
    return desc;
}

TEST(AnimKeyCurve, SegmentsMatchTheReferenceThroughOneCache)
{
    for (const bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weighted" : "Hermite");
        const CurveDesc desc = ThreeKeys(weighted);
        const AnimKeyCurve curve = Decoded(desc);
        AnimKeyCurveCache cache;
        for (double t = 0; t < 10; t += 0.25) {
            const double expected = weighted ? BezierReference(desc, t) : HermiteReference(desc, t);
            EXPECT_NEAR(curve.Evaluate(cache, float(t)), expected, 2e-4) << t;
        }
        // The last key's own time holds its value, without a segment.
        EXPECT_EQ(curve.Evaluate(cache, 10.0f), -2.0f);
        // A fresh cache gives the same values as the warm one.
        AnimKeyCurveCache fresh;
        EXPECT_EQ(curve.Evaluate(fresh, 6.5f), curve.Evaluate(cache, 6.5f));
    }
}

TEST(AnimKeyCurve, NegativeFractionalTimesBelongToTheSegmentOnTheirLeft)
{
    CurveDesc desc;
    desc.keys = {{-4, 0.0f, 1.0f, 0.0f, 1.0f, 8.0f}, {0, 2.0f, 1.0f, -4.0f, 1.0f, 0.0f}, {4, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    const AnimKeyCurve curve = Decoded(desc);
    for (const float t : {-3.5f, -0.5f, -0.001f}) {
        AnimKeyCurveCache cache;
        EXPECT_NEAR(curve.Evaluate(cache, t), HermiteReference(desc, t), 1e-4) << t;
    }
}

TEST(AnimKeyCurve, StepsHoldValues)
{
    CurveDesc step;
    step.keys = {{0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {10, 5.0f, 1.0f, 0.0f, 1.0f, 0.0f}};
    CurveDesc toNext = step;
    toNext.keys[0].outTanX = FLT_MAX;
    toNext.keys[0].outTanY = FLT_MAX;
    const AnimKeyCurve holding = Decoded(step);
    const AnimKeyCurve jumping = Decoded(toNext);
    const struct {
        float t;
        float hold;
        float jump;
    } cases[] = {{0.0f, 1, 1}, {0.001f, 1, 5}, {5.0f, 1, 5}, {9.99f, 1, 5}, {10.0f, 5, 5}};
    AnimKeyCurveCache holdCache;
    AnimKeyCurveCache jumpCache;
    for (const auto& test : cases) {
        EXPECT_EQ(holding.Evaluate(holdCache, test.t), test.hold) << test.t;
        EXPECT_EQ(jumping.Evaluate(jumpCache, test.t), test.jump) << test.t;
    }
}

TEST(AnimKeyCurve, EmptyAndSingleKeyCurves)
{
    const AnimKeyCurve empty = Decoded(CurveDesc{});
    AnimKeyCurveCache cache;
    EXPECT_EQ(empty.Evaluate(cache, 3.0f), 0.0f);
    EXPECT_EQ(empty.m_valueBefore, 0.0f);
    EXPECT_EQ(empty.m_valueAfter, 0.0f);
    for (uint8_t mode = 0; mode <= 5; ++mode) {
        CurveDesc single;
        single.preInfinity = mode;
        single.postInfinity = mode;
        single.keys = {{7, 2.5f, 1.0f, 3.0f, 1.0f, 3.0f}};
        const AnimKeyCurve curve = Decoded(single);
        for (const float t : {-100.0f, 7.0f, 7.5f, 300.0f}) {
            EXPECT_EQ(curve.Evaluate(cache, t), 2.5f) << int(mode) << " at " << t;
        }
    }
}

TEST(AnimKeyCurve, InfinityModesRepeatTheKeys)
{
    // Keys at 0 and 10 with values 1 and 5.
    const auto curveWith = [](uint8_t pre, uint8_t post) {
        CurveDesc desc;
        desc.preInfinity = pre;
        desc.postInfinity = post;
        desc.keys = {{0, 1.0f, 2.0f, 1.0f, 3.0f, 6.0f}, {10, 5.0f, 3.0f, -3.0f, 2.0f, 4.0f}};
        return Decoded(desc);
    };
    const AnimKeyCurve plain = curveWith(0, 0);
    AnimKeyCurveCache cache;
    const auto at = [&](float t) { return plain.Evaluate(cache, t); };
    const float delta = 4.0f;
    const struct {
        const char* what;
        uint8_t pre, post;
        float t;
        float expected;
    } cases[] = {
        {"cycle after the end", AnimKeyInfinity::CYCLE, AnimKeyInfinity::CYCLE, 12.5f, at(2.5f)},
        {"cycle with offset", AnimKeyInfinity::CYCLE_OFFSET, AnimKeyInfinity::CYCLE_OFFSET, 12.5f, at(2.5f) + delta},
        {"one span past the end", AnimKeyInfinity::CYCLE_OFFSET, AnimKeyInfinity::CYCLE_OFFSET, 20.0f,
         at(0.0f) + 2 * delta},
        {"cycle before the start", AnimKeyInfinity::CYCLE, AnimKeyInfinity::CYCLE, -2.5f, at(7.5f)},
        {"offset before the start", AnimKeyInfinity::CYCLE_OFFSET, AnimKeyInfinity::CONSTANT, -2.5f,
         at(7.5f) - delta},
        {"ping-pong runs back first", AnimKeyInfinity::PING_PONG, AnimKeyInfinity::PING_PONG, 12.0f, at(8.0f)},
        {"ping-pong forward again", AnimKeyInfinity::PING_PONG, AnimKeyInfinity::PING_PONG, 23.0f, at(3.0f)},
        {"ping-pong before the start", AnimKeyInfinity::PING_PONG, AnimKeyInfinity::PING_PONG, -3.0f, at(3.0f)},
        {"linear after: the out-tangent's slope", AnimKeyInfinity::LINEAR, AnimKeyInfinity::LINEAR, 13.0f,
         5.0f + 4.0f * 3.0f / 2.0f},
        {"linear before: the in-tangent's slope", AnimKeyInfinity::LINEAR, AnimKeyInfinity::LINEAR, -4.0f,
         1.0f + 1.0f * -4.0f / 2.0f},
        {"constant", AnimKeyInfinity::CONSTANT, AnimKeyInfinity::CONSTANT, 40.0f, 5.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const AnimKeyCurve curve = curveWith(test.pre, test.post);
        AnimKeyCurveCache curveCache;
        EXPECT_NEAR(curve.Evaluate(curveCache, test.t), test.expected, 1e-4f);
    }
    // The cached values one frame beyond the keys follow the modes.
    EXPECT_NEAR(curveWith(AnimKeyInfinity::CYCLE, 0).m_valueBefore, at(9.0f), 1e-5f);
    EXPECT_NEAR(curveWith(0, AnimKeyInfinity::CYCLE_OFFSET).m_valueAfter, at(1.0f) + delta, 1e-5f);

    // A linear end whose tangent has no x holds the end value.
    CurveDesc flat;
    flat.preInfinity = AnimKeyInfinity::LINEAR;
    flat.keys = {{0, 1.0f, 0.0f, 5.0f, 1.0f, 0.0f}, {10, 5.0f, 1.0f, 0.0f, 1.0f, 0.0f}};
    EXPECT_EQ(Decoded(flat).Evaluate(cache, -6.0f), 1.0f);
}

TEST(AnimKeyCurve, UnknownModesAndNonFiniteTimesStayInsideTheKeys)
{
    CurveDesc desc;
    desc.preInfinity = 9;
    desc.postInfinity = 200;
    // Keys that do not start at 0: an unknown mode's distance into the
    // repetition lands before them.
    desc.keys = {{10, 1.0f, 3.0f, 0.0f, 3.0f, 3.0f}, {20, 4.0f, 3.0f, 3.0f, 3.0f, 0.0f}};
    const AnimKeyCurve curve = Decoded(desc);
    AnimKeyCurveCache cache;
    for (const float t : {25.0f, 3.0f, -1e30f, 1e30f}) {
        const float value = curve.Evaluate(cache, t);
        EXPECT_TRUE(std::isfinite(value)) << t;
        EXPECT_GE(value, 1.0f) << t;
        EXPECT_LE(value, 4.0f) << t;
    }
    CurveDesc cycling = desc;
    cycling.preInfinity = AnimKeyInfinity::CYCLE_OFFSET;
    cycling.postInfinity = AnimKeyInfinity::PING_PONG;
    const AnimKeyCurve cycled = Decoded(cycling);
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(cycled.Evaluate(cache, infinity), 4.0f);
    EXPECT_EQ(cycled.Evaluate(cache, -infinity), 1.0f);
    EXPECT_EQ(cycled.Evaluate(cache, std::nanf("")), 1.0f);
}

TEST(AnimKeyCurve, MalformedCurvesAreRefused)
{
    const auto bytesOf = [](const CurveDesc& desc) {
        Bytes bytes;
        AppendCurve(bytes, desc);
        return bytes;
    };
    CurveDesc good;
    good.keys = {{0, 1.0f}, {5, 2.0f}};
    const auto with = [&](auto change) {
        CurveDesc desc = good;
        change(desc);
        return bytesOf(desc);
    };
    Bytes lyingCount = bytesOf(good);
    lyingCount[1] = 3;
    Bytes cutHeader = bytesOf(good);
    cutHeader.resize(4);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"an in-tangent pointing backwards", with([](CurveDesc& s) { s.keys[1].inTanX = -1.0f; })},
        {"an out-tangent pointing backwards", with([](CurveDesc& s) { s.keys[0].outTanX = -0.5f; })},
        {"a value that is not a number", with([](CurveDesc& s) { s.keys[0].value = std::nanf(""); })},
        {"an infinite tangent", with([](CurveDesc& s) { s.keys[1].inTanY = HUGE_VALF; })},
        {"keys out of time order", with([](CurveDesc& s) { s.keys[1].frame = -1; })},
        {"more keys than bytes", lyingCount},
        {"a header cut short", cutHeader},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        CheckedPacket packet(test.bytes.data(), test.bytes.size());
        AnimKeyCurve curve;
        const char* pReason = nullptr;
        EXPECT_FALSE(curve.Decode(packet, &pReason));
        EXPECT_NE(pReason, nullptr);
        EXPECT_FALSE(curve.HasKeys());
    }
}

TEST(AnimKeyCurve, WeightedSegmentsWithFoldingTangentsAreShortened)
{
    const auto xAt = [](const AnimKeyCurveCache& cache, float s) {
        const float* c = cache.coefficients;
        return ((c[3] * s + c[2]) * s + c[1]) * s + c[0];
    };
    const struct {
        const char* what;
        float x1, x2;
        float d;
        bool x2Moves;
    } cases[] = {
        {"out-tangent between 1 and 4/3 keeps its length", 1.2f, 0.1f, 1.2f, true},
        {"from 4/3 on the pair becomes 4/3 and 1/3", 1.5f, 0.3f, 1.3333333f, true},
        {"lengths that cannot fold stay", 0.5f, 0.2f, 0.5f, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        float x[4] = {0.0f, test.x1, test.x2, 1.0f};
        float y[4] = {0.0f, 1.0f, 2.0f, 3.0f};
        AnimKeyCurveCache cache;
        AnimKeyCurve::SetupWeightedSegment(x, y, cache);
        EXPECT_FLOAT_EQ(cache.coefficients[1], 3.0f * test.d);
        EXPECT_EQ(x[2] != test.x2, test.x2Moves);
        EXPECT_FALSE(cache.linearX);
        float previous = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            const float value = xAt(cache, float(i) / 100.0f);
            EXPECT_GE(value, previous - 1e-5f) << "x(s) folds back at s = " << float(i) / 100.0f;
            previous = value;
        }
    }
    float thirds[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
    float y[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    AnimKeyCurveCache cache;
    AnimKeyCurve::SetupWeightedSegment(thirds, y, cache);
    EXPECT_TRUE(cache.linearX);
}

} // namespace
