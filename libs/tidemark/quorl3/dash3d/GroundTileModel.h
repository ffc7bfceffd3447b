#pragma once
// The shaped ground of a square: a small polygon model that splits the
// square into an underlay part and an overlay part along one of thirteen
// fixed shapes (0..12; the scene stores 2..12, 0 and 1 being the plain
// underlay and overlay), turned in quarter turns. Built once by the scene
// builder, shared by the square and read by the drawers and the minimap.
//
// Positions are fine units in the world (the square (x, z) covers x * 128
// .. x * 128 + 128 and likewise in z); y is the height interpolated from the
// corners (negative upwards). Every point of a shape takes its height,
// underlay colour and overlay colour from the nearest corner, or the average
// of the two nearest ((P + Q) >> 1). Colours are the corner colours of
// GroundTile; faces take the overlay colours of their points when they are
// overlay faces, the underlay colours otherwise. Quarter turn r moves the
// south edge to the west: a shape's south-west part lies north-west after
// one turn.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::tidemark {

class GroundTileModel {
public:
    using IntArray = vmk::Array<int32_t>;

    static constexpr int32_t SHAPE_COUNT = 13;
    static constexpr int32_t MINIMAP_CELLS = 16;
    // The most points a shape has.
    static constexpr int32_t MAX_POINTS = 6;

    // A shape outside 0..12 builds a model without points or faces; the
    // rotation counts quarter turns modulo 4.
    GroundTileModel(int32_t shape, int32_t rotation, int32_t texture, int32_t x, int32_t z, int32_t heightSW,
                    int32_t heightSE, int32_t heightNE, int32_t heightNW, int32_t underlaySW, int32_t underlaySE,
                    int32_t underlayNE, int32_t underlayNW, int32_t overlaySW, int32_t overlaySE, int32_t overlayNE,
                    int32_t overlayNW, int32_t underlayMinimapColour, int32_t overlayMinimapColour);

    int32_t GetVertexCount() const { return int32_t(m_vertexX.size()); }
    int32_t GetFaceCount() const { return int32_t(m_faceVertexA.size()); }
    // The texture of face `face`: -1 for an underlay face or an untextured
    // tile.
    int32_t GetFaceTexture(int32_t face) const { return m_faceTexture.empty() ? -1 : m_faceTexture[face]; }

    // Whether cell `cell` (0..15, four rows of four, the first row north) of
    // the minimap's picture of a square of this shape and rotation shows
    // the overlay colour. False for a shape, rotation or cell out of range.
    static bool IsMinimapOverlayCell(int32_t shape, int32_t rotation, int32_t cell);

    IntArray m_vertexX;
    IntArray m_vertexY;
    IntArray m_vertexZ;
    IntArray m_faceColourA;
    IntArray m_faceColourB;
    IntArray m_faceColourC;
    IntArray m_faceVertexA;
    IntArray m_faceVertexB;
    IntArray m_faceVertexC;
    // One entry per face when the tile has a texture (the texture on
    // overlay faces, -1 on underlay faces); empty otherwise.
    IntArray m_faceTexture;
    // The four corner heights are equal.
    bool m_flat = false;
    int32_t m_shape = 0;
    int32_t m_rotation = 0;
    int32_t m_underlayMinimapColour = 0;
    int32_t m_overlayMinimapColour = 0;
};

} // namespace zun::tidemark
