#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zun::tidemark::GroundTileModel;

// Positions within a square (0..128 each way, south-west at 0, 0).
struct Spot {
    int32_t x;
    int32_t z;
};

constexpr Spot P_SW{0, 0};
constexpr Spot P_SE{128, 0};
constexpr Spot P_NE{128, 128};
constexpr Spot P_NW{0, 128};
constexpr Spot P_S{64, 0};
constexpr Spot P_N{64, 128};
constexpr Spot P_W{0, 64};
constexpr Spot P_INNER_N{64, 96};
constexpr Spot P_INNER_W{32, 64};
constexpr Spot P_QUARTER_SW{32, 32};
constexpr Spot P_QUARTER_SE{96, 32};

struct Face {
    bool overlay;
    Spot a, b, c;
};

// Shapes drawn as their unturned triangles: which part each face belongs
// to and where its corners lie.
struct ShapeCase {
    int32_t shape;
    int32_t pointCount;
    std::vector<Face> faces;
};

const std::vector<ShapeCase>& ShapeCases()
{
    static const std::vector<ShapeCase> cases = {
        // The diagonal: underlay to the north-east, overlay to the south-west.
        {2, 4, {{false, P_SE, P_NE, P_NW}, {true, P_SW, P_SE, P_NW}}},
        // The west half overlay, split at the edges' middles.
        {7,
         6,
         {{false, P_S, P_SE, P_NE}, {false, P_S, P_NE, P_N}, {true, P_SW, P_S, P_N}, {true, P_SW, P_N, P_NW}}},
        {8,
         6,
         {{false, P_S, P_SE, P_NE}, {false, P_S, P_NE, P_NW}, {false, P_S, P_NW, P_W}, {true, P_SW, P_S, P_W}}},
        {10,
         6,
         {{false, P_SW, P_SE, P_INNER_W},
          {false, P_SE, P_INNER_N, P_INNER_W},
          {false, P_SE, P_NE, P_INNER_N},
          {true, P_SW, P_INNER_W, P_NW},
          {true, P_INNER_W, P_INNER_N, P_NW},
          {true, P_INNER_N, P_NE, P_NW}}},
        {12,
         6,
         {{true, P_SW, P_QUARTER_SE, P_QUARTER_SW},
          {true, P_SW, P_SE, P_QUARTER_SE},
          {false, P_SW, P_QUARTER_SW, P_NW},
          {false, P_QUARTER_SW, P_QUARTER_SE, P_NW},
          {false, P_QUARTER_SE, P_NE, P_NW},
          {false, P_SE, P_NE, P_QUARTER_SE}}},
    };
    return cases;
}

// A quarter turn moves the south edge to the west: about the square's
// middle, (x, z) goes to (z, -x).
Spot Turn(Spot spot, int32_t quarters)
{
    for (int32_t i = 0; i < quarters; ++i) {
        spot = Spot{spot.z, 128 - spot.x};
    }
    return spot;
}

// A point's value from the corners' values (SW, SE, NE, NW): the nearest
// corner's, or the mean of the two nearest, halved with a floor.
int32_t ValueAt(Spot spot, const int32_t (&corners)[4])
{
    const Spot cornerSpots[4] = {P_SW, P_SE, P_NE, P_NW};
    int64_t nearest = INT64_MAX;
    int64_t sum = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int64_t dx = spot.x - cornerSpots[i].x;
        const int64_t dz = spot.z - cornerSpots[i].z;
        const int64_t distance = dx * dx + dz * dz;
        if (distance < nearest) {
            nearest = distance;
            sum = 0;
            count = 0;
        }
        if (distance == nearest) {
            sum += corners[i];
            ++count;
        }
    }
    return count == 1 ? int32_t(sum) : int32_t(sum >> 1);
}

constexpr int32_t TILE_X = 3;
constexpr int32_t TILE_Z = 5;
constexpr int32_t HEIGHTS[4] = {-10, -30, -71, -5};
constexpr int32_t UNDERLAYS[4] = {1000, 2001, 3000, 4000};
constexpr int32_t OVERLAYS[4] = {50, 71, 90, 111};

GroundTileModel Build(int32_t shape, int32_t rotation, int32_t texture)
{
    return GroundTileModel(shape, rotation, texture, TILE_X, TILE_Z, HEIGHTS[0], HEIGHTS[1], HEIGHTS[2], HEIGHTS[3],
                           UNDERLAYS[0], UNDERLAYS[1], UNDERLAYS[2], UNDERLAYS[3], OVERLAYS[0], OVERLAYS[1],
                           OVERLAYS[2], OVERLAYS[3], 0x102030, 0x405060);
}

