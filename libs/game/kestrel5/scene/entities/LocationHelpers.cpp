#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"

#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/math/Random.h"
#include "libs/vmk/TextConvert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cmath>

namespace zun::game {

namespace {

constexpr int32_t TILE = LocationHelpers::TILE_UNITS;
constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
// The shared generator draws below 65536 only.
constexpr int64_t MAX_DRAW = 65535;

// A height or sum cut into int32, never onto the no-data value.
int32_t ToHeight(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, int64_t(MapConstants::HEIGHT_MAP_NO_DATA) + 1,
                                                    std::numeric_limits<int32_t>::max()));
}

// A vertex height toward zero; what is not a number keeps `fallback`.
int32_t Truncate(double value, float fallback)
{
    if (std::isnan(value)) {
        value = fallback;
    }
    const double limit = double(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

void LimitAngle(float& angle, int32_t limit)
{
    if (limit == 0) {
        return;
    }
    const float bound = static_cast<float>(limit);
    if (angle > PI) {
        angle = std::max(angle, TWO_PI - bound);
    } else if (angle > bound) {
        angle = bound;
    }
}

// One value of [min, max) as the shared generator draws it (one step),
// the range cut at 65535; an empty range gives min.
int32_t DrawCut(int32_t min, int32_t max)
{
    const int64_t span = std::clamp<int64_t>(int64_t(max) - min, 0, MAX_DRAW);
    return static_cast<int32_t>(min + Random::NextInt(static_cast<int32_t>(span)));
}

// As DrawCut, but a range past 65535 takes two 15-bit draws: 30 bits of
// the generator scaled onto the range, as one draw scales its 15.
int32_t DrawWide(int32_t min, int32_t max)
{
    const int64_t span = int64_t(max) - min;
    if (span <= MAX_DRAW) {
        return DrawCut(min, max);
    }
    const int64_t high = Random::NextInt(32768);
    const int64_t low = Random::NextInt(32768);
    return static_cast<int32_t>(min + ((((high << 15) | low) * span) >> 30));
}

} // namespace

const char* HillChangeName(int32_t mode)
{
    switch (static_cast<HillChange>(mode)) {
    case HillChange::FLOOR_SKEW:
        return "Floor Skew";
    case HillChange::TREE_SKEW:
        return "Tree Skew";
    case HillChange::ROTATE:
        return "Rotate";
    case HillChange::CEILING_SKEW:
        return "Ceiling Skew";
    case HillChange::SKEW_TO_FIT:
        return "Skew To Fit";
    case HillChange::NONE:
        break;
    }
    return "None";
}

int32_t LocationHelpers::GetFootprintHeight(int32_t dx, int32_t dz, int32_t sizeX, int32_t sizeZ, int32_t rotation,
                                            const GroundHeightGrid& grid, int32_t baseHeight)
{
    if (grid.empty()) {
        return MapConstants::HEIGHT_MAP_NO_DATA;
    }
    int64_t rx = dx;
    int64_t rz = dz;
    switch (rotation & 3) {
    case 1:
        rx = dz;
        rz = -int64_t(dx);
        break;
    case 2:
        rx = -int64_t(dx);
        rz = -int64_t(dz);
        break;
    case 3:
        rx = -int64_t(dz);
        rz = dx;
        break;
    default:
        break;
    }
    int64_t x = rx + sizeX / 2 + TILE;
    int64_t z = rz + sizeZ / 2 + TILE;
    x = std::max<int64_t>(std::min<int64_t>(x, int64_t(grid.size()) * TILE - (TILE + 1)), 0);
    z = std::max<int64_t>(std::min<int64_t>(z, int64_t(grid[0].size()) * TILE - (TILE + 1)), 0);
    const size_t ix = size_t(x >> 9);
    const size_t iz = size_t(z >> 9);
    const int64_t fx = x & (TILE - 1);
    const int64_t fz = z & (TILE - 1);
    // A grid of one row or column, or a row shorter than row 0, has no
    // samples around the point.
    if (ix + 1 >= grid.size() || iz + 1 >= grid[ix].size() || iz + 1 >= grid[ix + 1].size()) {
        return MapConstants::HEIGHT_MAP_NO_DATA;
    }
    const vmk::vector<int32_t>& a = grid[ix];
    const vmk::vector<int32_t>& b = grid[ix + 1];
    // Each division truncates toward zero, negative heights included.
    const int64_t nearHeight = (a[iz] * (TILE - fx) + b[iz] * fx) / TILE;
    const int64_t farHeight = (a[iz + 1] * (TILE - fx) + b[iz + 1] * fx) / TILE;
    const int64_t height = (nearHeight * (TILE - fz) + farHeight * fz) / TILE;
    return ToHeight(height - baseHeight);
}

bool LocationHelpers::GetGroundTiltMatrix(GroundTiltMatrix& out, int32_t sizeX, int32_t sizeZ, int32_t limitX,
                                          int32_t limitZ, int32_t rotation, const GroundHeightGrid& grid,
                                          int32_t baseHeight)
{
    out = GroundTiltMatrix();
    const int32_t halfX = sizeX / 2;
    const int32_t halfZ = sizeZ / 2;
    const int64_t fr = GetFootprintHeight(halfX, -halfZ, sizeX, sizeZ, rotation, grid, baseHeight);
    const int64_t fl = GetFootprintHeight(-halfX, -halfZ, sizeX, sizeZ, rotation, grid, baseHeight);
    const int64_t br = GetFootprintHeight(halfX, halfZ, sizeX, sizeZ, rotation, grid, baseHeight);
    const int64_t bl = GetFootprintHeight(-halfX, halfZ, sizeX, sizeZ, rotation, grid, baseHeight);
    constexpr int64_t none = MapConstants::HEIGHT_MAP_NO_DATA;
    if (fr == none || fl == none || br == none || bl == none) {
        g_sceneWarnings.Warn("Location ground: a footprint corner has no ground height; not tilted");
        return false;
    }
    auto& m = out.m;
    float c = 1.0f;
    float s = 0.0f;
    if (sizeZ != 0) {
        float t = std::fmod(std::atan2(static_cast<float>(std::max(fr, fl) - std::max(br, bl)),
                                       static_cast<float>(sizeZ)),
                            TWO_PI);
        if (t != 0.0f) {
            LimitAngle(t, limitX);
            c = std::cos(t);
            s = std::sin(t);
            m[0][0] = 1.0f, m[0][1] = 0.0f, m[0][2] = 0.0f, m[0][3] = 0.0f;
            m[1][0] = 0.0f, m[1][1] = c, m[1][2] = s, m[1][3] = 0.0f;
            m[2][0] = 0.0f, m[2][1] = -s, m[2][2] = c, m[2][3] = 0.0f;
            m[3][0] = 0.0f, m[3][1] = 0.0f, m[3][2] = 0.0f, m[3][3] = 1.0f;
        }
    }
    if (sizeX != 0) {
        float p = std::fmod(std::atan2(static_cast<float>(std::max(fr, br) - std::max(fl, bl)),
                                       static_cast<float>(sizeX)),
                            TWO_PI);
        if (p != 0.0f) {
            LimitAngle(p, limitZ);
            const float cp = std::cos(p);
            const float sp = std::sin(p);
            m[0][0] = cp, m[0][1] = sp, m[0][2] = 0.0f;
            m[1][0] = -sp * c, m[1][1] = cp * c, m[1][2] = s;
            m[2][0] = sp * s, m[2][1] = -cp * s, m[2][2] = c;
        }
    }
    const int64_t lift = std::max(fr + bl, fl + br);
    if (lift != 0) {
        const float half = 0.5f * static_cast<float>(lift);
        m[3][0] = half * m[1][0];
        m[3][1] = half * m[1][1];
        m[3][2] = half * m[1][2];
        m[3][3] = 1.0f;
    }
    return true;
}

int32_t LocationHelpers::GetHillChangeHeight(int32_t mode, int32_t parameter, const HillChangeParams& params,
                                             const GroundHeightGrid& floorGrid,
                                             const GroundHeightGrid& ceilingGrid, float x, float y, float z,
                                             bool* pGroundMissing)
{
    const auto sample = [&](const GroundHeightGrid& grid) {
        return GetFootprintHeight(static_cast<int32_t>(std::clamp(x, -2.0e9f, 2.0e9f)),
                                  static_cast<int32_t>(std::clamp(z, -2.0e9f, 2.0e9f)), params.sizeX, params.sizeZ,
                                  params.rotation, grid, params.baseHeight);
    };
    const int32_t unchanged = Truncate(y, 0.0f);
    const auto keep = [&] {
        if (pGroundMissing != nullptr) {
            *pGroundMissing = true;
        }
        return unchanged;
    };
    constexpr int32_t none = MapConstants::HEIGHT_MAP_NO_DATA;
    switch (static_cast<HillChange>(mode)) {
    case HillChange::FLOOR_SKEW: {
        const int32_t floor = sample(floorGrid);
        return floor == none ? keep() : Truncate(double(y) + floor, y);
    }
    case HillChange::TREE_SKEW: {
        // A parameter of 0 moves nothing; a flat model has no top to
        // measure the fade by.
        if (parameter == 0) {
            return unchanged;
        }
        if (params.modelTop == 0) {
            return keep();
        }
        const int64_t r = Truncate(double(y) * 65535.0 / params.modelTop, 0.0f);
        if (r >= parameter) {
            return unchanged;
        }
        const int32_t floor = sample(floorGrid);
        if (floor == none) {
            return keep();
        }
        return Truncate(double(y) + double((int64_t(floor) * (parameter - r)) / parameter), y);
    }
    case HillChange::CEILING_SKEW: {
        const int32_t ceiling = sample(ceilingGrid);
        return ceiling == none ? unchanged : Truncate(double(y) + ceiling - params.modelHeight, y);
    }
    case HillChange::SKEW_TO_FIT: {
        const int32_t floor = sample(floorGrid);
        if (floor == none) {
            return keep();
        }
        const int32_t ceiling = sample(ceilingGrid);
        if (ceiling == none) {
            return unchanged;
        }
        if (params.modelHeight == 0) {
            return keep();
        }
        const float span = static_cast<float>(ceiling) - (static_cast<float>(floor) + static_cast<float>(parameter));
        return Truncate(y * span / static_cast<float>(params.modelHeight) + static_cast<float>(floor), y);
    }
    case HillChange::NONE:
    case HillChange::ROTATE:
        break;
    }
    return unchanged;
}

int32_t LocationHelpers::TakeElapsedTime(LocationBase& location, uint32_t now)
{
    const uint32_t previous = location.GetLastUpdateTime();
    location.SetLastUpdateTime(now);
    return previous == 0 ? 0 : static_cast<int32_t>(now - previous);
}

int32_t LocationHelpers::PlayAmbientSound(SceneEntity& entity, int32_t soundId, int32_t volume,
                                          int32_t attenuationMode, int32_t range, int32_t extraRange,
                                          int32_t minRate, int32_t maxRate, int32_t minDelay, int32_t maxDelay,
                                          const float* pPosition, int32_t level)
{
    const int32_t rate = DrawCut(minRate, maxRate);
    const auto units = [](int64_t tiles) {
        return static_cast<int32_t>(std::clamp<int64_t>(tiles * TILE, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    entity.PlaySound(soundId, volume, attenuationMode, units(range), units(int64_t(range) + extraRange), pPosition, 0,
                     AMBIENT_SOUND_CHANNEL, AMBIENT_SOUND_TYPE, level, rate);
    return DrawWide(minDelay, maxDelay);
}

int32_t LocationGroundSource::ContourHeight(int32_t contourType, int32_t contourParameter,
                                            const ContourContext& context, const Vector3& point) const
{
    HillChangeParams params;
    params.sizeX = context.sizeX;
    params.sizeZ = context.sizeZ;
    params.rotation = context.rotation;
    params.baseHeight = context.baseHeight;
    params.modelTop = context.top;
    params.modelHeight = context.height;
    bool missing = false;
    const int32_t height = LocationHelpers::GetHillChangeHeight(contourType, contourParameter, params, m_floorGrid,
                                                                m_ceilingGrid, point.x, point.y, point.z, &missing);
    if (missing && !m_warned) {
        m_warned = true;
        g_sceneWarnings.Warn("Location ground: %s fitting left points where they were (no floor height, or a flat "
                             "model)",
                             HillChangeName(contourType));
    }
    return height;
}

DebugTextBuilder::DebugTextBuilder(char* pBuffer, size_t size)
    : m_pBuffer(pBuffer)
    , m_size(size)
{
    if (m_size > 0) {
        m_pBuffer[0] = '\0';
    }
}

void DebugTextBuilder::Add(const char* format, ...)
{
    if (m_length + 1 >= m_size) {
        return;
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(m_pBuffer + m_length, m_size - m_length, format, args);
    va_end(args);
    if (written > 0) {
        m_length = std::min(m_size - 1, m_length + size_t(written));
    }
}

void DebugTextBuilder::AddVector(const char* prefix, const char* name, const float (&v)[3])
{
    char parts[3][32];
    for (int i = 0; i < 3; ++i) {
        TextConvert::FloatToString(parts[i], sizeof(parts[i]), 10, v[i]);
    }
    Add("%s%s={Vec3: %s, %s, %s}", prefix, name, parts[0], parts[1], parts[2]);
}

} // namespace zun::game
