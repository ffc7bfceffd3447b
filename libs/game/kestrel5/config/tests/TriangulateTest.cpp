#include "libs/game/kestrel5/config/meltype/Triangulate.h"

#include "tests/support/content/PolygonOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using zun::game::ConvertPolygon;
using zun::game::PolygonPoint;
namespace outlines = zun::testcontent::outlines;
namespace triangulate = zun::game::triangulate;

__extension__ typedef __int128 Wide;

Wide TriangleTurnOf(const PolygonPoint& p, const PolygonPoint& q, const PolygonPoint& r)
{
    return (Wide(p.x) - r.x) * (Wide(q.y) - r.y) - (Wide(p.y) - r.y) * (Wide(q.x) - r.x);
}

Wide OutlineTwiceArea(const std::vector<PolygonPoint>& points)
{
    Wide sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PolygonPoint& a = points[i];
        const PolygonPoint& b = points[(i + 1) % points.size()];
        sum += Wide(a.x) * b.y - Wide(b.x) * a.y;
    }
    return sum;
}

std::vector<uint32_t> CutOutline(const std::vector<PolygonPoint>& points, const char** pFailure = nullptr)
{
    vmk::vector<uint32_t> triangles{99};
    const char* failure = ConvertPolygon(points, triangles);
    if (pFailure != nullptr) {
        *pFailure = failure;
    }
    return std::vector<uint32_t>(triangles.begin(), triangles.end());
}

// The ear clipping as the format describes it, written plainly: every cut
// rescans the working list from its start and tests every other corner.
// The winding is the sign of the area. Empty with `failed` set when a scan
// finds no ear.
std::vector<uint32_t> RescanEveryCut(const std::vector<PolygonPoint>& points, bool& failed)
{
    struct Corner {
        PolygonPoint point;
        uint32_t index;
    };
    std::vector<Corner> list;
    for (uint32_t i = 0; i < points.size(); ++i) {
        list.push_back({points[i], i});
    }
    const bool reverse = OutlineTwiceArea(points) < 0;
    std::vector<uint32_t> out;
    failed = false;
    while (list.size() > 2) {
        const size_t m = list.size();
        bool cut = false;
        for (size_t i = 0; i < m && !cut; ++i) {
            const size_t prev = i == 0 ? m - 1 : i - 1;
            const size_t next = i + 1 == m ? 0 : i + 1;
            const Wide t = TriangleTurnOf(list[prev].point, list[i].point, list[next].point);
            if (reverse ? !(t < 0) : !(t > 0)) {
                continue;
            }
            bool blocked = false;
            for (size_t j = 0; j < m && !blocked; ++j) {
                if (j == prev || j == i || j == next) {
                    continue;
                }
                const PolygonPoint& q = list[j].point;
                const Wide a = TriangleTurnOf(q, list[prev].point, list[i].point);
                const Wide b = TriangleTurnOf(q, list[i].point, list[next].point);
                const Wide c = TriangleTurnOf(q, list[next].point, list[prev].point);
                blocked = (a < 0 && b < 0 && c < 0) || (a >= 0 && b >= 0 && c >= 0);
            }
            if (blocked) {
                continue;
            }
            if (reverse) {
                out.insert(out.end(), {list[next].index, list[i].index, list[prev].index});
            } else {
                out.insert(out.end(), {list[prev].index, list[i].index, list[next].index});
            }
            list.erase(list.begin() + std::ptrdiff_t(i));
            cut = true;
        }
        if (!cut) {
            failed = true;
            return {};
        }
    }
    return out;
}

// What every triangulation of a simple outline must be: n - 2 triangles of
// positive turn over distinct points, whose doubled areas add up exactly to
// the outline's, none holding an outline point strictly inside.
void ExpectSoundTriangles(const std::vector<PolygonPoint>& points, const std::vector<uint32_t>& triangles,
                          const std::string& name)
{
    ASSERT_EQ(triangles.size(), (points.size() - 2) * 3) << name;
    Wide sum = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        ASSERT_TRUE(a < points.size() && b < points.size() && c < points.size()) << name;
        ASSERT_TRUE(a != b && b != c && a != c) << name;
        const Wide turn = TriangleTurnOf(points[a], points[b], points[c]);
        EXPECT_GT(turn, 0) << name << " triangle " << t / 3;
        sum += turn;
        for (uint32_t k = 0; k < points.size(); ++k) {
            if (k == a || k == b || k == c) {
                continue;
            }
            const bool inside = TriangleTurnOf(points[k], points[a], points[b]) > 0 &&
                                TriangleTurnOf(points[k], points[b], points[c]) > 0 &&
                                TriangleTurnOf(points[k], points[c], points[a]) > 0;
            EXPECT_FALSE(inside) << name << " point " << k << " in triangle " << t / 3;
        }
    }
    const Wide area = OutlineTwiceArea(points);
    EXPECT_TRUE(sum == (area < 0 ? -area : area)) << name;
}

