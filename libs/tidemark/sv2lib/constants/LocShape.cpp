#include "libs/tidemark/sv2lib/constants/LocShape.h"

#include "libs/vmk/Assert.h"

namespace zun::tidemark {

namespace {

// Per shape: layer, then class.
constexpr uint8_t LOC_SHAPE_TABLE[static_cast<int32_t>(LocShapeID::NUM_SHAPES)][2] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0},                                 // walls
    {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},                         // wall decorations
    {2, 0},                                                         // diagonal wall
    {2, 4}, {2, 4},                                                 // centrepieces
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},                 // roofs
    {2, 3}, {2, 3}, {2, 3}, {2, 3},                                 // roof edges
    {3, 5},                                                         // ground decoration
};

constexpr uint8_t CLASS_WALL = 0;
constexpr uint8_t CLASS_CENTREPIECE = 4;
constexpr uint8_t CLASS_GROUNDDECOR = 5;

const uint8_t* Row(int32_t shape)
{
    ZUN_ASSERT(shape >= 0 && shape < (int)LocShapeID::NUM_SHAPES);
    return LOC_SHAPE_TABLE[shape];
}

} // namespace

int32_t LocShape::GetLayer(int32_t shape)
{
    return Row(shape)[0];
}

bool LocShape::IsWall(int32_t shape)
{
    return Row(shape)[1] == CLASS_WALL;
}

bool LocShape::IsCentrepiece(int32_t shape)
{
    return Row(shape)[1] == CLASS_CENTREPIECE;
}

bool LocShape::IsGroundDecor(int32_t shape)
{
    return Row(shape)[1] == CLASS_GROUNDDECOR;
}

} // namespace zun::tidemark
