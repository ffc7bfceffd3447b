// Location ground fitting (footprint samples, the tilt, the hill-change
// rules) and the ambient sound helpers.

#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/math/Random.h"
#include "tests/support/WarningRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zun::game {
namespace {

using testing_scene::NewNode;
using testing_scene::SceneHolder;
using SceneWarningRecorder = testsupport::WarningRecorder<g_sceneWarnings>;

constexpr int32_t NO_DATA = MapConstants::HEIGHT_MAP_NO_DATA;

// rows x columns samples, sample (i, j) = f(i, j).
template <class F>
GroundHeightGrid MakeGrid(size_t rows, size_t columns, F&& f)
{
    GroundHeightGrid grid(rows, vmk::vector<int32_t>(columns, 0));
    for (size_t i = 0; i < rows; ++i) {
        for (size_t j = 0; j < columns; ++j) {
            grid[i][j] = f(int32_t(i), int32_t(j));
        }
    }
    return grid;
}

GroundHeightGrid FlatGrid(int32_t height)
{
    return MakeGrid(4, 4, [=](int32_t, int32_t) { return height; });
}

// 100 per x sample, 10 per z sample, under a two-tile footprint.
const GroundHeightGrid& SlopedGrid()
{
    static const GroundHeightGrid s_grid = MakeGrid(4, 4, [](int32_t i, int32_t j) { return 100 * i + 10 * j; });
    return s_grid;
}

TEST(LocationHelpersTest, FootprintHeights)
{
    GroundHeightGrid halfNegative = FlatGrid(-1);
    halfNegative[3] = {0, 0, 0, 0};
    GroundHeightGrid shortRow = SlopedGrid();
    shortRow[3].resize(2);
    const struct {
        const char* what;
        int32_t dx, dz, rotation, baseHeight;
        GroundHeightGrid grid;
        int32_t expected;
    } cases[] = {
        {"no rows", 0, 0, 0, 0, {}, NO_DATA},
        {"one row", 0, 0, 0, 0, MakeGrid(1, 4, [](int32_t, int32_t) { return 5; }), NO_DATA},
        {"a sample point", 0, 0, 0, 0, SlopedGrid(), 220},
        {"between samples in x", 256, 0, 0, 0, SlopedGrid(), 270},
        {"between samples in both", 256, 256, 0, 0, SlopedGrid(), 275},
        {"base height subtracted", 0, 0, 0, 200, SlopedGrid(), 20},
        {"clamped past the last sample", 100000, 0, 0, 0, SlopedGrid(), (220 + 320 * 511) / 512},
        {"clamped before the first", -100000, -100000, 0, 0, SlopedGrid(), 0},
        {"rotation 1 samples (dz, -dx)", 256, 0, 1, 0, SlopedGrid(), 215},
        {"rotation 2 samples (-dx, -dz)", 256, 0, 2, 0, SlopedGrid(), 170},
        {"rotation 3 samples (-dz, dx)", 256, 0, 3, 0, SlopedGrid(), 225},
        // (-1 x 256 + 0 x 256) / 512 is 0 toward zero, -1 rounded down.
        {"negative heights truncate toward zero", 256, 0, 0, 0, halfNegative, 0},
        {"a row shorter than row 0", 500, 0, 0, 0, shortRow, NO_DATA},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(LocationHelpers::GetFootprintHeight(test.dx, test.dz, 1024, 1024, test.rotation, test.grid,
                                                      test.baseHeight),
                  test.expected);
    }
}

TEST(LocationHelpersTest, TiltFromTheFourCorners)
{
    SceneWarningRecorder warnings;
    GroundTiltMatrix matrix;
    const auto isIdentityRotation = [&] {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                if (matrix.m[r][c] != (r == c ? 1.0f : 0.0f)) {
                    return false;
                }
            }
        }
        return true;
    };

    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 1024, 0, 0, 0, FlatGrid(0), 0));
    EXPECT_TRUE(isIdentityRotation());
    EXPECT_EQ(matrix.m[3][0], 0.0f);
    EXPECT_EQ(matrix.m[3][1], 0.0f);

    // Four equal corners: no rotation, lifted by their height.
    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 1024, 0, 0, 0, FlatGrid(50), 0));
    EXPECT_TRUE(isIdentityRotation());
    EXPECT_EQ(matrix.m[3][1], 50.0f);
    EXPECT_EQ(matrix.m[3][3], 1.0f);

    // A slope in x only tilts about z; a footprint of width 0 is not
    // tilted about z at all, and one of length 0 not about x.
    const GroundHeightGrid xSlope = MakeGrid(4, 4, [](int32_t i, int32_t) { return 100 * i; });
    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 1024, 0, 0, 0, xSlope, 0));
    // The far corners sample just short of the last row (clamped): 299.
    const float p = std::atan2(199.0f, 1024.0f);
    EXPECT_FLOAT_EQ(matrix.m[0][0], std::cos(p));
    EXPECT_FLOAT_EQ(matrix.m[0][1], std::sin(p));
    EXPECT_FLOAT_EQ(matrix.m[1][1], std::cos(p));
    EXPECT_EQ(matrix.m[1][2], 0.0f);
    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 0, 1024, 0, 0, 0, xSlope, 0));
    EXPECT_TRUE(isIdentityRotation());
    const GroundHeightGrid zSlope = MakeGrid(4, 4, [](int32_t, int32_t j) { return -100 * j; });
    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 0, 0, 0, 0, zSlope, 0));
    EXPECT_TRUE(isIdentityRotation());
    ASSERT_TRUE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 1024, 0, 0, 0, zSlope, 0));
    const float t = std::atan2(199.0f, 1024.0f);
    EXPECT_FLOAT_EQ(matrix.m[1][1], std::cos(t));
    EXPECT_FLOAT_EQ(matrix.m[1][2], std::sin(t));
    EXPECT_FLOAT_EQ(matrix.m[2][1], -std::sin(t));
    EXPECT_TRUE(warnings.Messages().empty());

    // Missing corners: no tilt, one warning.
    EXPECT_FALSE(LocationHelpers::GetGroundTiltMatrix(matrix, 1024, 1024, 0, 0, 0, {}, 0));
    EXPECT_TRUE(isIdentityRotation());
    EXPECT_EQ(matrix.m[3][1], 0.0f);
    EXPECT_EQ(warnings.Messages().size(), 1u);
}

