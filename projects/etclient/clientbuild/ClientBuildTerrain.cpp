#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildArrays.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/Coord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zun {

constinit WarningChannel g_mapBuildWarnings{"map build"};

namespace clientbuild {

BuildArrays& GetArrays()
{
    static BuildArrays s_arrays;
    return s_arrays;
}

} // namespace clientbuild

using namespace clientbuild;

namespace {

constexpr int32_t TERRAIN_SQUARE = 64;
constexpr int32_t TERRAIN_ZONE = 8;
// Generated heights sample the noise this far from the world tile.
constexpr int32_t TERRAIN_NOISE_X = 932731;
constexpr int32_t TERRAIN_NOISE_Z = 556238;
constexpr int32_t TERRAIN_LEVEL_STEP = 240;

int32_t* HeightEntry(int32_t level, int32_t x, int32_t z)
{
    if (!IsCorner(level, x, z)) {
        return nullptr;
    }
    return tidemark::GetSceneScratch().m_tileHeights.data() + CornerIndex(level, x, z);
}

uint8_t* FlagEntry(int32_t level, int32_t x, int32_t z)
{
    if (!IsTile(level, x, z)) {
        return nullptr;
    }
    return tidemark::GetSceneScratch().m_tileFlags.data() + TileIndex(level, x, z);
}

// A table of `count` zeros (0.0f is all zero bits): a table kept from the
// last build is cleared in place in one pass, a fresh one is made.
template <class T>
void ZeroTable(vmk::vector<T>& table, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && (!std::is_floating_point_v<T> || std::numeric_limits<T>::is_iec559));
    if (table.size() != count) {
        table.assign(count, T{});
        return;
    }
    std::memset(table.data(), 0, count * sizeof(T));
}

} // namespace

namespace {

// The interpolated noise of octave d, its samples taken from `smooth`
// (SmoothNoise, or a square's kept samples of it).
template <class Smooth>
int32_t InterpolatedNoiseOf(int32_t x, int32_t z, int32_t d, Smooth&& smooth, const int32_t* cosTable)
{
    const int32_t cx = x / d;
    const int32_t cz = z / d;
    const int32_t fx = x & (d - 1);
    const int32_t fz = z & (d - 1);
    auto blend = [d, cosTable](int32_t p, int32_t q, int32_t f) {
        const int32_t t = (65536 - cosTable[((f << 10) / d) & 2047]) >> 1;
        return ((65536 - t) * p >> 16) + (t * q >> 16);
    };
    const int32_t cxp = int32_t(uint32_t(cx) + 1u);
    const int32_t czp = int32_t(uint32_t(cz) + 1u);
    // A blend at fraction 0 is its first sample (the cosine of 0 is 65536
    // and the samples are bytes), so the far samples are taken only when
    // they weigh: a tile on the grid (always at d = 1) reads one sample.
    const auto row = [&](int32_t z) {
        const int32_t near = smooth(cx, z);
        return fx != 0 ? blend(near, smooth(cxp, z), fx) : near;
    };
    const int32_t south = row(cz);
    return fz != 0 ? blend(south, row(czp), fz) : south;
}

// The generated height (10..60) from the samples of the two coarse octaves
// (4 and 2 tiles apart); the fine one always takes SmoothNoise, one sample
// a tile.
template <class Coarse, class Middle>
int32_t GeneratedHeightOf(int32_t x, int32_t z, Coarse&& coarse, Middle&& middle, const int32_t* cosTable)
{
    auto plus = [](int32_t v, int32_t k) { return int32_t(uint32_t(v) + uint32_t(k)); };
    const int32_t a = InterpolatedNoiseOf(plus(x, 45365), plus(z, 91923), 4, coarse, cosTable);
    const int32_t b = InterpolatedNoiseOf(plus(x, 10294), plus(z, 37821), 2, middle, cosTable);
    const int32_t c = ClientBuild::SmoothNoise(x, z);
    const int32_t v = a + ((b - 128) >> 1) + ((c - 128) >> 2) - 128;
    const int32_t h = int32_t(double(v) * 0.3);
    return std::clamp(h + 35, 10, 60);
}

// SmoothNoise samples of one octave kept for a square: the square's tiles
// share each sample of the coarse octaves (16 tiles a sample 4 apart), so a
// square takes each once instead of each tile taking up to four. A sample
// outside the kept grid (a square whose noise coordinates wrap) is worked
// out as it is asked for.
template <int32_t N>
class KeptSmoothNoise {
public:
    // The sample (firstX, firstZ) is the grid's first.
    KeptSmoothNoise(int32_t firstX, int32_t firstZ)
        : m_firstX(firstX)
        , m_firstZ(firstZ)
    {
        std::memset(m_samples, 0xff, sizeof(m_samples));
    }

