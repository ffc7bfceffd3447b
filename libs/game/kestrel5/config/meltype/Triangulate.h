#pragma once
// Cuts the filled outline of a map element into triangles by ear clipping:
// an outline of n points gives n - 2 triangles, three point indices each,
// in the order they are cut off. Each step takes the first ear in outline
// order (a corner that turns the outline's way and holds no other point of
// the outline inside or, for an outline that runs counter-clockwise, on its
// triangle) and emits it so that it turns counter-clockwise (y up): (prev,
// corner, next) for a counter-clockwise outline, (next, corner, prev) for a
// clockwise one.
//
// The outline's way is the sign of its area (exact, in 128 bits), so an
// outline with more reflex than convex corners is still cut inside itself.
// Outlines are content: one that cannot be cut answers a failure text and
// leaves no triangles. Stateless; any thread.
//
// Cost: the ear state of every corner is kept between cuts; a cut reopens
// only its two neighbours and the corners it was the known blocker of, and
// the search for the first ear looks at open corners only, so an outline
// of n points costs about n^2 point tests at most (far fewer with the
// corners sorted by x), not the n^3 of a rescan per cut, with the same
// triangles in the same order.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun::game {

struct PolygonPoint {
    int32_t x = 0;
    int32_t y = 0;

    int32_t X() const { return x; }
    int32_t Y() const { return y; }
    bool operator==(const PolygonPoint&) const = default;
};

namespace triangulate {
inline constexpr const char* TOO_FEW_POINTS = "ConvertPolygon: There must be at least one triangle";
inline constexpr const char* FIRST_IS_LAST =
    "ConvertPolygon: unable to process given polygon, first and last points must NOT be the same position, one "
    "should be removed";
inline constexpr const char* NO_AREA = "ConvertPolygon: the outline encloses no area";
inline constexpr const char* NO_EAR = "ProcessPolygonList: unable to process given polygon";
} // namespace triangulate

// Replaces `triangles` with the outline's triangles and answers null, or
// empties it and answers one of the texts above. Any int32 coordinates.
const char* ConvertPolygon(std::span<const PolygonPoint> points, vmk::vector<uint32_t>& triangles);

} // namespace zun::game
