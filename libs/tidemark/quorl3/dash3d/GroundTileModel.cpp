#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"

namespace zun::tidemark {

namespace {

enum GroundCorner : uint8_t { GROUND_SW, GROUND_SE, GROUND_NE, GROUND_NW };

// Point types 1..16 (index 0 unused): the offset from the square's
// south-west corner and the two corners whose values the point averages
// (the same corner twice for a point that takes one corner's values).
struct GroundPointType {
    int32_t m_dx;
    int32_t m_dz;
    GroundCorner m_first;
    GroundCorner m_second;
};

constexpr GroundPointType GROUND_POINT_TYPES[17] = {
    {0, 0, GROUND_SW, GROUND_SW},          // unused
    {0, 0, GROUND_SW, GROUND_SW},          // 1
    {64, 0, GROUND_SW, GROUND_SE},         // 2
    {128, 0, GROUND_SE, GROUND_SE},        // 3
    {128, 64, GROUND_SE, GROUND_NE},       // 4
    {128, 128, GROUND_NE, GROUND_NE},      // 5
    {64, 128, GROUND_NE, GROUND_NW},       // 6
    {0, 128, GROUND_NW, GROUND_NW},        // 7
    {0, 64, GROUND_SW, GROUND_NW},         // 8
    {64, 32, GROUND_SW, GROUND_SE},        // 9
    {96, 64, GROUND_SE, GROUND_NE},        // 10
    {64, 96, GROUND_NE, GROUND_NW},        // 11
    {32, 64, GROUND_SW, GROUND_NW},        // 12
    {32, 32, GROUND_SW, GROUND_SW},        // 13
    {96, 32, GROUND_SE, GROUND_SE},        // 14
    {96, 96, GROUND_NE, GROUND_NE},        // 15
    {32, 96, GROUND_NW, GROUND_NW},        // 16
};

constexpr int32_t GROUND_MAX_FACES = 6;

// The point types of each shape in vertex order; 0 ends a list.
constexpr uint8_t GROUND_SHAPE_POINTS[GroundTileModel::SHAPE_COUNT][GroundTileModel::MAX_POINTS] = {
    {1, 3, 5, 7},          // 0
    {1, 3, 5, 7},          // 1
    {1, 3, 5, 7},          // 2
    {1, 3, 5, 7, 6},       // 3
    {1, 3, 5, 7, 6},       // 4
    {1, 3, 5, 7, 6},       // 5
    {1, 3, 5, 7, 6},       // 6
    {1, 3, 5, 7, 2, 6},    // 7
    {1, 3, 5, 7, 2, 8},    // 8
    {1, 3, 5, 7, 2, 8},    // 9
    {1, 3, 5, 7, 11, 12},  // 10
    {1, 3, 5, 7, 11, 12},  // 11
    {1, 3, 5, 7, 13, 14},  // 12
};

// Faces: overlay flag, then three indices into the shape's points.
struct GroundShapeFace {
    uint8_t m_overlay;
    uint8_t m_a;
    uint8_t m_b;
    uint8_t m_c;
};

struct GroundShapeFaces {
    int32_t m_count;
    GroundShapeFace m_faces[GROUND_MAX_FACES];
};

constexpr GroundShapeFaces GROUND_SHAPE_FACES[GroundTileModel::SHAPE_COUNT] = {
    {2, {{0, 1, 2, 3}, {0, 0, 1, 3}}},
    {2, {{1, 1, 2, 3}, {1, 0, 1, 3}}},
    {2, {{0, 1, 2, 3}, {1, 0, 1, 3}}},
    {3, {{0, 0, 1, 2}, {0, 0, 2, 4}, {1, 0, 4, 3}}},
    {3, {{0, 0, 1, 4}, {0, 0, 4, 3}, {1, 1, 2, 4}}},
    {3, {{0, 0, 4, 3}, {1, 0, 1, 2}, {1, 0, 2, 4}}},
    {3, {{0, 1, 2, 4}, {1, 0, 1, 4}, {1, 0, 4, 3}}},
    {4, {{0, 4, 1, 2}, {0, 4, 2, 5}, {1, 0, 4, 5}, {1, 0, 5, 3}}},
    {4, {{0, 4, 1, 2}, {0, 4, 2, 3}, {0, 4, 3, 5}, {1, 0, 4, 5}}},
    {4, {{0, 0, 4, 5}, {1, 4, 1, 2}, {1, 4, 2, 3}, {1, 4, 3, 5}}},
    {6, {{0, 0, 1, 5}, {0, 1, 4, 5}, {0, 1, 2, 4}, {1, 0, 5, 3}, {1, 5, 4, 3}, {1, 4, 2, 3}}},
    {6, {{1, 0, 1, 5}, {1, 1, 4, 5}, {1, 1, 2, 4}, {0, 0, 5, 3}, {0, 5, 4, 3}, {0, 4, 2, 3}}},
    {6, {{1, 0, 5, 4}, {1, 0, 1, 5}, {0, 0, 4, 3}, {0, 4, 5, 3}, {0, 5, 2, 3}, {0, 1, 2, 5}}},
};

// The minimap's 4 x 4 picture of each shape, rows north first: 1 where
// the overlay shows.
constexpr uint8_t GROUND_MINIMAP_MASKS[GroundTileModel::SHAPE_COUNT][GroundTileModel::MINIMAP_CELLS] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // 0
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // 1
    {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}, // 2
    {1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, // 3
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}, // 4
    {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // 5
    {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, // 6
    {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, // 7
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, // 8
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1}, // 9
    {1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, // 10
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}, // 11
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1}, // 12
};

// For each rotation, the mask cell read for each cell of the picture.
constexpr uint8_t GROUND_MINIMAP_ROTATIONS[4][GroundTileModel::MINIMAP_CELLS] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3},
    {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12},
};