TEST(LocationHelpersTest, HillChangeRules)
{
    const GroundHeightGrid floor = FlatGrid(100);
    const GroundHeightGrid ceiling = FlatGrid(300);
    const GroundHeightGrid none;
    HillChangeParams params;
    params.sizeX = 1024;
    params.sizeZ = 1024;
    params.modelTop = 100;
    params.modelHeight = 50;
    HillChangeParams flat = params;
    flat.modelTop = 0;
    flat.modelHeight = 0;
    const struct {
        const char* what;
        int32_t mode, parameter;
        const HillChangeParams& params;
        const GroundHeightGrid& floor;
        const GroundHeightGrid& ceiling;
        float y;
        int32_t expected;
        bool missing;
    } cases[] = {
        {"none, toward zero", 0, 0, params, floor, ceiling, -2.7f, -2, false},
        {"rotate leaves vertices", 3, 0, params, floor, ceiling, 7.0f, 7, false},
        {"unknown modes act as none", 9, 0, params, floor, ceiling, 7.0f, 7, false},
        {"floor skew", 1, 0, params, floor, ceiling, 7.5f, 107, false},
        {"floor skew without a floor", 1, 0, params, none, ceiling, 7.0f, 7, true},
        {"tree skew below the threshold", 2, 65535, params, floor, ceiling, 10.0f, 100, false},
        {"tree skew above the threshold", 2, 1000, params, floor, ceiling, 10.0f, 10, false},
        {"tree skew with parameter 0", 2, 0, params, floor, ceiling, -10.0f, -10, false},
        {"tree skew on a flat model", 2, 65535, flat, floor, ceiling, 10.0f, 10, true},
        {"tree skew without a floor", 2, 65535, params, none, ceiling, 10.0f, 10, true},
        {"ceiling skew", 4, 0, params, floor, ceiling, 10.0f, 260, false},
        {"ceiling skew without a ceiling", 4, 0, params, floor, none, 10.0f, 10, false},
        {"skew to fit", 5, 20, params, floor, ceiling, 25.0f, 190, false},
        {"skew to fit without a ceiling", 5, 20, params, floor, none, 25.0f, 25, false},
        {"skew to fit without a floor", 5, 20, params, none, ceiling, 25.0f, 25, true},
        {"skew to fit on a flat model", 5, 20, flat, floor, ceiling, 25.0f, 25, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        bool missing = false;
        EXPECT_EQ(LocationHelpers::GetHillChangeHeight(test.mode, test.parameter, test.params, test.floor,
                                                       test.ceiling, 0.0f, test.y, 0.0f, &missing),
                  test.expected);
        EXPECT_EQ(missing, test.missing);
    }
    EXPECT_STREQ(HillChangeName(2), "Tree Skew");
    EXPECT_STREQ(HillChangeName(5), "Skew To Fit");
    EXPECT_STREQ(HillChangeName(-3), "None");

    // Through the model's ground seam: one warning however many points.
    SceneWarningRecorder warnings;
    LocationGroundSource source(none, ceiling);
    graphics::GroundHeightSource::ContourContext context;
    context.sizeX = 1024;
    context.sizeZ = 1024;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(source.ContourHeight(1, 0, context, Vector3(0.0f, float(i), 0.0f)), i);
    }
    EXPECT_TRUE(source.HasWarned());
    ASSERT_EQ(warnings.Messages().size(), 1u);
    EXPECT_NE(warnings.Messages()[0].find("Floor Skew"), std::string::npos);
}

