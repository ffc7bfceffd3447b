#pragma once
// Location shapes: on which layer of a map square's tile a location of a
// shape lives (0 wall, 1 wall decoration, 2 scenery, 3 ground decoration)
// and which drawing class it belongs to (0 wall, 1 wall decoration, 2 roof,
// 3 roof edge, 4 centrepiece, 5 ground decoration). The two differ for
// WALL_DIAGONAL, a wall drawn on the scenery layer.
//
// Shapes come from location records and map data, which hold 0 to 22; any
// other shape is a fault of the caller and stops the program.

#include <cstdint>

namespace zun::tidemark {

enum class LocShapeID : int32_t {
    WALL_STRAIGHT = 0,
    WALL_DIAGONALCORNER = 1,
    WALL_L = 2,
    WALL_SQUARECORNER = 3,
    WALLDECOR_STRAIGHT_NOOFFSET = 4,
    WALLDECOR_STRAIGHT_OFFSET = 5,
    WALLDECOR_DIAGONAL_OFFSET = 6,
    WALLDECOR_DIAGONAL_NOOFFSET = 7,
    WALLDECOR_DIAGONAL_BOTH = 8,
    WALL_DIAGONAL = 9,
    CENTREPIECE_STRAIGHT = 10,
    CENTREPIECE_DIAGONAL = 11,
    ROOF_STRAIGHT = 12,
    ROOF_DIAGONAL_WITH_ROOFEDGE = 13,
    ROOF_DIAGONAL = 14,
    ROOF_L_CONCAVE = 15,
    ROOF_L_CONVEX = 16,
    ROOF_FLAT = 17,
    ROOFEDGE_STRAIGHT = 18,
    ROOFEDGE_DIAGONALCORNER = 19,
    ROOFEDGE_L = 20,
    ROOFEDGE_SQUARECORNER = 21,
    GROUNDDECOR = 22,
    NUM_SHAPES = 23,
};

class LocShape {
public:
    static int32_t GetLayer(int32_t shape);
    // Class 0: shapes 0 to 3 and 9.
    static bool IsWall(int32_t shape);
    // Class 4: shapes 10 and 11.
    static bool IsCentrepiece(int32_t shape);
    // Class 5: shape 22.
    static bool IsGroundDecor(int32_t shape);
};

} // namespace zun::tidemark
