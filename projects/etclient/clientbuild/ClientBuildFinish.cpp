#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildArrays.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zun {

using namespace clientbuild;
using tidemark::FloorOverlayType;
using tidemark::FloorUnderlayType;
using tidemark::World;

namespace {

constexpr int32_t FINISH_HIDDEN = 12345678;
constexpr int32_t FINISH_NO_MINIMAP = int32_t(0xff000000u);
constexpr int32_t FINISH_BLEND = 5;

int32_t PackHsl(int32_t hue, int32_t saturation, int32_t lightness)
{
    if (lightness > 179) {
        saturation /= 2;
    }
    if (lightness > 192) {
        saturation /= 2;
    }
    if (lightness > 217) {
        saturation /= 2;
    }
    if (lightness > 243) {
        saturation /= 2;
    }
    return ((hue / 4) << 10) + ((saturation / 32) << 7) + lightness / 2;
}

// The minimap form: hue taken as a byte.
int32_t PackMinimapHsl(int32_t hue, int32_t saturation, int32_t lightness)
{
    return PackHsl(hue & 0xff, saturation, lightness);
}

int32_t Adjust96(int32_t packed)
{
    return (packed & 0xff80) | std::max(2, ((packed & 0x7f) * 3) >> 2);
}

int32_t Corner(int32_t packed, int32_t light)
{
    if (packed == -1) {
        return FINISH_HIDDEN;
    }
    return (packed & 0xff80) + std::clamp(((packed & 0x7f) * light) >> 7, 2, 126);
}

int32_t Palette(int32_t packed)
{
    return int32_t(tidemark::ColourPalette::GetTable()[uint32_t(packed) & 0xffff]);
}

// The underlay of tile id - 1 (none, warned once per id range, when no type
// has that id).
const FloorUnderlayType* Underlay(int32_t id)
{
    if (id <= 0) {
        return nullptr;
    }
    const FloorUnderlayType* pType = FloorUnderlayType::Get(id - 1);
    if (pType == nullptr) {
        static bool s_warned = false;
        if (!s_warned) {
            s_warned = true;
            g_mapBuildWarnings.Warn("floor underlay %d has no type: read as none", id - 1);
        }
    }
    return pType;
}

const FloorOverlayType* Overlay(int32_t id)
{
    if (id <= 0) {
        return nullptr;
    }
    const FloorOverlayType* pType = FloorOverlayType::Get(id - 1);
    if (pType == nullptr) {
        static bool s_warned = false;
        if (!s_warned) {
            s_warned = true;
            g_mapBuildWarnings.Warn("floor overlay %d has no type: read as none", id - 1);
        }
    }
    return pType;
}

int32_t Occlusion(int32_t level, int32_t x, int32_t z)
{
    return ClientBuild::GetOcclusionFlags(level, x, z);
}

void ClearOcclusion(int32_t level, int32_t x, int32_t z, int32_t flag)
{
    if (int32_t* pEntry = CornerEntry(GetArrays().occlusionFlags, level, x, z)) {
        *pEntry &= ~flag;
    }
}

// The wall occluder through (x, z) on level q: the run of `flag` along z
// (at column x, type 1) or along x (at row z, type 2), grown down and up
// through the levels where the whole run is set; kept when it covers at
// least 8 tile sides, and its flags cleared.
void MergeWallOccluder(World& world, int32_t p, int32_t q, int32_t x, int32_t z, int32_t flag, bool alongZ)
{
    const int32_t last = ClientBuild::TILES;
    const auto set = [&](int32_t level, int32_t i) {
        return ((alongZ ? Occlusion(level, x, i) : Occlusion(level, i, z)) & flag) != 0;
    };
    int32_t first = alongZ ? z : x;
    int32_t end = first;
    while (first > 0 && set(q, first - 1)) {
        --first;
    }
    while (end < last && set(q, end + 1)) {
        ++end;
    }
    const auto full = [&](int32_t level) {
        for (int32_t k = first; k <= end; ++k) {
            if (!set(level, k)) {
                return false;
            }
        }
        return true;
    };
    int32_t bottom = q;
    while (bottom > 0 && full(bottom - 1)) {
        --bottom;
    }
    int32_t top = q;
    while (top < p && full(top + 1)) {
        ++top;
    }
    if ((top - bottom + 1) * (end - first + 1) < 8) {
        return;
    }
    const int32_t tileX = alongZ ? x : first;
    const int32_t tileZ = alongZ ? first : z;
    const int32_t high = ClientBuild::GetTileHeight(top, tileX, tileZ) - 240;
    const int32_t low = ClientBuild::GetTileHeight(bottom, tileX, tileZ);
    if (alongZ) {
        world.AddOccluder(p, 1, x * 128, x * 128, first * 128, end * 128 + 128, high, low);
    } else {
        world.AddOccluder(p, 2, first * 128, end * 128 + 128, z * 128, z * 128, high, low);
    }
    for (int32_t l = bottom; l <= top; ++l) {
        for (int32_t k = first; k <= end; ++k) {
            if (alongZ) {
                ClearOcclusion(l, x, k, flag);
            } else {
                ClearOcclusion(l, k, z, flag);
            }
        }
    }
}

void BuildOccluders(World& world)
{
    const int32_t last = ClientBuild::TILES;
    // Every flag set on each level: the passes below only clear flags, so a
    // level without a pass's flags is skipped whole (most levels of most
    // regions have no walls or roofs).
    const int32_t* pFlags = GetArrays().occlusionFlags.data();
    // The same for each row of corners (one z): the scans skip a row
    // without the pass's flags. A level without any (found by one compare)
    // is not read entry by entry.
    int32_t levelFlags[ClientBuild::LEVELS] = {};
    int32_t rowFlags[ClientBuild::LEVELS][ClientBuild::CORNERS] = {};
    static const int32_t s_noFlags[ClientBuild::CORNERS * ClientBuild::CORNERS] = {};
    for (int32_t q = 0; q < ClientBuild::LEVELS; ++q) {
        const int32_t* pLevel = pFlags + CornerIndex(q, 0, 0);
        if (std::memcmp(pLevel, s_noFlags, sizeof(s_noFlags)) == 0) {
            continue;
        }
        for (int32_t x = 0; x <= last; ++x) {
            for (int32_t z = 0; z <= last; ++z) {
                rowFlags[q][z] |= pLevel[x * ClientBuild::CORNERS + z];
            }
        }
        for (const int32_t row : rowFlags[q]) {
            levelFlags[q] |= row;
        }
    }
    for (int32_t p = 0; p < ClientBuild::LEVELS; ++p) {
        const int32_t f1 = 1 << (3 * p);
        const int32_t f2 = 2 << (3 * p);
        const int32_t f4 = 4 << (3 * p);
        for (int32_t q = 0; q <= p; ++q) {
            if ((levelFlags[q] & (f1 | f2 | f4)) == 0) {
                continue;
            }
            for (int32_t z = 0; z <= last; ++z) {
                if ((rowFlags[q][z] & (f1 | f2 | f4)) == 0) {
                    continue;
                }
                for (int32_t x = 0; x <= last; ++x) {
                    // (x, z) is a corner of the region: read in place.
                    const int32_t* pEntry = pFlags + CornerIndex(q, x, z);
                    if ((*pEntry & (f1 | f2 | f4)) == 0) {
                        continue;
                    }
                    if ((*pEntry & f1) != 0) {
                        MergeWallOccluder(world, p, q, x, z, f1, true);
                    }
                    if ((*pEntry & f2) != 0) {
                        MergeWallOccluder(world, p, q, x, z, f2, false);
                    }
                    if ((*pEntry & f4) != 0) {
                        int32_t z0 = z;
                        int32_t z1 = z;
                        while (z0 > 0 && (Occlusion(q, x, z0 - 1) & f4) != 0) {
                            --z0;
                        }
                        while (z1 < last && (Occlusion(q, x, z1 + 1) & f4) != 0) {
                            ++z1;
                        }
                        auto full = [&](int32_t column) {
                            for (int32_t k = z0; k <= z1; ++k) {
                                if ((Occlusion(q, column, k) & f4) == 0) {
                                    return false;
                                }
                            }
                            return true;
                        };
                        int32_t x0 = x;
                        int32_t x1 = x;
                        while (x0 > 0 && full(x0 - 1)) {
                            --x0;
                        }
                        while (x1 < last && full(x1 + 1)) {
                            ++x1;
                        }
                        if ((x1 - x0 + 1) * (z1 - z0 + 1) >= 4) {
                            const int32_t y = ClientBuild::GetTileHeight(q, x0, z0);
                            world.AddOccluder(p, 4, x0 * 128, x1 * 128 + 128, z0 * 128, z1 * 128 + 128, y, y);
                            for (int32_t cx = x0; cx <= x1; ++cx) {
                                for (int32_t k = z0; k <= z1; ++k) {
                                    ClearOcclusion(q, cx, k, f4);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Calls fn(x, z) for each tile of the level whose flags (the region's table,
// 104 x 104 bytes a level) hold `flag`, in table order (x, then z). Eight
// tiles are tested at a time: most regions flag few tiles.
template <typename Fn>
void ForEachFlaggedTile(const uint8_t* pTileFlags, int32_t level, uint8_t flag, Fn&& fn)
{
    constexpr int32_t LEVEL_TILES = ClientBuild::TILES * ClientBuild::TILES;
    static_assert(LEVEL_TILES % 8 == 0);
    const uint8_t* pLevel = pTileFlags + TileIndex(level, 0, 0);
    const uint64_t mask = uint64_t(flag) * 0x0101010101010101u;
    for (int32_t i = 0; i < LEVEL_TILES; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, pLevel + i, sizeof(word));
        if ((word & mask) == 0) {
            continue;
        }
        for (int32_t k = i; k < i + 8; ++k) {
            if ((pLevel[k] & flag) != 0) {
                fn(k / ClientBuild::TILES, k % ClientBuild::TILES);
            }
        }
    }
}

} // namespace

int32_t ClientBuild::GetRenderLevel(int32_t level, int32_t x, int32_t z)
{
    if ((GetTileFlags(level, x, z) & TILE_FORCE_LEVEL0) != 0) {
        return 0;
    }
    if (level > 0 && (GetTileFlags(1, x, z) & TILE_BRIDGE) != 0) {
        return level - 1;
    }
    return level;
}

int32_t ClientBuild::GetHueOffset()
{
    return GetArrays().hueOffset;
}

int32_t ClientBuild::GetLightnessOffset()
{
    return GetArrays().lightnessOffset;
}

void ClientBuild::ResetColourOffsets()
{
    GetArrays().hueOffset = 1000;
    GetArrays().lightnessOffset = 1000;
}

void ClientBuild::Finish(World& world, CollisionMaps maps, ClientBuildHost& host)
{
    BuildArrays& a = GetArrays();
    // (The tile tables are made and freed together.)
    if (a.underlayIds.size() != size_t(TILE_ENTRIES) || a.overlayIds.size() != size_t(TILE_ENTRIES) ||
        a.overlayShapes.size() != size_t(TILE_ENTRIES) || a.overlayRotations.size() != size_t(TILE_ENTRIES) ||
        a.tileShading.size() != size_t(CORNER_ENTRIES) || a.occlusionFlags.size() != size_t(CORNER_ENTRIES)) {
        g_mapBuildWarnings.Warn("finish pass outside a build skipped");
        return;
    }
    // The region's own tables, read in place where the indices are the
    // region's tiles and corners (the accessors' range checks cost more than
    // the passes' own work).
    const uint8_t* pTileFlags = tidemark::GetSceneScratch().m_tileFlags.data();
    const int32_t* pHeights = tidemark::GetSceneScratch().m_tileHeights.data();
    const int8_t* pShading = a.tileShading.data();
    const auto tileFlags = [pTileFlags](int32_t level, int32_t x, int32_t z) {
        return pTileFlags[TileIndex(level, x, z)];
    };
    const auto tileEntry = [](const vmk::vector<uint8_t>& table, int32_t level, int32_t x, int32_t z) {
        return int32_t(table[size_t(TileIndex(level, x, z))]);
    };
    // 1. Blocked floors, a bridge column's one level down.
    for (int32_t level = 0; level < LEVELS; ++level) {
        ForEachFlaggedTile(pTileFlags, level, TILE_BLOCKED, [&](int32_t x, int32_t z) {
            const int32_t target = (tileFlags(1, x, z) & TILE_BRIDGE) != 0 ? level - 1 : level;
            if (target >= 0 && maps[size_t(target)] != nullptr) {
                maps[size_t(target)]->AddBlockedFloor(x, z);
            }
        });
    }
    // 2. The minimap colour offsets drift.
    if (a.hueOffset == 1000) {
        a.hueOffset = Random::NextInt(17) - 8;
        a.lightnessOffset = Random::NextInt(33) - 16;
    }
    a.hueOffset = std::clamp(a.hueOffset + Random::NextInt(5) - 2, -8, 8);
    a.lightnessOffset = std::clamp(a.lightnessOffset + Random::NextInt(5) - 2, -16, 16);

    const bool lowDetail = host.IsLowDetail();
    static int32_t s_lightMap[CORNERS][CORNERS];
    int32_t hueSums[TILES];
    int32_t saturationSums[TILES];
    int32_t lightnessSums[TILES];
    int32_t weightSums[TILES];
    int32_t counts[TILES];
    for (int32_t level = 0; level < LEVELS; ++level) {
        // Only corners 0..103 are read.
        auto h = [level, pHeights](int32_t x, int32_t z) { return pHeights[CornerIndex(level, x, z)]; };
        auto s = [level, pShading](int32_t x, int32_t z) { return int32_t(pShading[CornerIndex(level, x, z)]); };
        // Only a tile with an underlay or overlay id reads the light map and
        // the blend. A level without any (most upper levels, a build of locs
        // alone) skips both and only counts towards the lowest level.
        static const uint8_t s_noIds[TILES * TILES] = {};
        const size_t levelStart = size_t(TileIndex(level, 0, 0));
        const bool floors = std::memcmp(a.underlayIds.data() + levelStart, s_noIds, sizeof(s_noIds)) != 0 ||
                            std::memcmp(a.overlayIds.data() + levelStart, s_noIds, sizeof(s_noIds)) != 0;
        if (!floors) {
            // Only lowers the lowest level: nothing to do once it is at or
            // below this one.
            for (int32_t x = 1; x <= 102 && a.lowestLevel > level; ++x) {
                for (int32_t z = 1; z <= 102; ++z) {
                    if (!lowDetail || (tileFlags(0, x, z) & TILE_BRIDGE) != 0 ||
                        (tileFlags(level, x, z) & TILE_HIDDEN_LOWDETAIL) == 0) {
                        a.lowestLevel = std::min(a.lowestLevel, level);
                    }
                }
            }
        } else {
            // a. Light of every inner corner.
            for (auto& column : s_lightMap) {
                std::fill(std::begin(column), std::end(column), 0);
            }
            for (int32_t x = 1; x <= 102; ++x) {
                for (int32_t z = 1; z <= 102; ++z) {
                    const int64_t dx = int64_t(h(x + 1, z)) - h(x - 1, z);
                    const int64_t dz = int64_t(h(x, z + 1)) - h(x, z - 1);
                    const int64_t len = int64_t(std::sqrt(double(dx * dx + dz * dz + 65536)));
                    const int64_t nx = (dx << 8) / len;
                    const int64_t ny = 65536 / len;
                    const int64_t nz = (dz << 8) / len;
                    s_lightMap[x][z] = int32_t(96 + (-50 * (nx + nz) - 10 * ny) / 213 - (s(x - 1, z) >> 2) -
                                               (s(x, z - 1) >> 2) - (s(x + 1, z) >> 3) - (s(x, z + 1) >> 3) -
                                               (s(x, z) >> 1));
                }
            }
            // b. The underlay blend: a 10 x 10 window slid over the area.
            std::fill(std::begin(hueSums), std::end(hueSums), 0);
            std::fill(std::begin(saturationSums), std::end(saturationSums), 0);
            std::fill(std::begin(lightnessSums), std::end(lightnessSums), 0);
            std::fill(std::begin(weightSums), std::end(weightSums), 0);
            std::fill(std::begin(counts), std::end(counts), 0);
            auto addColumn = [&](int32_t column, int32_t sign) {
                if (column < 0 || column >= TILES) {
                    return;
                }
                for (int32_t z = 0; z < TILES; ++z) {
                    if (const FloorUnderlayType* pType = Underlay(tileEntry(a.underlayIds, level, column, z))) {
                        hueSums[z] += sign * pType->weightedHue;
                        saturationSums[z] += sign * pType->saturation;
                        lightnessSums[z] += sign * pType->lightness;
                        weightSums[z] += sign * pType->hueWeight;
                        counts[z] += sign;
                    }
                }
            };
            for (int32_t xw = -FINISH_BLEND; xw < TILES + FINISH_BLEND; ++xw) {
                addColumn(xw + FINISH_BLEND, 1);
                addColumn(xw - FINISH_BLEND, -1);
                if (xw < 1 || xw > 102) {
                    continue;
                }
                const int32_t x = xw;
                int64_t hueSum = 0;
                int64_t saturationSum = 0;
                int64_t lightnessSum = 0;
                int64_t weightSum = 0;
                int64_t count = 0;
                for (int32_t zw = -FINISH_BLEND; zw < TILES + FINISH_BLEND; ++zw) {
                    const int32_t add = zw + FINISH_BLEND;
                    if (add >= 0 && add < TILES) {
                        hueSum += hueSums[add];
                        saturationSum += saturationSums[add];
                        lightnessSum += lightnessSums[add];
                        weightSum += weightSums[add];
                        count += counts[add];
                    }
                    const int32_t remove = zw - FINISH_BLEND;
                    if (remove >= 0 && remove < TILES) {
                        hueSum -= hueSums[remove];
                        saturationSum -= saturationSums[remove];
                        lightnessSum -= lightnessSums[remove];
                        weightSum -= weightSums[remove];
                        count -= counts[remove];
                    }
                    if (zw < 1 || zw > 102) {
                        continue;
                    }
                    const int32_t z = zw;
                    // c. The tile.
                    if (lowDetail && (tileFlags(0, x, z) & TILE_BRIDGE) == 0 &&
                        (tileFlags(level, x, z) & TILE_HIDDEN_LOWDETAIL) != 0) {
                        continue;
                    }
                    a.lowestLevel = std::min(a.lowestLevel, level);
                    const FloorUnderlayType* pUnderlay = Underlay(tileEntry(a.underlayIds, level, x, z));
                    const FloorOverlayType* pOverlay = Overlay(tileEntry(a.overlayIds, level, x, z));
                    if (pUnderlay == nullptr && pOverlay == nullptr) {
                        continue;
                    }
                    const int32_t hSW = h(x, z);
                    const int32_t hSE = h(x + 1, z);
                    const int32_t hNE = h(x + 1, z + 1);
                    const int32_t hNW = h(x, z + 1);
                    const int32_t lSW = s_lightMap[x][z];
                    const int32_t lSE = s_lightMap[x + 1][z];
                    const int32_t lNE = s_lightMap[x + 1][z + 1];
                    const int32_t lNW = s_lightMap[x][z + 1];
                    int32_t packed = -1;
                    int32_t underlayMinimap = FINISH_NO_MINIMAP;
                    if (pUnderlay != nullptr && count > 0) {
                        // A window whose weights add up to 0 has hue 0.
                        const int32_t hue = weightSum != 0 ? int32_t(hueSum * 256 / weightSum) : 0;
                        const int32_t saturation = int32_t(saturationSum / count);
                        const int32_t lightness = int32_t(lightnessSum / count);
                        packed = PackHsl(hue, saturation, lightness);
                        underlayMinimap = Palette(Adjust96(PackMinimapHsl(
                            hue + a.hueOffset, saturation, std::clamp(lightness + a.lightnessOffset, 0, 255))));
                    }
                    const int32_t overlayShape = tileEntry(a.overlayShapes, level, x, z);
                    if (level > 0 && hSW == hSE && hSW == hNE && hSW == hNW &&
                        (pUnderlay != nullptr || overlayShape == 0) && (pOverlay == nullptr || pOverlay->occlude)) {
                        AddOcclusionFlags(level, x, z, 0x924);
                    }
                    if (pOverlay == nullptr) {
                        world.SetTile(level, x, z, 0, 0, -1, hSW, hSE, hNE, hNW, Corner(packed, lSW),
                                      Corner(packed, lSE), Corner(packed, lNE), Corner(packed, lNW), 0, 0, 0, 0,
                                      underlayMinimap, FINISH_NO_MINIMAP);
                        continue;
                    }
                    const FloorOverlayType& t = *pOverlay;
                    int32_t colour = 0;
                    int32_t texture = t.texture;
                    int32_t overlayMinimap = FINISH_NO_MINIMAP;
                    if (t.texture >= 0) {
                        colour = -1;
                        const int32_t average = host.GetTextureAverageColour(t.texture);
                        overlayMinimap = average == -2   ? FINISH_NO_MINIMAP
                                         : average == -1 ? Palette(96)
                                                         : Palette(Adjust96(average));
                    } else if (t.colour == 0xff00ff) {
                        colour = -2;
                        texture = -1;
                    } else {
                        colour = PackHsl(t.hue, t.saturation, t.lightness);
                        overlayMinimap = Palette(Adjust96(PackMinimapHsl(
                            t.hue + a.hueOffset, t.saturation, std::clamp(t.lightness + a.lightnessOffset, 0, 255))));
                    }
                    if (t.secondaryColour != -1) {
                        overlayMinimap = Palette(Adjust96(
                            PackMinimapHsl(t.secondaryHue + a.hueOffset, t.secondarySaturation,
                                           std::clamp(t.secondaryLightness + a.lightnessOffset, 0, 255))));
                    }
                    auto overlayCorner = [colour](int32_t light) {
                        if (colour == -2) {
                            return FINISH_HIDDEN;
                        }
                        if (colour == -1) {
                            return std::clamp(light, 2, 126);
                        }
                        return Corner(colour, light);
                    };
                    world.SetTile(level, x, z, overlayShape + 1, tileEntry(a.overlayRotations, level, x, z), texture,
                                  hSW, hSE, hNE, hNW, Corner(packed, lSW), Corner(packed, lSE), Corner(packed, lNE),
                                  Corner(packed, lNW), overlayCorner(lSW), overlayCorner(lSE), overlayCorner(lNE),
                                  overlayCorner(lNW), underlayMinimap, overlayMinimap);
                }
            }
        }
        // d. Draw levels of the level's inner squares that exist (the
        // squares a later level's tiles make below it keep theirs).
        // SetDrawLevel leaves a missing square alone, so only the stored
        // ones are asked.
        world.ForEachSquare(level, [&](int32_t, int32_t x, int32_t z, tidemark::Square&) {
            if (x < 1 || x > 102 || z < 1 || z > 102) {
                return;
            }
            int32_t drawLevel = level;
            if ((tileFlags(level, x, z) & TILE_FORCE_LEVEL0) != 0) {
                drawLevel = 0;
            } else if (level > 0 && (tileFlags(1, x, z) & TILE_BRIDGE) != 0) {
                drawLevel = level - 1;
            }
            world.SetDrawLevel(level, x, z, drawLevel);
        });
    }
    // 4. Shared lighting of the models.
    world.LightModels(-50, -10, -50);
    // 5. Bridges.
    ForEachFlaggedTile(pTileFlags, 1, TILE_BRIDGE, [&world](int32_t x, int32_t z) { world.SetBridge(x, z); });
    // 6. Saved tile highlights.
    host.ApplyTileHighlights(world);
    // 7. Occluders.
    BuildOccluders(world);
}

} // namespace zun