TEST(Triangulate, SmallOutlinesGiveTheTrianglesOfTheFormat)
{
    struct Case {
        const char* name;
        std::vector<PolygonPoint> points;
        std::vector<uint32_t> triangles;
    };
    const std::vector<Case> cases = {
        {"counter-clockwise triangle", {{0, 0}, {1, 0}, {0, 1}}, {2, 0, 1}},
        {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, {1, 0, 2}},
        {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {3, 0, 1, 3, 1, 2}},
        {"clockwise square", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 3, 2, 1, 3}},
        // Point 2 lies on the edge of corner 0's triangle and blocks it: on
        // an edge counts as inside when the outline runs counter-clockwise.
        {"counter-clockwise, point on an edge", {{0, 0}, {2, 0}, {1, 1}, {0, 2}}, {0, 1, 2, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        const char* failure = nullptr;
        const std::vector<uint32_t> got = CutOutline(c.points, &failure);
        EXPECT_EQ(failure, nullptr) << c.name;
        if (!c.triangles.empty()) {
            EXPECT_EQ(got, c.triangles) << c.name;
        }
        bool failed = false;
        EXPECT_EQ(got, RescanEveryCut(c.points, failed)) << c.name;
    }
}

TEST(Triangulate, OutlinesThatCannotBeCutLeaveNoTriangles)
{
    struct Case {
        const char* name;
        std::vector<PolygonPoint> points;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"no point", {}, triangulate::TOO_FEW_POINTS},
        {"two points", {{0, 0}, {5, 5}}, triangulate::TOO_FEW_POINTS},
        {"first point repeated last", {{0, 0}, {4, 0}, {0, 4}, {0, 0}}, triangulate::FIRST_IS_LAST},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, triangulate::NO_AREA},
        // A figure eight encloses as much clockwise as counter-clockwise.
        {"figure eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, triangulate::NO_AREA},
        // Clockwise, point 2 on the edge of corner 0's triangle does not
        // block it; the three points left are collinear.
        {"clockwise, point on an edge", {{0, 0}, {0, 2}, {1, 1}, {2, 0}}, triangulate::NO_EAR},
        // Winding one way with area, but every corner turning the outline's
        // way holds a point: a bow tie with one lobe larger.
        {"no ear", {{0, 0}, {4, 4}, {4, 0}, {0, 2}, {-1, 5}, {-1, -1}, {5, -1}, {5, 5}}, nullptr},
    };
    for (const Case& c : cases) {
        const char* failure = "not called";
        const std::vector<uint32_t> got = CutOutline(c.points, &failure);
        bool failed = false;
        const std::vector<uint32_t> reference =
            c.points.size() >= 3 && c.points.front() != c.points.back() && OutlineTwiceArea(c.points) != 0
                ? RescanEveryCut(c.points, failed)
                : std::vector<uint32_t>{};
        if (c.failure != nullptr) {
            EXPECT_STREQ(failure, c.failure) << c.name;
            EXPECT_TRUE(got.empty()) << c.name;
        } else {
            // Whatever the plain rescan answers, the fast one answers too.
            EXPECT_EQ(failure == nullptr, !failed) << c.name;
            EXPECT_EQ(got, reference) << c.name;
            if (failure != nullptr) {
                EXPECT_STREQ(failure, triangulate::NO_EAR) << c.name;
            }
        }
    }
}