TEST(GroundTileModelTest, ShapesTurnAndTakeTheirCornersValues)
{
    for (const ShapeCase& shapeCase : ShapeCases()) {
        for (int32_t rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE("shape " + std::to_string(shapeCase.shape) + " rotation " + std::to_string(rotation));
            const GroundTileModel model = Build(shapeCase.shape, rotation, 9);
            EXPECT_EQ(model.m_shape, shapeCase.shape);
            EXPECT_EQ(model.m_rotation, rotation);
            ASSERT_EQ(model.GetVertexCount(), shapeCase.pointCount);
            ASSERT_EQ(model.GetFaceCount(), int32_t(shapeCase.faces.size()));
            ASSERT_EQ(model.m_vertexY.size(), uint64_t(shapeCase.pointCount));
            ASSERT_EQ(model.m_vertexZ.size(), uint64_t(shapeCase.pointCount));
            ASSERT_EQ(model.m_faceTexture.size(), shapeCase.faces.size());
            // The four corners come first and stay where they are.
            const Spot corners[4] = {P_SW, P_SE, P_NE, P_NW};
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(model.m_vertexX[i], TILE_X * 128 + corners[i].x);
                EXPECT_EQ(model.m_vertexZ[i], TILE_Z * 128 + corners[i].z);
                EXPECT_EQ(model.m_vertexY[i], HEIGHTS[i]);
            }
            for (int32_t f = 0; f < model.GetFaceCount(); ++f) {
                const Face& face = shapeCase.faces[size_t(f)];
                const Spot spots[3] = {face.a, face.b, face.c};
                const int32_t vertices[3] = {model.m_faceVertexA[f], model.m_faceVertexB[f], model.m_faceVertexC[f]};
                const int32_t colours[3] = {model.m_faceColourA[f], model.m_faceColourB[f], model.m_faceColourC[f]};
                for (int32_t k = 0; k < 3; ++k) {
                    SCOPED_TRACE("face " + std::to_string(f) + " corner " + std::to_string(k));
                    const Spot turned = Turn(spots[k], rotation);
                    const int32_t v = vertices[k];
                    ASSERT_GE(v, 0);
                    ASSERT_LT(v, model.GetVertexCount());
                    EXPECT_EQ(model.m_vertexX[v], TILE_X * 128 + turned.x);
                    EXPECT_EQ(model.m_vertexZ[v], TILE_Z * 128 + turned.z);
                    EXPECT_EQ(model.m_vertexY[v], ValueAt(turned, HEIGHTS));
                    EXPECT_EQ(colours[k], ValueAt(turned, face.overlay ? OVERLAYS : UNDERLAYS));
                }
                EXPECT_EQ(model.GetFaceTexture(f), face.overlay ? 9 : -1);
            }
        }
    }
}

TEST(GroundTileModelTest, ADiagonalTurnedOnceMovesEveryCornerIndexBack)
{
    const GroundTileModel unturned = Build(2, 0, -1);
    const GroundTileModel turned = Build(2, 1, -1);
    // Underlay (SE, NE, NW) and overlay (SW, SE, NW).
    EXPECT_EQ(unturned.m_faceVertexA[0], 1);
    EXPECT_EQ(unturned.m_faceVertexB[0], 2);
    EXPECT_EQ(unturned.m_faceVertexC[0], 3);
    EXPECT_EQ(unturned.m_faceVertexA[1], 0);
    EXPECT_EQ(unturned.m_faceVertexB[1], 1);
    EXPECT_EQ(unturned.m_faceVertexC[1], 3);
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(turned.m_faceVertexA[f], (unturned.m_faceVertexA[f] + 3) & 3);
        EXPECT_EQ(turned.m_faceVertexB[f], (unturned.m_faceVertexB[f] + 3) & 3);
        EXPECT_EQ(turned.m_faceVertexC[f], (unturned.m_faceVertexC[f] + 3) & 3);
    }
}

