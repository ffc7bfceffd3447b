#include "tests/support/content/MapRegionWriter.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "tests/support/content/MapFileWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/ModelWriter.h"

#include <random>
#include <utility>

namespace zun::testcontent {

namespace {

using tidemark::ConfigGroups;

constexpr int32_t AREA = 104;
constexpr int32_t MODELS_ARCHIVE = 7;

// HSL in the models' 16-bit form: hue 6 bits, saturation 3, lightness 7.
constexpr uint16_t Hsl(int32_t hue, int32_t saturation, int32_t lightness)
{
    return uint16_t((hue << 10) | (saturation << 7) | lightness);
}

// A box over [x0, x1] x [z0, z1] from the ground up to `height`, its faces
// turned outwards, each side a shade of `hue`.
ModelDesc Box(int32_t x0, int32_t x1, int32_t z0, int32_t z1, int32_t height, int32_t hue, int32_t saturation)
{
    ModelDesc desc;
    for (int32_t i = 0; i < 8; ++i) {
        desc.vertices.emplace_back((i & 1) ? x1 : x0, (i & 2) ? 0 : -height, (i & 4) ? z1 : z0);
    }
    // Corners of each side listed clockwise as seen from outside (y grows
    // downwards).
    const int32_t sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const int32_t lightness[6] = {50, 60, 80, 40, 55, 65};
    for (int32_t side = 0; side < 6; ++side) {
        const uint16_t colour = Hsl(hue, saturation, lightness[side]);
        desc.faces.emplace_back(sides[side][0], sides[side][1], sides[side][2], colour);
        desc.faces.emplace_back(sides[side][0], sides[side][2], sides[side][3], colour);
    }
    return desc;
}

struct LocKind {
    int32_t shape;
    ModelDesc model;
    LocFields fields;
};

std::vector<LocKind> LocKinds()
{
    std::vector<LocKind> kinds(MapRegionWriter::LOC_TYPES);
    // 0: a crate on its tile.
    kinds[0] = {10, Box(-40, 40, -40, 40, 90, 8, 5), {}};
    // 1: a 2 x 2 hut.
    kinds[1] = {10, Box(-110, 110, -110, 110, 220, 5, 3), {}};
    kinds[1].fields.sizeX = 2;
    kinds[1].fields.sizeZ = 2;
    // 2: a straight wall on the tile's west edge; it occludes.
    kinds[2] = {0, Box(-64, -48, -64, 64, 240, 0, 0), {}};
    kinds[2].fields.wallBoxes = true;
    // 3: an L-shaped corner of two panels.
    kinds[3] = {2, Box(-64, -48, -64, 64, 240, 0, 1), {}};
    // 4: a sign on a wall.
    kinds[4] = {4, Box(-64, -56, -20, 20, 60, 12, 6), {}};
    // 5: a tuft of grass: blocks nothing, does nothing.
    kinds[5] = {22, Box(-24, 24, -24, 24, 20, 20, 6), {}};
    kinds[5].fields.blocksNothing = true;
    kinds[5].fields.interactive = uint8_t(0);
    // 6: a diagonal wall.
    kinds[6] = {9, Box(-64, 64, -8, 8, 200, 0, 0), {}};
    // 7: a roof tile.
    kinds[7] = {12, Box(-64, 64, -64, 64, 30, 2, 4), {}};
    for (int32_t id = 0; id < MapRegionWriter::LOC_TYPES; ++id) {
        LocKind& kind = kinds[size_t(id)];
        kind.fields.modelsWithShapes =
            std::vector<std::pair<uint16_t, uint8_t>>{{uint16_t(MapRegionWriter::MODEL_BASE + id), uint8_t(kind.shape)}};
    }
    return kinds;
}

// Levels 1 to 3 hold floors in a band that narrows upwards.
bool HasUpperFloor(int32_t level, int32_t x, int32_t z)
{
    const int32_t inset = 20 + level * 8;
    return level > 0 && x >= inset && x < AREA - inset && z >= inset && z < AREA - inset;
}

} // namespace

MapRegionWriter::MapRegionWriter(const MapRegionOptions& options)
{
    std::mt19937 random(options.seed);

    // Floors: grass, earth and stone underlays; a path and a water overlay.
    const uint32_t underlays[3] = {0x50a030, 0x80603a, 0x909090};
    for (int32_t id = 0; id < 3; ++id) {
        FloorUnderlayFields floor;
        floor.colour = underlays[id];
        m_config.Add(ConfigGroups::FLOOR_UNDERLAY, id, ConfigRecord(floor));
    }
    FloorOverlayFields path;
    path.colour = 0xb09060;
    m_config.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(path));
    FloorOverlayFields water;
    water.colour = 0x3060c0;
    m_config.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(water));

    const std::vector<LocKind> kinds = LocKinds();
    for (int32_t id = 0; id < LOC_TYPES; ++id) {
        m_config.Add(ConfigGroups::LOC, id, ConfigRecord(kinds[size_t(id)].fields));
        m_models.AddFile(MODEL_BASE + id, 0, WriteModel(kinds[size_t(id)].model, ModelFileFormat::BASIC));
    }

    // Terrain: level 0 is ground of generated height in patches of the
    // three underlays with scattered overlays; the upper levels are floors
    // of given height where the band has them.
    std::array<TerrainWriter, SQUARES> terrain;
    std::uniform_int_distribution<int32_t> percent(0, 99);
    for (int32_t square = 0; square < SQUARES; ++square) {
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 64; ++x) {
                for (int32_t z = 0; z < 64; ++z) {
                    const int32_t areaX = OffsetX(square) + x;
                    const int32_t areaZ = OffsetZ(square) + z;
                    TerrainTile& tile = terrain[size_t(square)].At(level, x, z);
                    if (level == 0) {
                        tile.underlayId = uint8_t(1 + (areaX / 9 + areaZ / 7 + int32_t(options.seed)) % 3);
                        if (percent(random) < 10) {
                            tile.overlayId = uint8_t(1 + (areaX / 13 + areaZ / 11) % 2);
                            tile.overlayShape = uint8_t(random() % 12);
                            tile.overlayRotation = uint8_t(random() % 4);
                        }
                        continue;
                    }
                    tile.height = uint8_t(30);
                    if (options.upperFloors && HasUpperFloor(level, areaX, areaZ)) {
                        tile.underlayId = uint8_t(3);
                    }
                }
            }
        }
        m_terrain[size_t(square)] = terrain[size_t(square)].Bytes();
        EnvironmentFields environment;
        environment.red = 120;
        environment.green = 160;
        environment.blue = 210;
        environment.fog = 40;
        environment.count = 4 * 64 * 64;
        m_environment[size_t(square)] = EnvironmentBytes(environment);
    }

    // Locs: at most one a tile, on tiles picked at random, the kinds drawn
    // by level (the ground has crates, huts, walls, signs, grass and
    // diagonal walls; the upper levels walls, signs and roofs).
    const int32_t perLevel[4] = {options.locCount * 60 / 100, options.locCount * 20 / 100,
                                 options.locCount * 13 / 100,
                                 options.locCount - options.locCount * 93 / 100};
    std::array<std::vector<LocPlacementFields>, SQUARES> placements;
    // The build places no loc on the area's outer tiles.
    std::uniform_int_distribution<int32_t> tile(1, AREA - 2);
    for (int32_t level = 0; level < 4; ++level) {
        std::vector<bool> used(size_t(AREA) * AREA);
        const int32_t count = std::min(perLevel[level], (AREA - 2) * (AREA - 2) / 2);
        for (int32_t placed = 0; placed < count;) {
            const int32_t x = tile(random);
            const int32_t z = tile(random);
            if (used[size_t(x) * AREA + size_t(z)]) {
                continue;
            }
            used[size_t(x) * AREA + size_t(z)] = true;
            const int32_t roll = percent(random);
            int32_t id;
            if (level == 0) {
                id = roll < 35 ? 0 : roll < 40 ? 1 : roll < 55 ? 2 : roll < 63 ? 3 : roll < 71 ? 4 : roll < 93 ? 5 : 6;
            } else {
                id = roll < 40 ? 2 : roll < 55 ? 3 : roll < 65 ? 4 : 7;
            }
            LocPlacementFields p;
            p.id = id;
            p.level = level;
            p.x = x & 63;
            p.z = z & 63;
            p.shape = kinds[size_t(id)].shape;
            p.rotation = int32_t(random() % 4);
            placements[size_t((x >> 6) | ((z >> 6) << 1))].push_back(p);
            ++placed;
            ++m_locCount;
        }
    }
    for (int32_t square = 0; square < SQUARES; ++square) {
        m_locs[size_t(square)] = LocDataBytes(placements[size_t(square)]);
    }
}

void MapRegionWriter::Serve()
{
    m_config.Loader().Update();
}

MapRegionWriter::Archives MapRegionWriter::Open()
{
    MemoryLoader& loader = m_config.Loader();
    loader.AddArchive(MODELS_ARCHIVE, m_models);
    int32_t error = 0;
    vmk::shared_ptr<tidemark::Xr4>* pModels = loader.OpenArchive(MODELS_ARCHIVE, false, false, false, &error);
    Archives archives;
    archives.config = m_config.OpenLoaded();
    for (int32_t i = 0; i < 4 && pModels != nullptr && !(*pModels)->HasIndex(); ++i) {
        loader.Update();
    }
    if (pModels != nullptr) {
        archives.models = *pModels;
    }
    return archives;
}

} // namespace zun::testcontent
