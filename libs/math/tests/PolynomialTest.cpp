#include "libs/math/Polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::Polynomial;

// Coefficients of the product of (x - r) over the roots, times `scale`.
std::vector<float> FromRoots(const std::vector<double>& roots, double scale = 1.0)
{
    std::vector<double> c = {scale};
    for (const double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= r * c[i];
        }
        c = next;
    }
    return std::vector<float>(c.begin(), c.end());
}

struct RootsCase {
    const char* name;
    std::vector<float> coefficients;
    bool clampLow;
    bool clampHigh;
    float lo;
    float hi;
    int expectedCount;
    std::vector<float> expectedRoots;
};

TEST(Polynomial, FindRoots)
{
    const RootsCase cases[] = {
        {"x - 0.5", {-0.5f, 1.0f}, false, false, 0.0f, 1.0f, 1, {0.5f}},
        {"x^2 + 1", {1.0f, 0.0f, 1.0f}, true, true, -2.0f, 2.0f, 0, {}},
        {"zero", {0.0f, 0.0f, 0.0f}, true, true, 0.0f, 1.0f, -1, {}},
        {"constant", {3.0f}, true, true, 0.0f, 1.0f, 0, {}},
        {"(x - 0.5)^2 once", FromRoots({0.5, 0.5}), true, true, 0.0f, 1.0f, 1, {0.5f}},
        {"three simple roots", FromRoots({0.2, 0.5, 0.9}), false, false, 0.0f, 1.0f, 3, {0.2f, 0.5f, 0.9f}},
        {"four roots, scaled", FromRoots({0.1, 0.3, 0.6, 0.8}, -7.0), false, false, 0.0f, 1.0f, 4,
         {0.1f, 0.3f, 0.6f, 0.8f}},
        {"double and simple root", FromRoots({0.5, 0.5, 0.8}), false, false, 0.0f, 1.0f, 2, {0.5f, 0.8f}},
        {"roots outside the interval", FromRoots({-3.0, 4.0}), true, true, 0.0f, 1.0f, 0, {}},
        {"negative interval", FromRoots({-1.5, -0.25}), false, false, -2.0f, 0.0f, 2, {-1.5f, -0.25f}},
        {"linear root on low end, clamped", {0.0f, 1.0f}, true, false, 0.0f, 1.0f, 1, {0.0f}},
        {"linear root on low end, open", {0.0f, 1.0f}, false, false, 0.0f, 1.0f, 0, {}},
        {"linear root on high end, clamped", {-1.0f, 1.0f}, false, true, 0.0f, 1.0f, 1, {1.0f}},
        {"linear root just below low end moves onto it", {1e-7f, 1.0f}, true, false, 0.0f, 1.0f, 1, {0.0f}},
        {"quadratic root on low end, clamped", FromRoots({0.0, 0.5}), true, false, 0.0f, 1.0f, 2, {0.0f, 0.5f}},
        {"quadratic root on high end, open", FromRoots({0.5, 1.0}), false, false, 0.0f, 1.0f, 1, {0.5f}},
        {"quadratic root on high end, clamped", FromRoots({0.5, 1.0}), false, true, 0.0f, 1.0f, 2, {0.5f, 1.0f}},
        {"negligible leading coefficient", {-0.5f, 1.0f, 1e-12f}, false, false, 0.0f, 1.0f, 1, {0.5f}},
    };
    for (const RootsCase& test : cases) {
        const int degree = static_cast<int>(test.coefficients.size()) - 1;
        std::vector<float> out(static_cast<size_t>(std::max(degree, 1)), -99.0f);
        const int count = Polynomial::FindRoots(out.data(), test.coefficients.data(), degree, test.clampLow,
                                                test.clampHigh, test.lo, test.hi);
        ASSERT_EQ(count, test.expectedCount) << test.name;
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(out[static_cast<size_t>(i)], test.expectedRoots[static_cast<size_t>(i)], 1e-4f) << test.name;
        }
    }
}

TEST(Polynomial, FindRootBrent)
{
    // x^3 - 2 has its root between two floats: tolerance 0 must still end.
    const float cubic[] = {-2.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(Polynomial::FindRootBrent(cubic, 3, 1.0f, 2.0f, 0.0f), std::cbrt(2.0f), 1e-6f);
    EXPECT_NEAR(Polynomial::FindRootBrent(cubic, 3, 2.0f, 1.0f, 0.0f), std::cbrt(2.0f), 1e-6f);
    // Roots at the ends are returned at once.
    const float linear[] = {-1.0f, 1.0f};
    EXPECT_EQ(Polynomial::FindRootBrent(linear, 1, 1.0f, 3.0f, 0.0f), 1.0f);
    EXPECT_EQ(Polynomial::FindRootBrent(linear, 1, -3.0f, 1.0f, 0.0f), 1.0f);
    // A constant below EPS counts as a root at the lower end.
    const float tiny[] = {1e-9f};
    EXPECT_EQ(Polynomial::FindRootBrent(tiny, 0, 2.0f, 5.0f, 0.0f), 2.0f);
}

// Brent's method must end on any input: a NaN bound or tolerance used to
// keep it stepping for ever, and without a bracket it has nothing to
// converge on.
TEST(Polynomial, BrentAlwaysEnds)
{
    const float linear[] = {-1.0f, 1.0f};
    (void)Polynomial::FindRootBrent(linear, 1, std::nanf(""), 2.0f, 0.0f);
    EXPECT_NEAR(Polynomial::FindRootBrent(linear, 1, 0.0f, 2.0f, std::nanf("")), 1.0f, 1e-6f);
    EXPECT_NEAR(Polynomial::FindRootBrent(linear, 1, 0.0f, 2.0f, -1.0f), 1.0f, 1e-6f);
    const float noRoot[] = {1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(std::isfinite(Polynomial::FindRootBrent(noRoot, 2, -1.0f, 2.0f, 0.0f)));
}

} // namespace
