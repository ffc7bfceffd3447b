// The terrain worker's whole output, byte for byte, for squares that take
// every path of the build: all shape types and rotations, plain, textured,
// tinted and water tiles, untextured and missing materials, roofs over
// three levels, a dropped level, a zone-copied square with empty zones, and
// water areas with flow. The digests were taken from the build before its
// fast paths; any change to a vertex, a map or the water mesh changes them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/tests/TerrainTestSupport.h"
#include "tests/support/ByteDigest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace zun::game;
using namespace zun::game::testing_terrain;
using zun::testcontent::IdentityZoneMap;
using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;
using zun::testcontent::UniformTileLevel;

// FNV-1a over everything a run hands on.
class Digest : public zun::testing_support::ByteDigest {
public:
    template <typename T>
    void AddVector(const std::vector<T>& values)
    {
        AddValue(values.size());
        Add(values.data(), values.size() * sizeof(T));
    }
    template <typename T>
    void AddMap(const std::shared_ptr<std::vector<std::vector<T>>>& map)
    {
        AddValue(map != nullptr);
        if (map == nullptr)
            return;
        AddValue(map->size());
        for (const auto& row : *map)
            AddVector(row);
    }
    void AddBounds(const zun::graphics::TerrainBounds& bounds)
    {
        AddValue(bounds.min.x), AddValue(bounds.min.y), AddValue(bounds.min.z);
        AddValue(bounds.max.x), AddValue(bounds.max.y), AddValue(bounds.max.z);
    }
};

uint64_t OutputDigest(const BuildTerrainWorkerResultData& result)
{
    Digest digest;
    for (const auto& level : result.m_levels) {
        digest.AddValue(level != nullptr);
        if (level == nullptr)
            continue;
        digest.AddVector(level->m_vertices);
        digest.AddVector(level->m_positionVertices);
        digest.AddBounds(level->m_bounds);
        digest.AddValue(level->m_triangleCount);
        digest.AddValue(level->m_tileSize);
        digest.AddValue(level->m_firstMaterialValue);
        for (const auto& [id, chunk] : level->m_chunks) {
            digest.AddValue(id);
            digest.AddValue(chunk.firstVertex), digest.AddValue(chunk.triangleCount), digest.AddValue(chunk.tileCount);
            digest.AddValue(chunk.firstRow), digest.AddValue(chunk.lastRow);
            digest.AddValue(chunk.firstColumn), digest.AddValue(chunk.lastColumn);
        }
        digest.AddMap(level->m_heightMap);
        digest.AddMap(level->m_waterMap);
        digest.AddMap(level->m_tileFlags);
        digest.AddMap(level->m_waterTiles);
        digest.AddMap(level->m_roofChunkMap);
    }
    digest.AddValue(result.m_water != nullptr);
    if (result.m_water != nullptr) {
        digest.AddVector(result.m_water->m_vertices);
        digest.AddVector(result.m_water->m_indices);
        digest.AddBounds(result.m_water->m_bounds);
    }
    return digest.Get();
}

// Every kind of record, spread so that neighbours differ: heights on a
// slope, plain and shaped tiles of all twelve types and four rotations,
// water (level 0), roofs, textured and tinted floors, an overlay whose
// texture is missing from the level's table.
TileLevelDesc MixedLevel(uint8_t level)
{
    TileLevelDesc desc = UniformTileLevel(level, TileDesc{});
    for (int x = 0; x < 66; ++x) {
        for (int z = 0; z < 66; ++z) {
            TileDesc& tile = desc.At(x, z);
            const int kind = (x * 5 + z * 3 + x * z + level) % 9;
            const uint8_t height = uint8_t((x + 2 * z + level * 7) % 40);
            const uint8_t shape = uint8_t((((x + z * 7) % 12) << 2) | ((x * 3 + z) & 3));
            const uint8_t roof = (x / 8 + z / 8 + level) % 3 == 0 ? 0x04 : 0;
            switch (kind) {
            case 0: tile = TileDesc{uint8_t(0x00), height}; break;
            case 1: tile = TileDesc{uint8_t(0x01 | roof), height, 0, 3, uint16_t(0x2345 + x * 13 + z)}; break;
            case 2: tile = TileDesc{uint8_t(0x09 | roof), height, 0, 2, 0x1111, 5, 0, shape}; break;
            case 3: tile = TileDesc{uint8_t(0x11), uint8_t(height % 6), 1, 2, 0x0400, 0, 3}; break;
            case 4: tile = TileDesc{uint8_t(0x19), 1, 2, 4, 0x7F7F, 7, 4, shape, 5}; break;
            case 5: tile = TileDesc{uint8_t(0x09 | roof), height, 0, 5, 0x3A3A, 6, 0, shape}; break;
            case 6: tile = TileDesc{uint8_t(0x09), height, 0, 0, 0, 3, 0, shape}; break;
            case 7: tile = TileDesc{uint8_t(0x09 | roof), height, 0, 4, 0x1020, 8, 0, uint8_t(x & 3)}; break;
            default: tile = TileDesc{uint8_t(0x11 | roof), 2, uint8_t(height % 5), 5, 0x5555, 0, 7}; break;
            }
        }
    }
    return desc;
}

