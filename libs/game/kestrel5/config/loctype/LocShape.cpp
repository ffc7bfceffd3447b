#include "libs/game/kestrel5/config/loctype/LocShape.h"

#include "libs/math/FloatToInt.h"

#include <cmath>

namespace zun::game {

namespace {

const char* const g_shapeNames[LocShape::SHAPE_COUNT] = {
    "WALL_STRAIGHT",
    "WALL_DIAGONALCORNER",
    "WALL_L",
    "WALL_SQUARECORNER",
    "WALLDECOR_STRAIGHT_NOOFFSET",
    "WALLDECOR_STRAIGHT_OFFSET",
    "WALLDECOR_DIAGONAL_OFFSET",
    "WALLDECOR_DIAGONAL_NOOFFSET",
    "WALLDECOR_DIAGONAL_BOTH",
    "WALL_DIAGONAL",
    "CENTREPIECE_STRAIGHT",
    "CENTREPIECE_DIAGONAL",
    "ROOF_STRAIGHT",
    "ROOF_DIAGONAL_WITH_ROOFEDGE",
    "ROOF_DIAGONAL",
    "ROOF_L_CONCAVE",
    "ROOF_L_CONVEX",
    "ROOF_FLAT",
    "ROOFEDGE_STRAIGHT",
    "ROOFEDGE_DIAGONALCORNER",
    "ROOFEDGE_L",
    "ROOFEDGE_SQUARECORNER",
    "GROUNDDECOR",
    "WALL_L_ALT",
    "WALLDECOR_DIAGONAL_BOTH_ALT",
};

struct Direction {
    int32_t x;
    int32_t z;
};

// By rotation.
constexpr Direction STRAIGHT[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
constexpr Direction DIAGONAL[4] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;
constexpr float QUARTER_PI = 0.7853982f;
// The diagonal decorations sit this far (times the scale) towards the
// tile's corner.
constexpr float DIAGONAL_REACH = 180.992f;

// scale x (direction x distance), the product taken in 64 bits so that no
// distance from content overflows it.
int32_t Scaled(float scale, int32_t direction, int32_t distance)
{
    return TruncateToInt32(scale * static_cast<float>(int64_t(direction) * distance));
}

// Offsets add modulo 2^32: saturated terms from extreme content may wrap,
// never trap.
int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool IsDiagonalDecor(int32_t shape)
{
    return shape == LocShape::WALLDECOR_DIAGONAL_OFFSET || shape == LocShape::WALLDECOR_DIAGONAL_NOOFFSET ||
           shape == LocShape::WALLDECOR_DIAGONAL_BOTH || shape == LocShape::WALLDECOR_DIAGONAL_BOTH_ALT;
}

} // namespace

const char* LocShape::GetName(int32_t shape)
{
    if (shape < 0 || shape >= SHAPE_COUNT) {
        return "?";
    }
    return g_shapeNames[shape];
}

LocShape::Placement LocShape::GetPlacement(int32_t shape, int32_t rotation, int32_t amount, bool halfOffset,
                                           const float scale[3])
{
    const int32_t turn = rotation & 3;
    Placement result;
    result.angle = static_cast<float>(turn) * HALF_PI;

    if (shape == WALLDECOR_STRAIGHT_OFFSET) {
        // amount + 1 wraps like the 32-bit sum it is; only INT32_MAX does.
        const int32_t d = amount == 0 ? 65 : static_cast<int32_t>(static_cast<uint32_t>(amount) + 1u);
        result.offsetX = Scaled(scale[0], STRAIGHT[turn].x, d);
        result.offsetZ = Scaled(scale[2], STRAIGHT[turn].z, d);
        return result;
    }

    const bool halfOffsetShape = shape == WALLDECOR_STRAIGHT_NOOFFSET || shape == WALLDECOR_DIAGONAL_NOOFFSET ||
                                 shape == WALLDECOR_DIAGONAL_BOTH || shape == WALLDECOR_DIAGONAL_BOTH_ALT;
    if (shape == WALLDECOR_DIAGONAL_OFFSET || (halfOffsetShape && halfOffset)) {
        const int32_t h = amount == 0 ? 33 : amount / 2 + 1;
        result.offsetX = Scaled(scale[0], DIAGONAL[turn].x, h);
        result.offsetZ = Scaled(scale[2], DIAGONAL[turn].z, h);
    }

    if (IsDiagonalDecor(shape)) {
        const float theta = shape == WALLDECOR_DIAGONAL_NOOFFSET ? result.angle + PI : result.angle;
        const float k = scale[0] * DIAGONAL_REACH;
        const float kCos = k * std::cos(theta);
        const float kSin = k * std::sin(theta);
        result.offsetX = Add(result.offsetX, TruncateToInt32(kCos - kSin));
        result.offsetZ = Add(result.offsetZ, TruncateToInt32(-kCos - kSin));
        result.angle = theta + QUARTER_PI;
    } else if (shape == CENTREPIECE_DIAGONAL) {
        result.angle += QUARTER_PI;
    }
    return result;
}

} // namespace zun::game