TEST(GroundTileModelTest, PlainShapesTexturesFlatnessAndRecordedValues)
{
    // Shape 0 is all underlay, shape 1 all overlay, both two triangles over
    // the corners.
    const GroundTileModel underlay = Build(0, 0, 4);
    const GroundTileModel overlay = Build(1, 0, 4);
    ASSERT_EQ(underlay.GetFaceCount(), 2);
    ASSERT_EQ(overlay.GetFaceCount(), 2);
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(underlay.m_faceColourA[f], UNDERLAYS[underlay.m_faceVertexA[f]]);
        EXPECT_EQ(underlay.GetFaceTexture(f), -1);
        EXPECT_EQ(overlay.m_faceColourA[f], OVERLAYS[overlay.m_faceVertexA[f]]);
        EXPECT_EQ(overlay.GetFaceTexture(f), 4);
    }

    // No texture: no face textures at all.
    const GroundTileModel plain = Build(7, 2, -1);
    EXPECT_TRUE(plain.m_faceTexture.empty());
    EXPECT_EQ(plain.GetFaceTexture(0), -1);
    // Texture 0 is a texture.
    EXPECT_EQ(Build(7, 2, 0).m_faceTexture.size(), 4u);

    EXPECT_FALSE(plain.m_flat);
    EXPECT_EQ(plain.m_underlayMinimapColour, 0x102030);
    EXPECT_EQ(plain.m_overlayMinimapColour, 0x405060);
    const GroundTileModel level(5, 0, -1, 0, 0, -40, -40, -40, -40, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0);
    EXPECT_TRUE(level.m_flat);
    const GroundTileModel tilted(5, 0, -1, 0, 0, -40, -40, -40, -41, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0);
    EXPECT_FALSE(tilted.m_flat);
}

TEST(GroundTileModelTest, HiddenAndExtremeCornerValuesAverageWithoutOverflow)
{
    constexpr int32_t HIDDEN = 12345678;
    const GroundTileModel model(7, 0, -1, 0, 0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, HIDDEN, HIDDEN, HIDDEN,
                                HIDDEN, -3, -4, 7, 8, 0, 0);
    // Point 4 lies between SW and SE, point 5 between NE and NW.
    EXPECT_EQ(model.m_vertexY[4], INT32_MAX);
    EXPECT_EQ(model.m_vertexY[5], INT32_MIN);
    for (int32_t f = 0; f < model.GetFaceCount(); ++f) {
        if (f < 2) {
            EXPECT_EQ(model.m_faceColourA[f], HIDDEN) << "a hidden underlay stays hidden at its midpoints";
            EXPECT_EQ(model.m_faceColourB[f], HIDDEN);
            EXPECT_EQ(model.m_faceColourC[f], HIDDEN);
        }
    }
    // The overlay's south midpoint: (-3 + -4) >> 1 rounds down.
    EXPECT_EQ(model.m_faceColourB[2], -4);
}

TEST(GroundTileModelTest, ShapesOutsideTheTablesBuildNothingAndRotationsWrap)
{
    for (int32_t shape : {-1, 13, INT32_MAX}) {
        const GroundTileModel model = Build(shape, 0, 3);
        EXPECT_EQ(model.GetVertexCount(), 0) << shape;
        EXPECT_EQ(model.GetFaceCount(), 0) << shape;
    }
    const GroundTileModel wrapped = Build(10, 5, -1);
    const GroundTileModel once = Build(10, 1, -1);
    EXPECT_EQ(wrapped.m_rotation, 1);
    for (int32_t v = 0; v < once.GetVertexCount(); ++v) {
        EXPECT_EQ(wrapped.m_vertexX[v], once.m_vertexX[v]);
        EXPECT_EQ(wrapped.m_vertexZ[v], once.m_vertexZ[v]);
    }
    // Squares far outside any map wrap their positions instead of
    // overflowing.
    const GroundTileModel far = GroundTileModel(3, 0, -1, INT32_MAX, INT32_MIN, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0,
                                                0);
    EXPECT_EQ(far.GetVertexCount(), 5);
}

TEST(GroundTileModelTest, MinimapCellsFollowTheShapeAndItsTurn)
{
    // Shape 7 splits along the middle: its overlay half, turned, is the
    // half the minimap shows, cell by cell (row 0 north).
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        for (int32_t cell = 0; cell < 16; ++cell) {
            const Spot centre{(cell % 4) * 32 + 16, 128 - ((cell / 4) * 32 + 16)};
            // Back to the unturned shape: three more quarter turns per turn.
            const Spot unturned = Turn(centre, (4 - rotation) & 3);
            EXPECT_EQ(GroundTileModel::IsMinimapOverlayCell(7, rotation, cell), unturned.x < 64)
                << "rotation " << rotation << " cell " << cell;
        }
    }
    struct Case {
        int32_t shape, rotation, cell;
        bool overlay;
    };
    const Case cases[] = {
        {0, 2, 5, false}, {1, 3, 5, true},  {2, 0, 0, true},   {2, 0, 3, false}, {2, 1, 3, true},
        {2, 1, 15, false}, {12, 2, 0, true}, {12, 3, 0, false}, {13, 0, 0, false}, {1, 4, 0, false},
        {1, 0, 16, false}, {1, 0, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroundTileModel::IsMinimapOverlayCell(c.shape, c.rotation, c.cell), c.overlay)
            << c.shape << " " << c.rotation << " " << c.cell;
    }
}

} // namespace
