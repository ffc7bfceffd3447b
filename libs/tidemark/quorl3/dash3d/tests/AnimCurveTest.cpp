#include "libs/tidemark/quorl3/dash3d/AnimCurve.h"

#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

using zun::tidemark::AnimCurve;
using zun::tidemark::ByteCursor;
using namespace zun::testcontent;

// The curve evaluated in double precision, from the curve's definition:
// Hermite segments through their basis functions, Bezier segments by
// bisection on x, infinity modes from their table.
class ReferenceCurve {
public:
    explicit ReferenceCurve(const CurveDesc& desc) : m_spec(desc) {}

    double Value(double t, bool infinity = true) const
    {
        const auto& keys = m_spec.keys;
        if (keys.empty()) {
            return 0.0;
        }
        const CurveKeyDesc& first = keys.front();
        const CurveKeyDesc& last = keys.back();
        if (t < first.frame) {
            return infinity && Mode(m_spec.preInfinity) != 0 ? Infinity(t, true) : first.value;
        }
        if (t > last.frame) {
            return infinity && Mode(m_spec.postInfinity) != 0 ? Infinity(t, false) : last.value;
        }
        size_t i = 0;
        while (i + 1 < keys.size() && keys[i + 1].frame <= t) {
            ++i;
        }
        const CurveKeyDesc& k = keys[i];
        if (k.outTanX == 0 && k.outTanY == 0) {
            return k.value;
        }
        if (k.outTanX == FLT_MAX && k.outTanY == FLT_MAX) {
            return t == k.frame || i + 1 == keys.size() ? k.value : keys[i + 1].value;
        }
        if (i + 1 == keys.size()) {
            return k.value;
        }
        return Segment(k, keys[i + 1], t);
    }

private:
    static int Mode(uint8_t mode) { return mode > 4 ? 0 : mode; }

    double Segment(const CurveKeyDesc& k, const CurveKeyDesc& n, double t) const
    {
        const double x1 = k.frame;
        const double x4 = n.frame;
        const double y1 = k.value;
        const double y4 = n.value;
        if (!m_spec.weighted) {
            const double dx = x4 - x1;
            const double m1 = k.outTanX != 0 ? double(k.outTanY) / k.outTanX : 0.0;
            const double m2 = n.inTanX != 0 ? double(n.inTanY) / n.inTanX : 0.0;
            const double u = (t - x1) / dx;
            const double h00 = 2 * u * u * u - 3 * u * u + 1;
            const double h10 = u * u * u - 2 * u * u + u;
            const double h01 = -2 * u * u * u + 3 * u * u;
            const double h11 = u * u * u - u * u;
            return h00 * y1 + h10 * dx * m1 + h01 * y4 + h11 * dx * m2;
        }
        const double x2 = x1 + k.outTanX / 3.0;
        const double y2 = y1 + k.outTanY / 3.0;
        const double x3 = x4 - n.inTanX / 3.0;
        const double y3 = y4 - n.inTanY / 3.0;
        const auto bezier = [](double p0, double p1, double p2, double p3, double u) {
            const double v = 1 - u;
            return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
        };
        double lo = 0.0;
        double hi = 1.0;
        for (int i = 0; i < 100; ++i) {
            const double middle = 0.5 * (lo + hi);
            (bezier(x1, x2, x3, x4, middle) < t ? lo : hi) = middle;
        }
        return bezier(y1, y2, y3, y4, 0.5 * (lo + hi));
    }

    double Infinity(double t, bool before) const
    {
        const CurveKeyDesc& first = m_spec.keys.front();
        const CurveKeyDesc& last = m_spec.keys.back();
        const double range = double(last.frame) - first.frame;
        if (range == 0) {
            return first.value;
        }
        const double base = t > last.frame ? last.frame : first.frame;
        const double f = (t - base) / range;
        const double n = std::trunc(f);
        const double offset = std::fabs(f - n) * range;
        const double cycles = std::fabs(n + 1);
        const bool odd = std::fmod(cycles, 2.0) == 1.0;
        switch (Mode(before ? m_spec.preInfinity : m_spec.postInfinity)) {
        case 1:
            if (before) {
                return first.inTanX == 0 ? first.value : first.value + first.inTanY * (t - first.frame) / first.inTanX;
            }
            return last.outTanX == 0 ? last.value : last.value + last.outTanY * (t - last.frame) / last.outTanX;
        case 2:
            return Value(before ? last.frame - offset : first.frame + offset, false);
        case 3:
            return before ? Value(last.frame - offset, false) + (first.value - last.value) * cycles
                          : Value(first.frame + offset, false) + (last.value - first.value) * cycles;
        case 4:
            return before ? Value(odd ? first.frame + offset : last.frame - offset, false)
                          : Value(odd ? last.frame - offset : first.frame + offset, false);
        default:
            return before ? first.value : last.value;
        }
    }