    int32_t operator()(int32_t x, int32_t z)
    {
        const uint32_t i = uint32_t(x) - uint32_t(m_firstX);
        const uint32_t j = uint32_t(z) - uint32_t(m_firstZ);
        if (i >= uint32_t(N) || j >= uint32_t(N)) {
            return ClientBuild::SmoothNoise(x, z);
        }
        int32_t& sample = m_samples[i][j];
        if (sample < 0) {
            sample = ClientBuild::SmoothNoise(x, z);
        }
        return sample;
    }

private:
    int32_t m_firstX;
    int32_t m_firstZ;
    // -1: not taken yet (samples are 0..255).
    int32_t m_samples[N][N];
};

// The generated heights of one square's tiles, whose noise coordinates
// start at (firstX, firstZ): the values of GenerateHeight.
class SquareHeightNoise {
public:
    SquareHeightNoise(int32_t firstX, int32_t firstZ)
        : m_coarse(GridStart(firstX, 45365, 4), GridStart(firstZ, 91923, 4))
        , m_middle(GridStart(firstX, 10294, 2), GridStart(firstZ, 37821, 2))
    {
    }

    int32_t Height(int32_t x, int32_t z) { return GeneratedHeightOf(x, z, m_coarse, m_middle, m_cosTable); }

private:
    static int32_t GridStart(int32_t first, int32_t shift, int32_t d)
    {
        return int32_t(uint32_t(first) + uint32_t(shift)) / d;
    }

    // A square spans 64 tiles: at most 64 / d + 1 samples of octave d from
    // its first, and the next one that the last blends with.
    KeptSmoothNoise<64 / 4 + 2> m_coarse;
    KeptSmoothNoise<64 / 2 + 2> m_middle;
    const int32_t* m_cosTable = tidemark::Trig::GetCosTable();
};

// Where one tile's record lands: null for a tile outside the area (its
// opcodes are only read) and for a table not made yet.
struct TerrainTileTarget {
    uint8_t* pFlags = nullptr;
    int32_t* pHeight = nullptr;
    uint8_t* pOverlay = nullptr;
    uint8_t* pShape = nullptr;
    uint8_t* pOverlayRotation = nullptr;
    uint8_t* pUnderlay = nullptr;
};

// The tile tables of the build, found once for a square or zone rather
// than for every tile.
class TerrainTables {
public:
    TerrainTables()
        : m_arrays(GetArrays())
        , m_scratch(tidemark::GetSceneScratch())
        , m_overlayLimit(std::min({m_arrays.overlayIds.size(), m_arrays.overlayShapes.size(),
                                   m_arrays.overlayRotations.size(), m_arrays.underlayIds.size()}))
    {
    }

    TerrainTileTarget At(int32_t level, int32_t x, int32_t z) const
    {
        TerrainTileTarget target;
        if (!IsTile(level, x, z)) {
            return target;
        }
        target.pFlags = m_scratch.m_tileFlags.data() + TileIndex(level, x, z);
        target.pHeight = m_scratch.m_tileHeights.data() + CornerIndex(level, x, z);
        const size_t tile = size_t(TileIndex(level, x, z));
        if (tile < m_overlayLimit) {
            target.pOverlay = &m_arrays.overlayIds[tile];
            target.pShape = &m_arrays.overlayShapes[tile];
            target.pOverlayRotation = &m_arrays.overlayRotations[tile];
            target.pUnderlay = &m_arrays.underlayIds[tile];
        }
        return target;
    }

