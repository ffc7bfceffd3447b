#pragma once
// Small helpers that the lit and unlit model code share: coordinates are
// computed in 64 bits and stored back within the cap the decoders keep, and
// merged texture coordinates that a byte cannot hold fall back to the face's
// own corners.

#include <algorithm>
#include <cstdint>

namespace zun::tidemark {

// The cap of ModelUnlit::MAX_COORDINATE and ModelLit::MAX_COORDINATE.
constexpr int64_t MODEL_COORDINATE_LIMIT = int64_t(1) << 20;
constexpr int32_t GROUND_TILE_UNITS = 128;
// The build area's corner heights: SCENE_CORNERS per side.
constexpr int32_t GROUND_AREA_UNITS = 104 * GROUND_TILE_UNITS;

inline int32_t StoreCoordinate(int64_t value)
{
    return int32_t(std::clamp(value, -MODEL_COORDINATE_LIMIT, MODEL_COORDINATE_LIMIT));
}

// The whole-model transforms the lit and unlit models share, over their
// vertex arrays (any array with operator[]); each model then drops what it
// derived from the old positions.

// Quarter turns about y: 1 is 90 degrees (x takes z, z takes -x), 2 and 3
// the half and three-quarter turns.
template <class Array>
void TurnVertices(Array& x, Array& z, int32_t count, int32_t quarters)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t oldX = x[i];
        const int32_t oldZ = z[i];
        switch (quarters & 3) {
        case 1:
            x[i] = oldZ;
            z[i] = -oldX;
            break;
        case 2:
            x[i] = -oldX;
            z[i] = -oldZ;
            break;
        case 3:
            x[i] = -oldZ;
            z[i] = oldX;
            break;
        default:
            break;
        }
    }
}

template <class Array>
void TranslateVertices(Array& x, Array& y, Array& z, int32_t count, int32_t dx, int32_t dy, int32_t dz)
{
    for (int32_t i = 0; i < count; ++i) {
        x[i] = StoreCoordinate(int64_t(x[i]) + dx);
        y[i] = StoreCoordinate(int64_t(y[i]) + dy);
        z[i] = StoreCoordinate(int64_t(z[i]) + dz);
    }
}

// Scales by s / 128 on each axis.
template <class Array>
void ScaleVertices(Array& x, Array& y, Array& z, int32_t count, int32_t sx, int32_t sy, int32_t sz)
{
    for (int32_t i = 0; i < count; ++i) {
        x[i] = StoreCoordinate(int64_t(x[i]) * sx / 128);
        y[i] = StoreCoordinate(int64_t(y[i]) * sy / 128);
        z[i] = StoreCoordinate(int64_t(z[i]) * sz / 128);
    }
}

// A face's mapping index in a merged model: its own index moved by the
// mappings merged before it. 255 stays 255; an index a byte cannot hold
// (255 would read as "own corners", more would wrap onto another model's
// mapping) becomes 255, and `pLost` counts it.
inline uint8_t MergedTextureCoord(uint8_t coordinate, int32_t offset, int32_t* pLost)
{
    constexpr uint8_t OWN_CORNERS = 255;
    if (coordinate == OWN_CORNERS) {
        return OWN_CORNERS;
    }
    const int64_t moved = int64_t(coordinate) + offset;
    if (moved >= OWN_CORNERS) {
        ++*pLost;
        return OWN_CORNERS;
    }
    return uint8_t(moved);
}

// Ground height at (x, z) of the build area, bilinear between the four
// corners around it. `pHeights` is one level's 105 x 105 corners, [x][z].
inline int64_t GroundHeightAt(const int32_t* pHeights, int32_t x, int32_t z)
{
    constexpr int32_t CORNERS = 105;
    const int32_t cx = x >> 7;
    const int32_t cz = z >> 7;
    const int64_t fx = x & 127;
    const int64_t fz = z & 127;
    const int32_t* pColumn = pHeights + cx * CORNERS + cz;
    const int64_t h0 = (pColumn[0] * (128 - fx) + fx * pColumn[CORNERS]) >> 7;
    const int64_t h1 = (pColumn[1] * (128 - fx) + fx * pColumn[CORNERS + 1]) >> 7;
    return (h0 * (128 - fz) + fz * h1) >> 7;
}

// The new y of a vertex fitted to ground height g for a model standing at
// y: mode 0 follows fully; otherwise the fraction f of the model's height
// at which the vertex lies (65536 at its top) decides, and vertices at or
// above the fraction `mode` stay. Exact in 128 bits: (g - y) x (mode - f)
// can pass 64 bits for a tall model on a steep slope.
inline int32_t FittedY(int32_t vy, int64_t g, int32_t y, int32_t mode, int32_t height)
{
    if (mode == 0) {
        return StoreCoordinate(vy + g - y);
    }
    const int64_t f = height == 0 ? 0 : int64_t(vy) * -65536 / height;
    if (f >= mode) {
        return vy;
    }
    const __int128 moved = static_cast<__int128>(g - y) * (mode - f) / mode;
    const __int128 result = vy + moved;
    return StoreCoordinate(int64_t(std::clamp<__int128>(result, -MODEL_COORDINATE_LIMIT, MODEL_COORDINATE_LIMIT)));
}

} // namespace zun::tidemark