// A location that records the sounds it is asked to play.
class SoundLocation final : public LocationBase {
public:
    explicit SoundLocation(const vmk::shared_ptr<MapScene>& scene)
        : LocationBase(NewNode(0), scene, 0, LocationClass::LOCATION)
    {
    }
    int32_t GetLocationTypeId() const override { return 1; }
    bool IsStandalone() const override { return true; }
    LocationTransform GetTransform() const override { return {}; }
    void PlaySound(int32_t soundId, int32_t volume, int32_t mode, int32_t rangeStart, int32_t rangeEnd,
                   const float* pPosition, int32_t loops, int32_t bussKind, int32_t soundType, int32_t ownerId,
                   int32_t pitch) override
    {
        calls.push_back({soundId, volume, mode, rangeStart, rangeEnd, loops, bussKind, soundType, ownerId, pitch});
        position = pPosition;
    }

    std::vector<std::vector<int32_t>> calls;
    const float* position = nullptr;
};

TEST(LocationHelpersTest, ElapsedTimeAndAmbientSounds)
{
    SceneHolder holder(0, 0, 0, 0);
    auto location = vmk::make_shared<SoundLocation>(holder.m_scene);
    EXPECT_EQ(LocationHelpers::TakeElapsedTime(*location, 1000), 0) << "first update";
    EXPECT_EQ(LocationHelpers::TakeElapsedTime(*location, 1250), 250);
    EXPECT_EQ(location->GetLastUpdateTime(), 1250u);
    location->SetLastUpdateTime(0);
    EXPECT_EQ(LocationHelpers::TakeElapsedTime(*location, 2000), 0);

    // Equal bounds give that value; each value is one step of the
    // generator.
    const float position[3] = {1.0f, 2.0f, 3.0f};
    Random::SetState(777);
    EXPECT_EQ(LocationHelpers::PlayAmbientSound(*location, 55, 200, 3, 3, 2, 256, 256, 4000, 4000, position, 2),
              4000);
    Random::SetState(777);
    Random::Next();
    Random::Next();
    const uint32_t afterTwo = Random::GetState();
    Random::SetState(777);
    static_cast<void>(LocationHelpers::PlayAmbientSound(*location, 55, 200, 3, 3, 2, 256, 256, 4000, 4000,
                                                        position, 2));
    EXPECT_EQ(Random::GetState(), afterTwo);
    ASSERT_EQ(location->calls.size(), 2u);
    EXPECT_EQ(location->calls[0], (std::vector<int32_t>{55, 200, 3, 3 * 512, 5 * 512, 0, 14, 2, 2, 256}));
    EXPECT_EQ(location->position, position);

    // Drawn values: the rate as one step scales it, the delay the same.
    Random::SetState(31337);
    const int32_t expectedRate = 100 + Random::NextInt(50);
    const int32_t expectedDelay = 1000 + Random::NextInt(9000);
    Random::SetState(31337);
    EXPECT_EQ(LocationHelpers::PlayAmbientSound(*location, 1, 255, 0, 1, 0, 100, 150, 1000, 10000, position, 0),
              expectedDelay);
    EXPECT_EQ(location->calls.back()[9], expectedRate);

    // Ranges of 65536 and more: rates are cut to 65535, delays take two
    // draws and reach the whole range.
    bool beyondOneDraw = false;
    for (int i = 0; i < 64; ++i) {
        const int32_t delay =
            LocationHelpers::PlayAmbientSound(*location, 1, 255, 0, 1, 0, 0, 200000, 0, 1000000, position, 0);
        ASSERT_GE(delay, 0);
        ASSERT_LT(delay, 1000000);
        beyondOneDraw = beyondOneDraw || delay > 65535;
        ASSERT_GE(location->calls.back()[9], 0);
        ASSERT_LT(location->calls.back()[9], 65535);
    }
    EXPECT_TRUE(beyondOneDraw);
}

} // namespace
} // namespace zun::game