    // The targets of tile z = 0 of column x of a level, whose tile z is `z`
    // entries on, when every table holds the whole column: false
    // otherwise, and the tiles then take At.
    bool Column(int32_t level, int32_t x, TerrainTileTarget& column) const
    {
        if (!IsTile(level, x, 0) || size_t(TileIndex(level, x, ClientBuild::TILES - 1)) >= m_overlayLimit) {
            return false;
        }
        column = At(level, x, 0);
        return true;
    }

private:
    BuildArrays& m_arrays;
    tidemark::SceneScratch& m_scratch;
    size_t m_overlayLimit;
};

// Reads tile records from a terrain packet through a pointer bounded by the
// packet's end: one compare a byte instead of a checked read. Done() hands
// the position back, and a record cut by the end leaves the packet failed at
// its end, exactly as the checked reads of the same bytes would.
class TerrainReader {
public:
    // With `pNoise`, generated heights take its kept samples.
    explicit TerrainReader(CheckedPacket& terrain, SquareHeightNoise* pNoise = nullptr)
        : m_terrain(terrain)
        , m_pNoise(pNoise)
        , m_pBegin(terrain.GetData())
        , m_pPos(m_pBegin + terrain.GetPos())
        , m_pEnd(m_pBegin + terrain.GetSize())
    {
    }

    // One tile's opcodes up to its height; false (the data used up) when
    // the data ends inside them. The tile's entries are `at` entries on from
    // the target's (0 for a tile's own target, z for a column's). `level`,
    // `x` and `z` place the tile for its height; the world base gives a
    // generated height its noise. WHOLE: no pointer of the target is null
    // (a column inside the area).
    template <bool WHOLE>
    bool ReadTile(const TerrainTileTarget& target, ptrdiff_t at, int32_t level, int32_t x, int32_t z,
                  int32_t worldBaseX, int32_t worldBaseZ, int32_t rotation)
    {
        if (WHOLE || target.pFlags != nullptr) {
            target.pFlags[at] = 0;
        }
        // Height of the same corner one level down (level 0: none); a whole
        // target's is its corner's entry one level of corners before.
        auto below = [&]() {
            if constexpr (WHOLE) {
                return level > 0 ? target.pHeight[at - ptrdiff_t(ClientBuild::CORNERS) * ClientBuild::CORNERS] : 0;
            } else {
                return level > 0 ? ClientBuild::GetTileHeight(level - 1, x, z) : 0;
            }
        };
        const uint8_t* p = m_pPos;
        const uint8_t* const pEnd = m_pEnd;
        while (true) {
            if (p == pEnd) {
                return Cut();
            }
            const uint8_t opcode = *p++;
            if (opcode == 0) {
                m_pPos = p;
                if (WHOLE || target.pHeight != nullptr) {
                    const auto noiseX = int32_t(uint32_t(worldBaseX) + uint32_t(x) + TERRAIN_NOISE_X);
                    const auto noiseZ = int32_t(uint32_t(worldBaseZ) + uint32_t(z) + TERRAIN_NOISE_Z);
                    target.pHeight[at] = level == 0 ? -Generated(noiseX, noiseZ) * 8 : below() - TERRAIN_LEVEL_STEP;
                }
                return true;
            }
            if (opcode <= 49) {
                if (p == pEnd) {
                    return Cut();
                }
                const uint8_t value = *p++;
                if (opcode == 1) {
                    m_pPos = p;
                    const int32_t h = value == 1 ? 0 : value;
                    if (WHOLE || target.pHeight != nullptr) {
                        target.pHeight[at] = level == 0 ? -h * 8 : below() - h * 8;
                    }
                    return true;
                }
                if (WHOLE || target.pOverlay != nullptr) {
                    target.pOverlay[at] = value;
                    target.pShape[at] = uint8_t((opcode - 2) / 4);
                    target.pOverlayRotation[at] = uint8_t((opcode - 2 + rotation) & 3);
                }
            } else if (opcode <= 81) {
                if (WHOLE || target.pFlags != nullptr) {
                    target.pFlags[at] = uint8_t(opcode - 49);
                }
            } else if (WHOLE || target.pUnderlay != nullptr) {
                target.pUnderlay[at] = uint8_t(opcode - 81);
            }
        }
    }