    CurveDesc m_spec;
};

struct DecodedCurve {
    AnimCurve curve;
    int32_t result = 0;
};

DecodedCurve DecodeCurve(const CurveDesc& desc, int64_t* pBudget = nullptr)
{
    Bytes bytes;
    AppendCurve(bytes, desc);
    DecodedCurve decoded;
    ByteCursor cursor(bytes.data(), bytes.size());
    decoded.result = decoded.curve.Decode(cursor, pBudget);
    return decoded;
}

CurveKeyDesc Key(int16_t frame, float value, float inX, float inY, float outX, float outY)
{
    return {frame, value, inX, inY, outX, outY};
}

TEST(AnimCurveTest, TablesMatchADoublePrecisionEvaluation)
{
    struct Case {
        const char* name;
        CurveDesc desc;
    };
    const std::vector<CurveKeyDesc> keys = {Key(-3, 1.5f, 1, 0, 1, 2), Key(7, -4.0f, 2, 1, 1, -3),
                                            Key(20, 10.0f, 1, 0.5f, 3, 0.5f), Key(21, 11.0f, 1, 1, 0, 0),
                                            Key(30, 2.0f, 1, -1, 1, -1)};
    std::vector<Case> cases;
    for (uint8_t pre = 0; pre <= 4; ++pre) {
        for (const bool weighted : {false, true}) {
            CurveDesc desc;
            desc.keys = keys;
            desc.preInfinity = pre;
            desc.postInfinity = uint8_t(4 - pre);
            desc.weighted = weighted;
            cases.push_back({weighted ? "weighted" : "hermite", desc});
        }
    }
    CurveDesc smooth;
    smooth.weighted = true;
    smooth.keys = {Key(0, 0.0f, 4, 4, 9, 30), Key(40, 100.0f, 12, -20, 1, 1)};
    cases.push_back({"long weighted segment", smooth});
    CurveDesc steps;
    steps.keys = {Key(0, 5.0f, 1, 0, 0, 0), Key(4, 9.0f, 1, 0, FLT_MAX, FLT_MAX), Key(8, -1.0f, 1, 0, 1, 0)};
    steps.postInfinity = 2;
    cases.push_back({"steps", steps});

    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " pre " + std::to_string(test.desc.preInfinity) + " post " +
                     std::to_string(test.desc.postInfinity));
        DecodedCurve decoded = DecodeCurve(test.desc);
        ASSERT_EQ(decoded.result, int32_t(test.desc.keys.size()));
        const ReferenceCurve reference(test.desc);
        const int32_t first = test.desc.keys.front().frame;
        const int32_t last = test.desc.keys.back().frame;
        EXPECT_EQ(decoded.curve.GetSampleCount(), uint64_t(last - first + 1));
        for (int32_t frame = first - 1; frame <= last + 1; ++frame) {
            const double expected = reference.Value(frame);
            EXPECT_NEAR(decoded.curve.GetValue(frame), expected, 2e-3 * (1.0 + std::fabs(expected))) << frame;
        }
        // Far outside the keys the table answers the value just outside.
        EXPECT_EQ(decoded.curve.GetValue(first - 5), decoded.curve.GetValue(first - 1));
        EXPECT_EQ(decoded.curve.GetValue(last + 1000), decoded.curve.GetValue(last + 1));
        EXPECT_TRUE(decoded.curve.m_keys.empty());
    }
}

TEST(AnimCurveTest, KnownValues)
{
    // One key: one sample, and its value on both sides whatever the mode.
    for (const uint8_t mode : {0, 2, 3}) {
        CurveDesc one;
        one.keys = {Key(5, 2.0f, 1, 1, 1, 1)};
        one.preInfinity = mode;
        one.postInfinity = mode;
        const DecodedCurve decoded = DecodeCurve(one);
        EXPECT_EQ(decoded.curve.GetSampleCount(), 1u);
        EXPECT_EQ(decoded.curve.GetValue(5), 2.0f);
        EXPECT_EQ(decoded.curve.GetValue(4), 2.0f);
        EXPECT_EQ(decoded.curve.GetValue(6), 2.0f);
    }

    CurveDesc flat;
    flat.keys = {Key(0, 0.0f, 1, 0, 1, 0), Key(10, 10.0f, 1, 0, 1, 0)};
    EXPECT_NEAR(DecodeCurve(flat).curve.GetValue(5), 5.0f, 1e-5f);

    // Held to the next key's frame, where that key takes over.
    CurveDesc held;
    held.keys = {Key(0, 3.0f, 1, 0, 0, 0), Key(6, 8.0f, 1, 0, 1, 0)};
    const DecodedCurve heldCurve = DecodeCurve(held);
    EXPECT_EQ(heldCurve.curve.GetValue(5), 3.0f);
    EXPECT_EQ(heldCurve.curve.GetValue(6), 8.0f);

    CurveDesc jump;
    jump.keys = {Key(0, 3.0f, 1, 0, FLT_MAX, FLT_MAX), Key(6, 8.0f, 1, 0, 1, 0)};
    const DecodedCurve jumpCurve = DecodeCurve(jump);
    EXPECT_EQ(jumpCurve.curve.GetValue(0), 3.0f);
    EXPECT_EQ(jumpCurve.curve.GetValue(1), 8.0f);
    EXPECT_EQ(jumpCurve.curve.GetValue(5), 8.0f);

    CurveDesc line;
    line.keys = {Key(0, 0.0f, 1, 1, 1, 1), Key(10, 10.0f, 1, 1, 1, 1)};
    line.postInfinity = AnimCurve::CYCLE_WITH_OFFSET;
    EXPECT_NEAR(DecodeCurve(line).curve.GetValue(11), 11.0f, 1e-4f);
    line.postInfinity = AnimCurve::OSCILLATE;
    EXPECT_NEAR(DecodeCurve(line).curve.GetValue(11), 9.0f, 1e-4f);
    line.preInfinity = AnimCurve::LINEAR;
    EXPECT_NEAR(DecodeCurve(line).curve.GetValue(-1), -1.0f, 1e-5f);
}