// The point type at the position `type` reaches after `rotation` quarter
// turns. Corners keep their type: the first four points are always the
// corners, and the faces' corner indices turn instead.
int32_t RotateGroundPointType(int32_t type, int32_t rotation)
{
    if (type < 9 && (type & 1) == 0) {
        return ((type - 2 * rotation - 1) & 7) + 1;
    }
    if (type >= 9 && type <= 12) {
        return ((type - 9 - rotation) & 3) + 9;
    }
    if (type >= 13 && type <= 16) {
        return ((type - 13 - rotation) & 3) + 13;
    }
    return type;
}

// The mean of two corner values, halved with an arithmetic shift; taken in
// 64 bits so that two large values cannot overflow.
int32_t AverageCorners(int32_t first, int32_t second)
{
    return int32_t((int64_t(first) + int64_t(second)) >> 1);
}

} // namespace

GroundTileModel::GroundTileModel(int32_t shape, int32_t rotation, int32_t texture, int32_t x, int32_t z,
                                 int32_t heightSW, int32_t heightSE, int32_t heightNE, int32_t heightNW,
                                 int32_t underlaySW, int32_t underlaySE, int32_t underlayNE, int32_t underlayNW,
                                 int32_t overlaySW, int32_t overlaySE, int32_t overlayNE, int32_t overlayNW,
                                 int32_t underlayMinimapColour, int32_t overlayMinimapColour)
    : m_flat(heightSW == heightSE && heightSW == heightNE && heightSW == heightNW)
    , m_shape(shape)
    , m_rotation(rotation & 3)
    , m_underlayMinimapColour(underlayMinimapColour)
    , m_overlayMinimapColour(overlayMinimapColour)
{
    if (shape < 0 || shape >= SHAPE_COUNT) {
        return;
    }
    const int32_t heights[4] = {heightSW, heightSE, heightNE, heightNW};
    const int32_t underlays[4] = {underlaySW, underlaySE, underlayNE, underlayNW};
    const int32_t overlays[4] = {overlaySW, overlaySE, overlayNE, overlayNW};
    // The world position of the square's south-west corner; the builder's
    // squares are small, anything else wraps rather than overflowing.
    const uint32_t x0 = uint32_t(x) * 128u;
    const uint32_t z0 = uint32_t(z) * 128u;

    int32_t pointCount = 0;
    while (pointCount < MAX_POINTS && GROUND_SHAPE_POINTS[shape][pointCount] != 0) {
        ++pointCount;
    }
    m_vertexX = IntArray(uint64_t(pointCount));
    m_vertexY = IntArray(uint64_t(pointCount));
    m_vertexZ = IntArray(uint64_t(pointCount));
    int32_t underlayColours[MAX_POINTS];
    int32_t overlayColours[MAX_POINTS];
    for (int32_t i = 0; i < pointCount; ++i) {
        const int32_t type = RotateGroundPointType(GROUND_SHAPE_POINTS[shape][i], m_rotation);
        const GroundPointType& point = GROUND_POINT_TYPES[type];
        m_vertexX[i] = int32_t(x0 + uint32_t(point.m_dx));
        m_vertexY[i] = AverageCorners(heights[point.m_first], heights[point.m_second]);
        m_vertexZ[i] = int32_t(z0 + uint32_t(point.m_dz));
        underlayColours[i] = AverageCorners(underlays[point.m_first], underlays[point.m_second]);
        overlayColours[i] = AverageCorners(overlays[point.m_first], overlays[point.m_second]);
    }

    const GroundShapeFaces& faces = GROUND_SHAPE_FACES[shape];
    const uint64_t faceCount = uint64_t(faces.m_count);
    m_faceColourA = IntArray(faceCount);
    m_faceColourB = IntArray(faceCount);
    m_faceColourC = IntArray(faceCount);
    m_faceVertexA = IntArray(faceCount);
    m_faceVertexB = IntArray(faceCount);
    m_faceVertexC = IntArray(faceCount);
    if (texture != -1) {
        m_faceTexture = IntArray(faceCount);
    }
    auto turn = [this](int32_t index) { return index < 4 ? (index - m_rotation) & 3 : index; };
    for (int32_t f = 0; f < faces.m_count; ++f) {
        const GroundShapeFace& face = faces.m_faces[f];
        const int32_t a = turn(face.m_a);
        const int32_t b = turn(face.m_b);
        const int32_t c = turn(face.m_c);
        const int32_t* pColours = face.m_overlay != 0 ? overlayColours : underlayColours;
        m_faceVertexA[f] = a;
        m_faceVertexB[f] = b;
        m_faceVertexC[f] = c;
        m_faceColourA[f] = pColours[a];
        m_faceColourB[f] = pColours[b];
        m_faceColourC[f] = pColours[c];
        if (!m_faceTexture.empty()) {
            m_faceTexture[f] = face.m_overlay != 0 ? texture : -1;
        }
    }
}

bool GroundTileModel::IsMinimapOverlayCell(int32_t shape, int32_t rotation, int32_t cell)
{
    if (shape < 0 || shape >= SHAPE_COUNT || rotation < 0 || rotation > 3 || cell < 0 || cell >= MINIMAP_CELLS) {
        return false;
    }
    return GROUND_MINIMAP_MASKS[shape][GROUND_MINIMAP_ROTATIONS[rotation][cell]] != 0;
}

} // namespace zun::tidemark