    // A tile outside the area: its opcodes are read and dropped (a target
    // of no tables).
    bool SkipTile() { return ReadTile<false>(TerrainTileTarget{}, 0, 0, 0, 0, 0, 0, 0); }

    // Hands the position to the packet; after a cut, fails it through the
    // packet's own read at its end.
    void Done()
    {
        if (m_cut) {
            m_terrain.SetPos(m_terrain.GetSize());
            static_cast<void>(m_terrain.GetUInt8());
            return;
        }
        m_terrain.SetPos(uint64_t(m_pPos - m_pBegin));
    }

private:
    int32_t Generated(int32_t x, int32_t z)
    {
        return m_pNoise != nullptr ? m_pNoise->Height(x, z) : ClientBuild::GenerateHeight(x, z);
    }

    bool Cut()
    {
        m_pPos = m_pEnd;
        m_cut = true;
        return false;
    }

    CheckedPacket& m_terrain;
    SquareHeightNoise* const m_pNoise;
    const uint8_t* const m_pBegin;
    const uint8_t* m_pPos;
    const uint8_t* const m_pEnd;
    bool m_cut = false;
};

} // namespace

void ClientBuild::BeginBuild()
{
    BuildArrays& a = GetArrays();
    a.lowestLevel = 99;
    ZeroTable(a.underlayIds, TILE_ENTRIES);
    ZeroTable(a.overlayIds, TILE_ENTRIES);
    ZeroTable(a.overlayShapes, TILE_ENTRIES);
    ZeroTable(a.overlayRotations, TILE_ENTRIES);
    ZeroTable(a.tileShading, CORNER_ENTRIES);
    ZeroTable(a.occlusionFlags, CORNER_ENTRIES);
    ZeroTable(a.tileSkyColours, size_t(CORNER_ENTRIES) * 4);
    ZeroTable(a.tileFogDistances, CORNER_ENTRIES);
    ZeroTable(a.tileEnvExtra, CORNER_ENTRIES);
    tidemark::SceneScratch& scratch = tidemark::GetSceneScratch();
    std::memset(scratch.m_tileHeights.data(), 0, scratch.m_tileHeights.size() * sizeof(int32_t));
    std::memset(scratch.m_tileFlags.data(), 0, scratch.m_tileFlags.size());
}

void ClientBuild::EndBuild()
{
    BuildArrays& a = GetArrays();
    vmk::vector<uint8_t>().swap(a.underlayIds);
    vmk::vector<uint8_t>().swap(a.overlayIds);
    vmk::vector<uint8_t>().swap(a.overlayShapes);
    vmk::vector<uint8_t>().swap(a.overlayRotations);
    vmk::vector<int32_t>().swap(a.occlusionFlags);
    vmk::vector<int8_t>().swap(a.tileShading);
}

int32_t ClientBuild::GetLowestLevel()
{
    return GetArrays().lowestLevel;
}

int32_t ClientBuild::GetMinLevel(bool lowDetail)
{
    return lowDetail ? std::clamp(GetArrays().lowestLevel, 0, LEVELS - 1) : 0;
}

int32_t ClientBuild::GetTileHeight(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pHeight = HeightEntry(level, x, z);
    return pHeight != nullptr ? *pHeight : 0;
}

void ClientBuild::SetTileHeight(int32_t level, int32_t x, int32_t z, int32_t height)
{
    if (int32_t* pHeight = HeightEntry(level, x, z)) {
        *pHeight = height;
    }
}

uint8_t ClientBuild::GetTileFlags(int32_t level, int32_t x, int32_t z)
{
    const uint8_t* pFlags = FlagEntry(level, x, z);
    return pFlags != nullptr ? *pFlags : 0;
}

void ClientBuild::SetTileFlags(int32_t level, int32_t x, int32_t z, uint8_t flags)
{
    if (uint8_t* pFlags = FlagEntry(level, x, z)) {
        *pFlags = flags;
    }
}

