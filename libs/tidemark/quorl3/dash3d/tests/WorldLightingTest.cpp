#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

using worldtest::LocCode;
using zun::tidemark::ModelSource;
using zun::tidemark::ModelUnlit;
using zun::tidemark::World;

// An unlit model of small triangles, one with its first corner at each of
// the given offsets.
vmk::shared_ptr<ModelUnlit> Triangles(const std::vector<std::array<int32_t, 3>>& corners)
{
    auto model = vmk::make_shared<ModelUnlit>();
    const size_t count = corners.size();
    model->m_vertexCount = int32_t(count * 3);
    model->m_vertexX = ModelUnlit::IntArray(count * 3);
    model->m_vertexY = ModelUnlit::IntArray(count * 3);
    model->m_vertexZ = ModelUnlit::IntArray(count * 3);
    model->m_faceCount = int32_t(count);
    model->m_faceA = ModelUnlit::IntArray(count);
    model->m_faceB = ModelUnlit::IntArray(count);
    model->m_faceC = ModelUnlit::IntArray(count);
    model->m_faceColours = vmk::make_shared<vmk::Array<uint16_t>>(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& c = corners[i];
        const int32_t offsets[3][2] = {{0, 0}, {0, 3}, {3, 0}};
        for (int32_t v = 0; v < 3; ++v) {
            model->m_vertexX[i * 3 + v] = c[0] + offsets[v][0];
            model->m_vertexY[i * 3 + v] = c[1];
            model->m_vertexZ[i * 3 + v] = c[2] + offsets[v][1];
        }
        model->m_faceA[i] = int32_t(i * 3);
        model->m_faceB[i] = int32_t(i * 3 + 1);
        model->m_faceC[i] = int32_t(i * 3 + 2);
        (*model->m_faceColours)[i] = 900;
    }
    model->m_ambient = 64;
    model->m_contrast = 768;
    return model;
}

vmk::shared_ptr<ModelSource> Source(const vmk::shared_ptr<ModelUnlit>& model)
{
    return vmk::static_pointer_cast<ModelSource>(model);
}

bool WasMerged(const ModelUnlit& model)
{
    return static_cast<bool>(model.m_mergedVertexNormals);
}

TEST(WorldLightingTest, ALocMergesWithTheNeighboursItsFootprintReaches)
{
    std::vector<int32_t> heights = worldtest::FlatHeights(4, 20);
    World world(4, 20, 20, 25, heights.data(), nullptr);
    // A probe wall on every square around a 2 x 1 loc at (10, 10), on its
    // level and the one above, each a single triangle at its square's
    // origin; the loc's model has a triangle at the offset of every probe.
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    std::map<Key, vmk::shared_ptr<ModelUnlit>> probes;
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t level = 0; level <= 1; ++level) {
        for (int32_t x = 8; x <= 13; ++x) {
            for (int32_t z = 8; z <= 12; ++z) {
                auto probe = Triangles({{0, 0, 0}});
                ASSERT_TRUE(world.AddWall(level, x, z, 0, Source(probe), {}, 1, 0, LocCode(x, z, 1), 0));
                probes[{level, x, z}] = probe;
                corners.push_back({(x - 10) * 128 - 64, 0, (z - 10) * 128});
            }
        }
    }
    auto subject = Triangles(corners);
    world.MergeLocNormals(*subject, 0, 10, 10, 2, 1);

    std::set<Key> expected;
    for (int32_t x = 10; x <= 12; ++x) {
        for (int32_t z = 9; z <= 11; ++z) {
            expected.insert({0, x, z});
        }
    }
    expected.erase({0, 10, 10});
    expected.erase({0, 11, 10});
    expected.erase({0, 10, 9});
    for (int32_t x = 9; x <= 12; ++x) {
        for (int32_t z = 9; z <= 11; ++z) {
            expected.insert({1, x, z});
        }
    }
    std::set<Key> merged;
    for (const auto& [key, probe] : probes) {
        if (WasMerged(*probe)) {
            merged.insert(key);
        }
    }
    EXPECT_EQ(merged, expected);
}