TEST(AnimCurveTest, MalformedAndAwkwardCurves)
{
    // No keys: 0 everywhere.
    const DecodedCurve empty = DecodeCurve(CurveDesc{});
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.curve.GetValue(-3), 0.0f);
    EXPECT_EQ(empty.curve.GetValue(0), 0.0f);
    EXPECT_EQ(empty.curve.GetValue(9), 0.0f);

    CurveDesc backwards;
    backwards.keys = {Key(4, 1.0f, 1, 0, 1, 0), Key(2, 2.0f, 1, 0, 1, 0)};
    EXPECT_EQ(DecodeCurve(backwards).result, AnimCurve::KEYS_OUT_OF_ORDER);

    // Two keys on one frame: a step there, never a division by zero.
    for (const bool weighted : {false, true}) {
        CurveDesc same;
        same.weighted = weighted;
        same.keys = {Key(0, 0.0f, 1, 0, 1, 4), Key(5, 1.0f, 1, 4, 1, 4), Key(5, 7.0f, 1, 0, 1, 0),
                     Key(9, 7.0f, 1, 0, 1, 0)};
        const DecodedCurve decoded = DecodeCurve(same);
        ASSERT_EQ(decoded.result, 4);
        for (int32_t frame = -1; frame <= 10; ++frame) {
            EXPECT_TRUE(std::isfinite(decoded.curve.GetValue(frame))) << frame;
        }
        EXPECT_EQ(decoded.curve.GetValue(5), 7.0f);
        EXPECT_NEAR(decoded.curve.GetValue(4), ReferenceCurve(same).Value(4), 2e-3);
    }

    // Modes past 4 are constant.
    CurveDesc odd;
    odd.keys = {Key(0, 1.0f, 1, 5, 1, 5), Key(4, 3.0f, 1, 5, 1, 5)};
    odd.preInfinity = 9;
    odd.postInfinity = 200;
    const DecodedCurve oddCurve = DecodeCurve(odd);
    EXPECT_EQ(oddCurve.curve.GetValue(-1), 1.0f);
    EXPECT_EQ(oddCurve.curve.GetValue(5), 3.0f);

    // Fewer key bytes than the count says: refused before anything is made.
    Bytes cut;
    AppendCurve(cut, odd);
    cut[1] = 3;
    ByteCursor cursor(cut.data(), cut.size());
    AnimCurve curve;
    EXPECT_EQ(curve.Decode(cursor), AnimCurve::CUT_SHORT);
    EXPECT_TRUE(cursor.Failed());
    EXPECT_TRUE(curve.m_keys.empty());
}

TEST(AnimCurveTest, TheSampleBudgetBoundsTheTables)
{
    // Two keys at the ends of the 16-bit frames: 65,536 samples from 50 bytes.
    CurveDesc wide;
    wide.keys = {Key(-32768, 0.0f, 1, 0, 1, 1), Key(32767, 1.0f, 1, 1, 1, 0)};
    int64_t budget = 65536;
    const DecodedCurve fits = DecodeCurve(wide, &budget);
    EXPECT_EQ(fits.result, 2);
    EXPECT_EQ(fits.curve.GetSampleCount(), 65536u);
    EXPECT_EQ(budget, 0);
    budget = 65535;
    const DecodedCurve over = DecodeCurve(wide, &budget);
    EXPECT_EQ(over.result, AnimCurve::TOO_MANY_SAMPLES);
    EXPECT_EQ(over.curve.GetSampleCount(), 0u);
    EXPECT_EQ(budget, 65535);
}

} // namespace