#define ZUN_BUILD_TILE_GETTER(NAME, ARRAY)                                                                       \
    uint8_t ClientBuild::NAME(int32_t level, int32_t x, int32_t z)                                              \
    {                                                                                                            \
        const uint8_t* pEntry = TileEntry(GetArrays().ARRAY, level, x, z);                                       \
        return pEntry != nullptr ? *pEntry : 0;                                                                  \
    }
ZUN_BUILD_TILE_GETTER(GetUnderlayId, underlayIds)
ZUN_BUILD_TILE_GETTER(GetOverlayId, overlayIds)
ZUN_BUILD_TILE_GETTER(GetOverlayShape, overlayShapes)
ZUN_BUILD_TILE_GETTER(GetOverlayRotation, overlayRotations)
#undef ZUN_BUILD_TILE_GETTER

int32_t ClientBuild::GetTileShading(int32_t level, int32_t x, int32_t z)
{
    const int8_t* pEntry = CornerEntry(GetArrays().tileShading, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

int32_t ClientBuild::GetOcclusionFlags(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = CornerEntry(GetArrays().occlusionFlags, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

void ClientBuild::AddOcclusionFlags(int32_t level, int32_t x, int32_t z, int32_t flags)
{
    if (int32_t* pEntry = CornerEntry(GetArrays().occlusionFlags, level, x, z)) {
        *pEntry |= flags;
    }
}

const float* ClientBuild::GetTileSkyColour(int32_t level, int32_t x, int32_t z)
{
    static const float s_none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const BuildArrays& a = GetArrays();
    if (!IsTile(level, x, z) || size_t(TileIndex(level, x, z)) * 4 + 4 > a.tileSkyColours.size()) {
        return s_none;
    }
    return a.tileSkyColours.data() + size_t(TileIndex(level, x, z)) * 4;
}

int32_t ClientBuild::GetTileFogDistance(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = TileEntry(GetArrays().tileFogDistances, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

int32_t ClientBuild::GetTileEnvExtra(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = TileEntry(GetArrays().tileEnvExtra, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

bool ClientBuild::LoadTerrainTile(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t worldBaseX,
                                  int32_t worldBaseZ, int32_t rotation)
{
    TerrainReader reader(terrain);
    const bool read =
        reader.ReadTile<false>(TerrainTables().At(level, x, z), 0, level, x, z, worldBaseX, worldBaseZ, rotation);
    reader.Done();
    return read;
}

void ClientBuild::LoadTerrainSquare(CheckedPacket& terrain, int32_t offsetX, int32_t offsetZ, int32_t worldBaseX,
                                    int32_t worldBaseZ, CollisionMaps maps)
{
    // The square's build tiles (1..102 on both axes) are marked loaded as
    // one rectangle on each map.
    const int64_t firstX = std::max<int64_t>(offsetX, 1);
    const int64_t lastX = std::min<int64_t>(int64_t(offsetX) + TERRAIN_SQUARE - 1, 102);
    const int64_t firstZ = std::max<int64_t>(offsetZ, 1);
    const int64_t lastZ = std::min<int64_t>(int64_t(offsetZ) + TERRAIN_SQUARE - 1, 102);
    if (firstX <= lastX && firstZ <= lastZ) {
        const auto columns = int32_t(lastX - firstX + 1);
        const auto rows = int32_t(lastZ - firstZ + 1);
        bool onEveryMap = true;
        for (CollisionMap* pMap : maps) {
            onEveryMap = onEveryMap && (pMap == nullptr || pMap->HoldsArea(int32_t(firstX) - pMap->GetOriginX(),
                                                                           int32_t(firstZ) - pMap->GetOriginZ(),
                                                                           columns, rows));
        }
        if (onEveryMap) {
            for (CollisionMap* pMap : maps) {
                if (pMap != nullptr) {
                    pMap->RemoveFlagArea(int32_t(firstX) - pMap->GetOriginX(), int32_t(firstZ) - pMap->GetOriginZ(),
                                         columns, rows, CollisionMap::NOT_LOADED);
                }
            }
        } else {
            // A map that does not hold the rectangle refuses (and warns
            // about) its missing tiles one by one, tile after tile.
            for (int64_t bx = firstX; bx <= lastX; ++bx) {
                for (int64_t bz = firstZ; bz <= lastZ; ++bz) {
                    for (CollisionMap* pMap : maps) {
                        if (pMap != nullptr) {
                            pMap->RemoveFlag(int32_t(bx) - pMap->GetOriginX(), int32_t(bz) - pMap->GetOriginZ(),
                                             CollisionMap::NOT_LOADED);
                        }
                    }
                }
            }
        }
    }
    const TerrainTables tables;
    SquareHeightNoise noise(int32_t(uint32_t(worldBaseX) + uint32_t(offsetX) + TERRAIN_NOISE_X),
                            int32_t(uint32_t(worldBaseZ) + uint32_t(offsetZ) + TERRAIN_NOISE_Z));
    TerrainReader reader(terrain, &noise);
    // A tile outside the area is read and dropped: the square's offset can
    // be anything the region list gives. The tiles of a column inside it
    // are those from zBegin to zEnd.
    const auto insideBegin = int32_t(std::clamp<int64_t>(-int64_t(offsetZ), 0, TERRAIN_SQUARE));
    const auto insideEnd =
        std::max(insideBegin, int32_t(std::clamp<int64_t>(TILES - int64_t(offsetZ), 0, TERRAIN_SQUARE)));
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < TERRAIN_SQUARE; ++x) {
            const int64_t bx = int64_t(offsetX) + x;
            const bool columnInside = bx >= 0 && bx < TILES;
            const int32_t zBegin = columnInside ? insideBegin : TERRAIN_SQUARE;
            const int32_t zEnd = columnInside ? insideEnd : TERRAIN_SQUARE;
            TerrainTileTarget column;
            const bool whole = zBegin < zEnd && tables.Column(level, int32_t(bx), column);
            bool read = true;
            for (int32_t z = 0; read && z < zBegin; ++z) {
                read = reader.SkipTile();
            }
            for (int32_t z = zBegin; read && z < zEnd; ++z) {
                const int32_t bz = offsetZ + z;
                read = whole ? reader.ReadTile<true>(column, bz, level, int32_t(bx), bz, worldBaseX, worldBaseZ, 0)
                             : reader.ReadTile<false>(tables.At(level, int32_t(bx), bz), 0, level, int32_t(bx), bz,
                                                      worldBaseX, worldBaseZ, 0);
            }
            for (int32_t z = zEnd; read && z < TERRAIN_SQUARE; ++z) {
                read = reader.SkipTile();
            }
            if (!read) {
                reader.Done();
                return;
            }
        }
    }
    reader.Done();
}

void ClientBuild::LoadTerrainZone(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t sourceLevel,
                                  int32_t sourceX, int32_t sourceZ, int32_t rotation, CollisionMaps maps)
{
    if (level < 0 || level >= LEVELS || x < 0 || z < 0 || x > TILES - TERRAIN_ZONE || z > TILES - TERRAIN_ZONE) {
        g_mapBuildWarnings.Warn("terrain zone at level %d (%d, %d) is outside the build area", level, x, z);
        return;
    }
    if (CollisionMap* pMap = maps[size_t(level)]) {
        // The zone's build tiles (1..102); RemoveFlagArea refuses the
        // tiles off the map one by one in the same order as RemoveFlag.
        const int32_t firstX = std::max(x, 1);
        const int32_t lastX = std::min(x + TERRAIN_ZONE - 1, 102);
        const int32_t firstZ = std::max(z, 1);
        const int32_t lastZ = std::min(z + TERRAIN_ZONE - 1, 102);
        if (firstX <= lastX && firstZ <= lastZ) {
            pMap->RemoveFlagArea(firstX - pMap->GetOriginX(), firstZ - pMap->GetOriginZ(), lastX - firstX + 1,
                                 lastZ - firstZ + 1, CollisionMap::NOT_LOADED);
        }
    }
    const TerrainTables tables;
    TerrainReader reader(terrain);
    for (int32_t fileLevel = 0; fileLevel < LEVELS; ++fileLevel) {
        for (int32_t tx = 0; tx < TERRAIN_SQUARE; ++tx) {
            for (int32_t tz = 0; tz < TERRAIN_SQUARE; ++tz) {
                const bool taken = fileLevel == sourceLevel && tx >= sourceX && tx < sourceX + TERRAIN_ZONE &&
                                   tz >= sourceZ && tz < sourceZ + TERRAIN_ZONE;
                bool read = false;
                if (taken) {
                    const int32_t tileX = x + RotateZoneTileX(tx & 7, tz & 7, rotation);
                    const int32_t tileZ = z + RotateZoneTileZ(tx & 7, tz & 7, rotation);
                    read = reader.ReadTile<false>(tables.At(level, tileX, tileZ), 0, level, tileX, tileZ, 0, 0,
                                                  rotation);
                } else {
                    read = reader.SkipTile();
                }
                if (!read) {
                    reader.Done();
                    return;
                }
            }
        }
    }
    reader.Done();
}

void ClientBuild::FillMissingHeights(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ)
{
    BuildArrays& a = GetArrays();
    const int32_t firstX = std::max(x, 0);
    const int32_t firstZ = std::max(z, 0);
    const int64_t endX = std::min<int64_t>(int64_t(x) + sizeX, TILES - 1);
    const int64_t endZ = std::min<int64_t>(int64_t(z) + sizeZ, TILES - 1);
    if (firstX > endX || firstZ > endZ) {
        return;
    }
    const auto lastX = int32_t(endX);
    const auto lastZ = int32_t(endZ);
    // Every corner of the rectangle is shaded 127, a column at a time where
    // the table holds it.
    for (int32_t cx = firstX; cx <= lastX; ++cx) {
        if (size_t(CornerIndex(0, cx, lastZ)) < a.tileShading.size()) {
            std::memset(a.tileShading.data() + CornerIndex(0, cx, firstZ), 127, size_t(lastZ - firstZ + 1));
            continue;
        }
        for (int32_t cz = firstZ; cz <= lastZ; ++cz) {
            if (int8_t* pShade = CornerEntry(a.tileShading, 0, cx, cz)) {
                *pShade = 127;
            }
        }
    }
    // An edge of the rectangle that has a neighbour inside the area copies
    // its heights. Each reads corners outside the rectangle, which no edge
    // writes, so the edges go one after the other; where two meet, the later
    // one's height stays (west, east, south, north).
    auto copyColumn = [&](int32_t cx, int32_t from) {
        for (int32_t cz = firstZ; cz <= lastZ; ++cz) {
            *HeightEntry(0, cx, cz) = GetTileHeight(0, from, cz);
        }
    };
    auto copyRow = [&](int32_t cz, int32_t from) {
        for (int32_t cx = firstX; cx <= lastX; ++cx) {
            *HeightEntry(0, cx, cz) = GetTileHeight(0, cx, from);
        }
    };
    if (x == firstX && x > 0) {
        copyColumn(x, x - 1);
    }
    if (int64_t(x) + sizeX == lastX && lastX <= 102) {
        copyColumn(lastX, lastX + 1);
    }
    if (z == firstZ && z > 0) {
        copyRow(z, z - 1);
    }
    if (int64_t(z) + sizeZ == lastZ && lastZ <= 102) {
        copyRow(lastZ, lastZ + 1);
    }
}

void ClientBuild::ClearZoneHeights(int32_t level, int32_t x, int32_t z)
{
    if (level < 0 || level >= LEVELS || x < 0 || z < 0 || x > TILES - TERRAIN_ZONE || z > TILES - TERRAIN_ZONE) {
        return;
    }
    for (int32_t cx = x; cx < x + TERRAIN_ZONE; ++cx) {
        for (int32_t cz = z; cz < z + TERRAIN_ZONE; ++cz) {
            SetTileHeight(level, cx, cz, 0);
        }
    }
    if (x > 0) {
        for (int32_t cz = z + 1; cz < z + TERRAIN_ZONE; ++cz) {
            SetTileHeight(level, x, cz, GetTileHeight(level, x - 1, cz));
        }
    }
    if (z > 0) {
        for (int32_t cx = x + 1; cx < x + TERRAIN_ZONE; ++cx) {
            SetTileHeight(level, cx, z, GetTileHeight(level, cx, z - 1));
        }
    }
    int32_t corner = 0;
    if (x > 0) {
        corner = GetTileHeight(level, x - 1, z);
    }
    if (corner == 0 && z > 0) {
        corner = GetTileHeight(level, x, z - 1);
    }
    if (corner == 0 && x > 0 && z > 0) {
        corner = GetTileHeight(level, x - 1, z - 1);
    }
    SetTileHeight(level, x, z, corner);
}

int32_t ClientBuild::Noise(int32_t x, int32_t z)
{
    // Wrapping 32-bit arithmetic, done unsigned.
    uint32_t n = uint32_t(x) + uint32_t(z) * 57u;
    n ^= n << 13;
    return int32_t(((n * (n * n * 15731u + 789221u) + 34135309u) >> 19) & 0xffu);
}

int32_t ClientBuild::SmoothNoise(int32_t x, int32_t z)
{
    const int32_t xm = int32_t(uint32_t(x) - 1u);
    const int32_t xp = int32_t(uint32_t(x) + 1u);
    const int32_t zm = int32_t(uint32_t(z) - 1u);
    const int32_t zp = int32_t(uint32_t(z) + 1u);
    const uint32_t corners = uint32_t(Noise(xm, zm) + Noise(xp, zm) + Noise(xm, zp) + Noise(xp, zp));
    const uint32_t sides = uint32_t(Noise(xm, z) + Noise(xp, z) + Noise(x, zm) + Noise(x, zp));
    const uint32_t centre = uint32_t(Noise(x, z));
    return int32_t((corners >> 4) + (sides >> 3) + (centre >> 2));
}

int32_t ClientBuild::InterpolatedNoise(int32_t x, int32_t z, int32_t d)
{
    return InterpolatedNoiseOf(x, z, d, ClientBuild::SmoothNoise, tidemark::Trig::GetCosTable());
}

int32_t ClientBuild::GenerateHeight(int32_t x, int32_t z)
{
    return GeneratedHeightOf(x, z, ClientBuild::SmoothNoise, ClientBuild::SmoothNoise, tidemark::Trig::GetCosTable());
}

void ClientBuild::LoadEnvironmentSquare(CheckedPacket& environment, int32_t offsetX, int32_t offsetZ)
{
    int32_t red = environment.GetUInt8();
    int32_t green = environment.GetUInt8();
    int32_t blue = environment.GetUInt8();
    int32_t fog = environment.GetUInt8();
    const int32_t extra = environment.GetUInt8();
    const uint8_t single = environment.GetUInt8();
    if (single == 0) {
        red = environment.GetUInt8();
        green = environment.GetUInt8();
        blue = environment.GetUInt8();
        fog = environment.GetUInt8();
    }
    if (environment.HasFailed()) {
        g_mapBuildWarnings.Warn("environment record ends inside its colours");
        return;
    }
    // The count changes nothing that is filled; a cut count keeps the
    // record, a count past a square's tiles is refused.
    const int32_t count = environment.GetSmart2Or4();
    if (!environment.HasFailed() && (count < 0 || count > MAX_ENVIRONMENT_COUNT)) {
        g_mapBuildWarnings.Warn("environment record count %d refused", count);
        return;
    }
    BuildArrays& a = GetArrays();
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < TERRAIN_SQUARE; ++x) {
            for (int32_t z = 0; z < TERRAIN_SQUARE; ++z) {
                const int64_t bx = int64_t(offsetX) + x;
                const int64_t bz = int64_t(offsetZ) + z;
                if (bx < 0 || bx >= TILES || bz < 0 || bz >= TILES) {
                    continue;
                }
                const int32_t index = TileIndex(level, int32_t(bx), int32_t(bz));
                if (size_t(index) * 4 + 4 > a.tileSkyColours.size()) {
                    return;
                }
                float* pSky = a.tileSkyColours.data() + size_t(index) * 4;
                pSky[0] = float(red);
                pSky[1] = float(green);
                pSky[2] = float(blue);
                pSky[3] = 1.0f;
                a.tileFogDistances[size_t(index)] = fog;
                a.tileEnvExtra[size_t(index)] = extra;
            }
        }
    }
}

} // namespace zun