// The winding comes from the area: a crescent has more reflex than convex
// corners, and counting corner turns would take it for the other way round
// and cut triangles outside it.
TEST(Triangulate, OutlinesBothWaysFromEveryStartGiveSoundTriangles)
{
    struct Shape {
        const char* name;
        std::vector<PolygonPoint> points;
    };
    const std::vector<Shape> shapes = {
        {"convex", outlines::Convex(12, 100000)},
        {"star", outlines::Star(9, 100000, 40000)},
        {"spiral", outlines::Spiral(40)},
        {"crescent", outlines::Crescent(6, 14, 100000)},
    };
    for (const Shape& shape : shapes) {
        for (const bool reversed : {false, true}) {
            std::vector<PolygonPoint> points = shape.points;
            if (reversed) {
                std::reverse(points.begin(), points.end());
            }
            for (size_t start = 0; start < points.size(); ++start) {
                std::vector<PolygonPoint> rotated(points.begin() + std::ptrdiff_t(start), points.end());
                rotated.insert(rotated.end(), points.begin(), points.begin() + std::ptrdiff_t(start));
                const std::string name =
                    std::string(shape.name) + (reversed ? " reversed" : "") + " from " + std::to_string(start);
                const char* failure = "not called";
                const std::vector<uint32_t> triangles = CutOutline(rotated, &failure);
                ASSERT_EQ(failure, nullptr) << name << ": " << failure;
                ExpectSoundTriangles(rotated, triangles, name);
                bool failed = false;
                EXPECT_EQ(triangles, RescanEveryCut(rotated, failed)) << name;
            }
        }
    }
}

TEST(Triangulate, CrescentHasMoreReflexThanConvexCorners)
{
    const std::vector<PolygonPoint> points = outlines::Crescent(6, 14, 100000);
    int reflex = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PolygonPoint& prev = points[(i + points.size() - 1) % points.size()];
        const PolygonPoint& next = points[(i + 1) % points.size()];
        reflex += TriangleTurnOf(prev, points[i], next) < 0 ? 1 : 0;
    }
    EXPECT_GT(OutlineTwiceArea(points), 0);
    EXPECT_GT(reflex * 2, int(points.size()));
}

// Small random outlines on a tiny grid: duplicates, collinear runs, crossing
// edges. The kept ear states answer exactly as a rescan per cut, triangles,
// order and failures alike.
TEST(Triangulate, RandomOutlinesMatchARescanPerCut)
{
    // Outlines up to 64 points and longer ones keep their states apart:
    // the larger sizes straddle that line.
    struct Sizes {
        int least;
        int most;
        int rounds;
    };
    const Sizes sizes[] = {{3, 11, 4000}, {56, 72, 200}};
    std::mt19937 random(20261214);
    for (const Sizes& size : sizes) {
        for (int round = 0; round < size.rounds; ++round) {
            const int n = size.least + int(random() % unsigned(size.most - size.least + 1));
            // Grids: tiny (repeated points, collinear runs) or wide, edges
            // crossing. Stars around the centre, many reflex corners: on a
            // fine grid simple and cut to the end, on a coarse one with
            // repeated points and shared coordinates.
            enum Kind { TINY_GRID, WIDE_GRID, FINE_STAR, COARSE_STAR };
            const Kind kind = Kind(round % (size.least <= 11 ? 2 : 4));
            std::vector<PolygonPoint> points;
            if (kind == FINE_STAR || kind == COARSE_STAR) {
                const double most = kind == FINE_STAR ? 1 << 24 : 40;
                std::uniform_real_distribution<double> radius(most / 4, most);
                for (int i = 0; i < n; ++i) {
                    points.push_back(outlines::OnCircle(0, 0, radius(random), 2 * std::numbers::pi * i / n));
                }
            } else {
                const int32_t span = kind == TINY_GRID ? 3 : 1 << 28;
                std::uniform_int_distribution<int32_t> coord(-span, span);
                for (int i = 0; i < n; ++i) {
                    points.push_back({coord(random), coord(random)});
                }
            }
            const std::string name = std::to_string(n) + " points, round " + std::to_string(round);
            const char* failure = "not called";
            const std::vector<uint32_t> got = CutOutline(points, &failure);
            if (points.front() == points.back() || OutlineTwiceArea(points) == 0) {
                EXPECT_NE(failure, nullptr) << name;
                continue;
            }
            bool failed = false;
            const std::vector<uint32_t> reference = RescanEveryCut(points, failed);
            ASSERT_EQ(got, reference) << name;
            ASSERT_EQ(failure == nullptr, !failed) << name;
        }
    }
}

// Coordinates past 2^30 take the wide turns; the extremes of int32 too.
TEST(Triangulate, ExtremeCoordinatesAreExact)
{
    const int32_t lo = INT32_MIN;
    const int32_t hi = INT32_MAX;
    const std::vector<PolygonPoint> square = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    EXPECT_EQ(CutOutline(square), (std::vector<uint32_t>{3, 0, 1, 3, 1, 2}));
    const std::vector<PolygonPoint> star = outlines::Star(7, 1 << 30, 1 << 28);
    const std::vector<uint32_t> triangles = CutOutline(star);
    ExpectSoundTriangles(star, triangles, "wide star");
}

} // namespace
