#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zun::tidemark::Rasteriser3D;
using zun::tidemark::RasterTriangle;
using zun::tidemark::Trig;
using zun::tidemark::World;

class CountingRasteriser final : public Rasteriser3D {
public:
    void DrawTriangle(const RasterTriangle&) override {}
    void FillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t) override {}
};

// The camera projection written out again in plain 64-bit arithmetic with
// floor-free divisions, as the visibility of one sample point is defined.
bool OnScreen(int64_t x, int64_t h, int64_t z, int32_t pitch, int32_t yaw, int32_t width, int32_t height,
              int64_t farDistance)
{
    const int64_t sp = Trig::GetSinTable()[pitch];
    const int64_t cp = Trig::GetCosTable()[pitch];
    const int64_t sy = Trig::GetSinTable()[yaw];
    const int64_t cy = Trig::GetCosTable()[yaw];
    const int64_t turned = (cy * z - sy * x) >> 16;
    const int64_t depthFull = sp * h + cp * turned;
    if (depthFull < 50 * 65536) {
        return false;
    }
    const int64_t depth = depthFull >> 16;
    if (depth > farDistance) {
        return false;
    }
    const int64_t sx = width / 2 + (((sy * z + cy * x) >> 16) * 128) / depth;
    const int64_t sy2 = height / 2 + (((cp * h - sp * turned) >> 16) * 128) / depth;
    return sx >= 0 && sx <= width && sy2 >= 0 && sy2 <= height;
}

bool Sample(int32_t k, int32_t l, int32_t pitchStep, int32_t yawStep, const int32_t* baseY, int32_t minY,
            int32_t maxY, int32_t width, int32_t height, int64_t farDistance)
{
    for (int32_t t = -minY; t <= maxY; t += 128) {
        if (OnScreen(int64_t(k) * 128, baseY[pitchStep] + t, int64_t(l) * 128, 128 + 32 * pitchStep, 64 * yawStep,
                     width, height, farDistance)) {
            return true;
        }
    }
    return false;
}

TEST(WorldVisibilityTest, TheMapMatchesABruteForceEvaluation)
{
    CountingRasteriser rasteriser;
    World world(4, 16, 16, 25, nullptr, &rasteriser);
    // A tall camera: the 32-bit form of the projection overflows here.
    const int32_t baseY[9] = {900, 1100, 1300, 1500, 1700, 1900, 2100, 40000, 90000};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 480, 334));
    const int32_t d = World::GetDrawDistance();
    const int64_t farDistance = rasteriser.GetDrawDistance();
    struct Slice {
        int32_t pitch, yaw;
    };
    // Yaw 31 pairs with yaw 0 round the turn; 30 with 31.
    const Slice slices[] = {{0, 0}, {3, 7}, {7, 30}, {7, 31}, {6, 16}};
    int32_t visible = 0;
    for (const Slice& s : slices) {
        const int32_t nextYaw = (s.yaw + 1) % 32;
        for (int32_t dx = -d; dx < d; dx += 3) {
            for (int32_t dz = -d; dz < d; ++dz) {
                bool expected = false;
                for (int32_t p = s.pitch; p <= s.pitch + 1 && !expected; ++p) {
                    for (int32_t y : {s.yaw, nextYaw}) {
                        for (int32_t k = dx - 1; k <= dx + 1 && !expected; ++k) {
                            for (int32_t l = dz - 1; l <= dz + 1 && !expected; ++l) {
                                expected = Sample(k, l, p, y, baseY, 500, 800, 480, 334, farDistance);
                            }
                        }
                    }
                }
                ASSERT_EQ(World::GetVisibility(s.pitch, s.yaw, dx, dz) != 0, expected)
                    << "pitch " << s.pitch << " yaw " << s.yaw << " at " << dx << "," << dz;
                visible += expected ? 1 : 0;
            }
        }
    }
    EXPECT_GT(visible, 0);
}

TEST(WorldVisibilityTest, DrawDistanceIsClampedAndForwarded)
{
    CountingRasteriser rasteriser;
    World world(4, 16, 16, 25, nullptr, &rasteriser);
    struct Case {
        int32_t asked, stored;
    };
    const Case cases[] = {{10, 25}, {200, 90}, {40, 40}, {-5, 25}};
    for (const Case& c : cases) {
        World::SetDrawDistance(c.asked);
        EXPECT_EQ(World::GetDrawDistance(), c.stored);
        EXPECT_EQ(rasteriser.GetDrawDistance(), c.stored * Rasteriser3D::TILE_DEPTH);
    }
    // A rebuild at the new distance uses the stored inputs.
    const int32_t baseY[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    World::SetDrawDistance(60);
    bool farVisible = false;
    for (int32_t dz = 30; dz < 60; ++dz) {
        farVisible = farVisible || World::GetVisibility(2, 0, 0, dz) != 0 || World::GetVisibility(2, 0, 0, -dz) != 0;
    }
    EXPECT_TRUE(farVisible) << "cells past 25 tiles filled after the rebuild";
    World::SetDrawDistance(25);
}

} // namespace
