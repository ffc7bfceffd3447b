// The World's frame: a full build area (ground everywhere, 3,000 walls,
// 2,000 locs, 500 ground decorations) with the moving entities added and
// cleared per frame (953 of 1,000: full squares refuse the rest), drawn
// through a counting drawer, against a plain loop handing every record in
// the window to the same drawer. Every square of the window is shown (the
// camera is 2000 above the ground), so the draw's ordering is the whole
// difference. The visibility precompute is timed beside it.

#include "libs/tidemark/quorl3/dash3d/GroundTile.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using zun::tidemark::HighlightRecord;
using zun::tidemark::ModelDrawer;
using zun::tidemark::ModelSource;
using zun::tidemark::Rasteriser3D;
using zun::tidemark::RasterTriangle;
using zun::tidemark::SceneDrawer;
using zun::tidemark::TileHeights;
using zun::tidemark::TypeCode;
using zun::tidemark::World;

constexpr int32_t SIZE = 104;
constexpr int32_t LEVELS = 4;
constexpr int32_t MOVING = 1000;
constexpr int32_t CAM = SIZE / 2 * 128 + 64;
constexpr int32_t CAM_Y = -2000;

class NullRasteriser final : public Rasteriser3D {
public:
    void DrawTriangle(const RasterTriangle&) override {}
    void FillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t) override {}
};

class CountingModelDrawer final : public ModelDrawer {
public:
    explicit CountingModelDrawer(Rasteriser3D& rasteriser) : ModelDrawer(rasteriser) {}
    bool DrawModelInScene(ModelSource&, int32_t angle, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                          int32_t z, uint64_t typecode, uint32_t, int32_t, bool) override
    {
        m_sum += uint64_t(x + y + z + angle) + typecode;
        ++m_count;
        return true;
    }
    uint64_t m_sum = 0;
    int64_t m_count = 0;
};

class CountingSceneDrawer final : public SceneDrawer {
public:
    explicit CountingSceneDrawer(Rasteriser3D& rasteriser) : SceneDrawer(rasteriser), m_models(rasteriser) {}
    ModelDrawer& GetModelDrawer() override { return m_models; }
    void DrawPlainTile(const TileHeights&, int32_t level, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t z,
                       int32_t colourSW, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        m_sum += uint64_t(level + x + z + colourSW);
        ++m_tiles;
    }
    void DrawShapedTile(const TileHeights&, const zun::tidemark::GroundTileModel&, int32_t level, int32_t, int32_t,
                        int32_t, int32_t, int32_t x, int32_t z) override
    {
        m_sum += uint64_t(level + x + z);
        ++m_tiles;
    }
    CountingModelDrawer m_models;
    uint64_t m_sum = 0;
    int64_t m_tiles = 0;
};

class Entity final : public ModelSource {
public:
    vmk::shared_ptr<zun::tidemark::ModelLit> GetModel() override { return {}; }
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }
};

struct Mover {
    int32_t x, z, angle;
};

// A fixed pseudo-random sequence, so every run builds the same scene.
struct Lcg {
    uint32_t state = 12345;
    int32_t Next(int32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return int32_t((state >> 8) % uint32_t(bound));
    }
};

struct Scene {
    std::vector<int32_t> heights = std::vector<int32_t>(size_t(LEVELS) * (SIZE + 1) * (SIZE + 1), 0);
    NullRasteriser rasteriser;
    World world{LEVELS, SIZE, SIZE, 25, heights.data(), &rasteriser};
    CountingSceneDrawer drawer{rasteriser};
    vmk::shared_ptr<ModelSource> model = vmk::static_pointer_cast<ModelSource>(vmk::make_shared<Entity>());
    std::vector<Mover> movers;