vmk::shared_ptr<BuildTerrainMainResultData> MixedInput(std::vector<TileLevelDesc> levels)
{
    auto input = Input(levels);
    input->m_underlayTypes = {Underlay(1), Underlay(2, 10), Underlay(3, 11), Underlay(4, 12)};
    input->m_overlayTypes = {Overlay(2, 0x3060A0FFu, -1, 3, 1), Overlay(4, 0x80808040u, 10, 5, 0),
                             Overlay(5, 0xC0402080u, 11, 1, 1), Overlay(6, 0x102030FFu, 13, 7, 1),
                             Overlay(7, 0x405060FFu, 12, 2, 0)};
    TerrainTintMaterial tinted;
    tinted.tintEnabled = true;
    tinted.tintAmount = 90;
    tinted.tintBrightness = 40;
    tinted.materialByte = 0x5A;
    input->m_textureMaterials[10] = tinted;
    TerrainTintMaterial plain;
    plain.materialByte = 0x21;
    input->m_textureMaterials[11] = plain;
    input->m_layerFlag = 1;
    // Texture 13 is in no level's table: its tiles are drawn untextured.
    for (int level = 0; level < 4; ++level) {
        auto table = std::make_shared<zun::graphics::TerrainMaterialTable>();
        (*table)[10] = zun::graphics::TerrainMaterialTableEntry{int16_t(0x0102 + level), 1, 0, -1};
        (*table)[11] = zun::graphics::TerrainMaterialTableEntry{0x0304, 0, 1, 7};
        (*table)[12] = zun::graphics::TerrainMaterialTableEntry{0x0506, 1, 1, -1};
        input->m_levelMaterialMaps[level] = table;
    }
    auto areas = std::make_shared<std::vector<TerrainWaterArea>>();
    areas->push_back(TerrainWaterArea{8000.0f, 9000.0f, 6000.0f, 4000.0f, 0.3f, 0.5f, -0.25f});
    areas->push_back(TerrainWaterArea{12000.0f, 12000.0f, 5000.0f, 5000.0f, 0.0f, -0.1f, 0.75f});
    areas->push_back(TerrainWaterArea{20000.0f, 20000.0f, 9000.0f, 3000.0f, 1.1f, 0.0f, 0.0f});
    input->m_waterAreas = areas;
    return input;
}

uint64_t RunDigest(const vmk::shared_ptr<BuildTerrainMainResultData>& input)
{
    auto worker = WorkerFor(input);
    EXPECT_EQ(worker->Run(), zun::DataStatus::READY);
    const BuildTerrainWorkerResultData* result = ResultOf(*worker);
    EXPECT_NE(result, nullptr);
    return result != nullptr ? OutputDigest(*result) : 0;
}

TEST(BuildTerrainOutputTest, ASquareBuildsTheSameBytes)
{
    const struct {
        const char* name;
        std::vector<uint8_t> levels;
        bool zoneCopied;
        uint64_t digest;
    } cases[] = {
        {"levels 0, 1 and 3", {0, 1, 3}, false, 0xa2991a716a6ac516ull},
        {"level 0 alone", {0}, false, 0xf4bf428ce08b715bull},
        {"levels 1 and 2, no ground", {1, 2}, false, 0xd077e96c18c76bc1ull},
        {"zone copied, border zones", {0, 1}, true, 0x884713d19447263bull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TileLevelDesc> levels;
        for (uint8_t level : c.levels)
            levels.push_back(MixedLevel(level));
        auto input = MixedInput(levels);
        if (c.zoneCopied) {
            zun::testcontent::ZoneMapDesc zones = IdentityZoneMap(2, 1, true);
            // Two zones of level 0 and one of level 1 without a source.
            zones.levels[0][3][4].level = -1;
            zones.levels[0][6][2].level = -1;
            zones.levels[1][5][5].level = -1;
            input->m_zoneCopyMap = ZoneMapOf(zones);
        }
        const uint64_t first = RunDigest(input);
        EXPECT_EQ(first, c.digest) << std::hex << "0x" << first;
        // A second worker on the same request builds the same bytes.
        EXPECT_EQ(RunDigest(input), first);
    }
}

} // namespace
