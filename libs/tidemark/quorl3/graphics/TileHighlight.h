#pragma once
// The tile highlights drawn over the ground: a square's fill (at an
// opacity) and its outline (edges chosen by a mask), one square, a loc's
// footprint, or a footprint centred on a fine position. Drawn through a
// scene drawer's projection and rasteriser, with the ground's heights.
//
// Edge mask bits: 1 south, 2 east, 4 north, 8 west (only those bits
// count). Outline widths are clamped to 1..MAX_OUTLINE_WIDTH pixels and
// footprints to MAX_FOOTPRINT squares a side: both come from content.

#include <cstdint>

namespace zun::tidemark {

class SceneDrawer;
class TileHeights;

class TileHighlight {
public:
    static constexpr int32_t EDGE_SOUTH = 1;
    static constexpr int32_t EDGE_EAST = 2;
    static constexpr int32_t EDGE_NORTH = 4;
    static constexpr int32_t EDGE_WEST = 8;
    static constexpr int32_t MAX_OUTLINE_WIDTH = 16;
    static constexpr int32_t MAX_FOOTPRINT = 32;

    explicit TileHighlight(SceneDrawer& scene) : m_scene(scene) {}
    virtual ~TileHighlight() = default;
    TileHighlight(const TileHighlight&) = delete;
    TileHighlight& operator=(const TileHighlight&) = delete;

    // The square whose south-west corner is at (fineX, fineZ) in model
    // units; colour a 16-bit HSL value. Nothing when width and alpha are 0.
    virtual void DrawSquare(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos, int32_t yawSin,
                    int32_t yawCos, int32_t fineX, int32_t fineZ, int32_t colour, int32_t outlineWidth,
                    int32_t fillAlpha, int32_t edgeMask);
    // Every square of a footprint of size x by size z tiles from the tile
    // (originX, originZ); outer edges only unless `everySquare`.
    virtual void DrawLocSquares(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos, int32_t yawSin,
                        int32_t yawCos, int32_t originX, int32_t originZ, int32_t sizeX, int32_t sizeZ,
                        int32_t colour, int32_t outlineWidth, int32_t fillAlpha, bool everySquare);
    // The same footprint centred on a fine position.
    virtual void DrawCentredSquares(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos,
                            int32_t yawSin, int32_t yawCos, int32_t fineCentreX, int32_t fineCentreZ, int32_t sizeX,
                            int32_t sizeZ, int32_t colour, int32_t outlineWidth, int32_t fillAlpha,
                            bool everySquare);

private:
    void DrawFootprint(const TileHeights& world, int32_t level, const int32_t (&trig)[4], int64_t fineX,
                       int64_t fineZ, int32_t sizeX, int32_t sizeZ, int32_t colour, int32_t outlineWidth,
                       int32_t fillAlpha, bool everySquare);

    SceneDrawer& m_scene;
};

} // namespace zun::tidemark