    Scene()
    {
        for (int32_t x = 0; x < SIZE; ++x) {
            for (int32_t z = 0; z < SIZE; ++z) {
                world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, 100, 100, 100, 100, 0, 0, 0, 0, 1, 0);
            }
        }
        Lcg random;
        for (int32_t i = 0; i < 3000; ++i) {
            const int32_t x = random.Next(SIZE);
            const int32_t z = random.Next(SIZE);
            world.AddWall(0, x, z, 0, model, {}, 1 << random.Next(4), 0, TypeCode::MakeLoc(x, z, 0, false, i, 0), 0);
        }
        for (int32_t i = 0; i < 2000; ++i) {
            const int32_t x = random.Next(SIZE - 1);
            const int32_t z = random.Next(SIZE - 1);
            const int32_t size = 1 + random.Next(2);
            world.AddLoc(0, x, z, 0, size, size, model, 0, TypeCode::MakeLoc(x, z, 0, false, i, 2), 10);
        }
        for (int32_t i = 0; i < 500; ++i) {
            const int32_t x = random.Next(SIZE);
            const int32_t z = random.Next(SIZE);
            world.AddGroundDecor(0, x, z, 0, model, TypeCode::MakeLoc(x, z, 0, false, i, 3), 22);
        }
        // The moving entities stay near the camera, as the client's do.
        for (int32_t i = 0; i < MOVING; ++i) {
            movers.push_back({CAM + (random.Next(40) - 20) * 128, CAM + (random.Next(40) - 20) * 128,
                              random.Next(2048)});
        }
        // Some land on squares already holding five entries, which refuse
        // them; only those the World takes are handed over, by both sides.
        std::vector<Mover> taken;
        for (int32_t i = 0; i < MOVING; ++i) {
            if (AddMover(i)) {
                taken.push_back(movers[size_t(i)]);
            }
        }
        world.ClearDynamicEntities();
        movers = std::move(taken);
    }

    bool AddMover(int32_t i)
    {
        const Mover& m = movers[size_t(i)];
        return world.AddDynamicEntity(0, m.x, m.z, 0, 60, model, m.angle,
                                      TypeCode::Make(0, 0, 0, TypeCode::KIND_NPC, false, i), true);
    }

    void Frame()
    {
        for (int32_t i = 0; i < int32_t(movers.size()); ++i) {
            AddMover(i);
        }
        world.Draw(drawer, CAM, CAM_Y, CAM, 300, 512, 3);
        world.FlushDeferredHighlights();
        world.ClearDynamicEntities();
    }
};

Scene& GetScene()
{
    static Scene s_scene;
    return s_scene;
}

// What reached the drawer per frame, so both sides can be seen to hand it
// the same records.
void SetDrawCounters(benchmark::State& state, int64_t tiles, int64_t models)
{
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["tiles/frame"] = double(tiles) / frames;
    state.counters["models/frame"] = double(models) / frames;
}

void DrawOurs(benchmark::State& state)
{
    Scene& scene = GetScene();
    World::SetDrawDistance(int32_t(state.range(0)));
    scene.Frame();
    const int64_t allocations = zun::testing_support::CountHeapAllocations([&scene] { scene.Frame(); });
    const int64_t tilesBefore = scene.drawer.m_tiles;
    const int64_t modelsBefore = scene.drawer.m_models.m_count;
    for (auto _ : state) {
        scene.Frame();
    }
    benchmark::DoNotOptimize(scene.drawer.m_sum + scene.drawer.m_models.m_sum);
    state.counters["allocs/frame"] = double(allocations);
    SetDrawCounters(state, scene.drawer.m_tiles - tilesBefore, scene.drawer.m_models.m_count - modelsBefore);
}

