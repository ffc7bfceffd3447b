#pragma once
// Outlines for the triangulation's tests and benchmark, counter-clockwise
// (y up), on integer points far enough apart that rounding keeps every
// outline simple.

#include "libs/game/kestrel5/config/meltype/Triangulate.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zun::testcontent::outlines {

using game::PolygonPoint;

inline PolygonPoint OnCircle(double cx, double cy, double radius, double angle)
{
    return {int32_t(std::lround(cx + radius * std::cos(angle))), int32_t(std::lround(cy + radius * std::sin(angle)))};
}

inline std::vector<PolygonPoint> Convex(int n, double radius)
{
    std::vector<PolygonPoint> points;
    for (int i = 0; i < n; ++i) {
        points.push_back(OnCircle(0, 0, radius, 2 * std::numbers::pi * i / n));
    }
    return points;
}

// `tips` outer corners (convex) between as many inner ones (reflex).
inline std::vector<PolygonPoint> Star(int tips, double outer, double inner)
{
    std::vector<PolygonPoint> points;
    for (int i = 0; i < 2 * tips; ++i) {
        points.push_back(OnCircle(0, 0, i % 2 == 0 ? outer : inner, std::numbers::pi * i / tips));
    }
    return points;
}

// A band wound twice around the centre: out along its outer edge, back
// along its inner one.
inline std::vector<PolygonPoint> Spiral(int steps)
{
    std::vector<PolygonPoint> points;
    const double step = 2 * std::numbers::pi / 16;
    for (int t = 0; t <= steps; ++t) {
        points.push_back(OnCircle(0, 0, 100 * (10000 + 1500 * t + 4000), step * t));
    }
    for (int t = steps; t >= 0; --t) {
        points.push_back(OnCircle(0, 0, 100 * (10000 + 1500 * t - 4000), step * t));
    }
    return points;
}

// The right half of a circle of `radius` (outer arc: `outerPoints` convex
// corners between its ends), closed by a flatter arc through the same ends
// with `innerPoints` reflex corners.
inline std::vector<PolygonPoint> Crescent(int outerPoints, int innerPoints, double radius)
{
    std::vector<PolygonPoint> points;
    const double half = std::numbers::pi / 2;
    for (int i = 0; i <= outerPoints + 1; ++i) {
        points.push_back(OnCircle(0, 0, radius, -half + std::numbers::pi * i / (outerPoints + 1)));
    }
    // A circle through (0, +-radius) centred at (-c, 0), walked back from
    // top to bottom.
    const double c = radius * 0.75;
    const double innerRadius = std::hypot(c, radius);
    const double end = std::atan2(radius, c);
    for (int i = 1; i <= innerPoints; ++i) {
        points.push_back(OnCircle(-c, 0, innerRadius, end - 2 * end * i / (innerPoints + 1)));
    }
    return points;
}

} // namespace zun::testcontent::outlines
