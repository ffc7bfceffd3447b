#pragma once
// The shapes of location records (walls, wall decorations, roofs, scenery,
// ground decorations), numbers 0 to 24 with fixed names, and how a
// location's model is turned and pushed off its tile by its shape and
// rotation (quarter turns 0 to 3).
//
// Shapes and rotations come from content and server messages: a shape
// outside 0 to 24 has the name "?" and is placed like a plain shape, and
// only the low two bits of a rotation count (a rotation of 5 is a quarter
// turn), so no input reads outside the direction tables.

#include <cstdint>

namespace zun::game {

class LocShape {
public:
    static constexpr int32_t WALL_STRAIGHT = 0;
    static constexpr int32_t WALLDECOR_STRAIGHT_NOOFFSET = 4;
    static constexpr int32_t WALLDECOR_STRAIGHT_OFFSET = 5;
    static constexpr int32_t WALLDECOR_DIAGONAL_OFFSET = 6;
    static constexpr int32_t WALLDECOR_DIAGONAL_NOOFFSET = 7;
    static constexpr int32_t WALLDECOR_DIAGONAL_BOTH = 8;
    static constexpr int32_t CENTREPIECE_DIAGONAL = 11;
    static constexpr int32_t GROUNDDECOR = 22;
    static constexpr int32_t WALLDECOR_DIAGONAL_BOTH_ALT = 24;
    static constexpr int32_t SHAPE_COUNT = 25;

    // The model's turn about the vertical axis (radians) and its offset from
    // the tile along x and z (fine units).
    struct Placement {
        float angle = 0.0f;
        int32_t offsetX = 0;
        int32_t offsetZ = 0;
    };

    // The shape's name; "?" for a number outside 0 to 24.
    static const char* GetName(int32_t shape);

    // `amount` is the record's offset amount; `halfOffset` gives the
    // straight-less wall decorations (4, 7, 8, 24) the diagonal half offset.
    // Only the scale's x and z are read. Offsets are products of integers
    // taken through the float scale and truncated toward zero (saturating).
    static Placement GetPlacement(int32_t shape, int32_t rotation, int32_t amount, bool halfOffset,
                                  const float scale[3]);
};

} // namespace zun::game