// Every record of the window handed to the drawer in grid order, the moving
// entities from a plain list: what drawing without the scene graph's
// ordering costs.
void DrawPlainLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    const int32_t d = int32_t(state.range(0));
    World::SetDrawDistance(d);
    CountingSceneDrawer& drawer = scene.drawer;
    ModelDrawer& models = drawer.GetModelDrawer();
    const int32_t tile = CAM / 128;
    const int32_t minX = std::max(tile - d, 0);
    const int32_t maxX = std::min(tile + d, SIZE);
    const int64_t tilesBefore = drawer.m_tiles;
    const int64_t modelsBefore = drawer.m_models.m_count;
    for (auto _ : state) {
        for (int32_t level = 0; level < LEVELS; ++level) {
            for (int32_t x = minX; x < maxX; ++x) {
                for (int32_t z = minX; z < maxX; ++z) {
                    const vmk::shared_ptr<zun::tidemark::Square> square = scene.world.GetSquare(level, x, z);
                    if (!square) {
                        continue;
                    }
                    const zun::tidemark::Square& s = *square;
                    if (s.m_ground) {
                        const zun::tidemark::GroundTile& g = *s.m_ground;
                        drawer.DrawPlainTile(scene.world, level, 1, 1, 1, 1, x, z, g.m_colourSW, g.m_colourSE,
                                             g.m_colourNE, g.m_colourNW, g.m_texture, 255);
                    }
                    if (s.m_wall && s.m_wall->m_modelA) {
                        models.DrawModelInScene(*s.m_wall->m_modelA, 0, 1, 1, 1, 1, s.m_wall->m_x - CAM,
                                                s.m_wall->m_height - CAM_Y, s.m_wall->m_z - CAM,
                                                s.m_wall->m_typecode, 0, 0, false);
                    }
                    if (s.m_groundDecor) {
                        models.DrawModelInScene(*s.m_groundDecor->m_model, 0, 1, 1, 1, 1, s.m_groundDecor->m_x - CAM,
                                                s.m_groundDecor->m_height - CAM_Y, s.m_groundDecor->m_z - CAM,
                                                s.m_groundDecor->m_typecode, 0, 0, false);
                    }
                    for (int32_t i = 0; i < s.m_locCount; ++i) {
                        const zun::tidemark::Loc& loc = *s.m_locs[i];
                        // Once, on its first square inside the window.
                        if (std::max(loc.m_minX, minX) == x && std::max(loc.m_minZ, minX) == z) {
                            models.DrawModelInScene(*loc.m_model, loc.m_angle, 1, 1, 1, 1, loc.m_x - CAM,
                                                    loc.m_height - CAM_Y, loc.m_z - CAM, loc.m_typecode, 0, 0, false);
                        }
                    }
                }
            }
        }
        for (int32_t i = 0; i < int32_t(scene.movers.size()); ++i) {
            const Mover& m = scene.movers[size_t(i)];
            models.DrawModelInScene(*scene.model, m.angle, 1, 1, 1, 1, m.x - CAM, -CAM_Y, m.z - CAM,
                                    TypeCode::Make(0, 0, 0, TypeCode::KIND_NPC, false, i), 0, 0, false);
        }
    }
    benchmark::DoNotOptimize(drawer.m_sum + drawer.m_models.m_sum);
    SetDrawCounters(state, drawer.m_tiles - tilesBefore, drawer.m_models.m_count - modelsBefore);
}

void InitVisibility(benchmark::State& state)
{
    World::SetDrawDistance(int32_t(state.range(0)));
    const int32_t baseY[9] = {1100, 1150, 1200, 1250, 1300, 1350, 1400, 1450, 1500};
    for (auto _ : state) {
        World::InitVisibility(baseY, 9, 500, 800, 512, 334);
    }
    World::SetDrawDistance(25);
}

} // namespace

BENCHMARK(DrawOurs)->Name("WorldDraw/ours")->Arg(25)->Arg(90)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawPlainLoop)->Name("WorldDraw/base:plain-loop")->Arg(25)->Arg(90)->Unit(benchmark::kMicrosecond);
BENCHMARK(InitVisibility)->Name("WorldVisibilityInit/ours")->Arg(25)->Arg(90)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