TEST(WorldLightingTest, LightModelsLightsEachModelAfterMergingWithStillUnlitNeighbours)
{
    std::vector<int32_t> heights = worldtest::FlatHeights(4, 20);
    World world(4, 20, 20, 25, heights.data(), nullptr);
    // Two wall pieces meeting at the edge between (4, 4) and (5, 4): the
    // first's triangle on its east edge, the second's on its west edge.
    auto first = Triangles({{64, 0, 0}});
    auto second = Triangles({{-64, 0, 0}});
    ASSERT_TRUE(world.AddWall(0, 4, 4, 0, Source(first), {}, 4, 0, LocCode(4, 4, 1), 0));
    ASSERT_TRUE(world.AddWall(0, 5, 4, 0, Source(second), {}, 1, 0, LocCode(5, 4, 2), 0));
    // A wall with only model B is left alone.
    auto onlyB = Triangles({{0, 0, 0}});
    ASSERT_TRUE(world.AddWall(0, 9, 9, 0, {}, Source(onlyB), 0, 1, LocCode(9, 9, 3), 0));
    // A ground decoration on the last column merges with what exists.
    auto edgeDecor = Triangles({{0, 0, 0}});
    ASSERT_TRUE(world.AddGroundDecor(0, 19, 19, 0, Source(edgeDecor), LocCode(19, 19, 4), 0));
    auto loc = Triangles({{0, 0, 0}});
    ASSERT_TRUE(world.AddLoc(1, 2, 2, 0, 2, 2, Source(loc), 0, LocCode(2, 2, 5), 0));

    world.LightModels(-50, -10, -50);

    EXPECT_TRUE(WasMerged(*first));
    EXPECT_TRUE(WasMerged(*second)) << "merged from the first's side";
    EXPECT_TRUE(world.GetWall(0, 4, 4)->m_modelA->IsLit());
    EXPECT_TRUE(world.GetWall(0, 5, 4)->m_modelA->IsLit());
    EXPECT_TRUE(world.GetWall(0, 9, 9)->m_modelB->IsUnlit());
    EXPECT_TRUE(world.GetGroundDecor(0, 19, 19)->m_model->IsLit());
    const vmk::shared_ptr<zun::tidemark::Loc> lit = world.GetLoc(1, 2, 2);
    ASSERT_TRUE(lit);
    EXPECT_TRUE(lit->m_model->IsLit());
    // Every square of the loc shares the one lit model.
    EXPECT_EQ(world.GetSquare(1, 3, 3)->m_locs[0]->m_model, lit->m_model);
}

// The squares are lit in grid order, however they were made: a wall on
// level 0 still merges with the unlit one right above it, made before it,
// and a model on the grid's far corner, apart from all others, is lit too.
TEST(WorldLightingTest, LightModelsGoesInGridOrderOverSquaresMadeInAnyOrder)
{
    std::vector<int32_t> heights = worldtest::FlatHeights(4, 20);
    World world(4, 20, 20, 25, heights.data(), nullptr);
    auto upper = Triangles({{0, 0, 0}});
    auto lower = Triangles({{0, 0, 0}});
    auto corner = Triangles({{0, 0, 0}});
    auto first = Triangles({{0, 0, 0}});
    ASSERT_TRUE(world.AddGroundDecor(3, 19, 19, 0, Source(corner), LocCode(19, 19, 1), 0));
    ASSERT_TRUE(world.AddWall(1, 10, 10, 0, Source(upper), {}, 1, 0, LocCode(10, 10, 2), 0));
    ASSERT_TRUE(world.AddWall(0, 10, 10, 0, Source(lower), {}, 1, 0, LocCode(10, 10, 3), 0));
    ASSERT_TRUE(world.AddGroundDecor(0, 0, 0, 0, Source(first), LocCode(0, 0, 4), 0));

    world.LightModels(-50, -10, -50);

    EXPECT_TRUE(WasMerged(*lower));
    EXPECT_TRUE(WasMerged(*upper)) << "merged from the level below while still unlit";
    EXPECT_TRUE(world.GetWall(1, 10, 10)->m_modelA->IsLit());
    EXPECT_TRUE(world.GetWall(0, 10, 10)->m_modelA->IsLit());
    EXPECT_TRUE(world.GetGroundDecor(3, 19, 19)->m_model->IsLit());
    EXPECT_TRUE(world.GetGroundDecor(0, 0, 0)->m_model->IsLit());
}

} // namespace
