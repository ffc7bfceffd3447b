#pragma once
// The map build's own arrays, shared by its source files (not a public
// header).

#include "libs/vmk/Containers.h"
#include "projects/etclient/clientbuild/ClientBuild.h"

#include <cstdint>

namespace zun::clientbuild {

struct BuildArrays {
    vmk::vector<uint8_t> underlayIds;
    vmk::vector<uint8_t> overlayIds;
    vmk::vector<uint8_t> overlayShapes;
    vmk::vector<uint8_t> overlayRotations;
    vmk::vector<int8_t> tileShading;
    vmk::vector<int32_t> occlusionFlags;
    vmk::vector<float> tileSkyColours;
    vmk::vector<int32_t> tileFogDistances;
    vmk::vector<int32_t> tileEnvExtra;
    int32_t lowestLevel = 99;
    int32_t hueOffset = 1000;
    int32_t lightnessOffset = 1000;
};

BuildArrays& GetArrays();

inline bool IsTile(int32_t level, int32_t x, int32_t z)
{
    return level >= 0 && level < ClientBuild::LEVELS && x >= 0 && x < ClientBuild::TILES && z >= 0 &&
           z < ClientBuild::TILES;
}
inline bool IsCorner(int32_t level, int32_t x, int32_t z)
{
    return level >= 0 && level < ClientBuild::LEVELS && x >= 0 && x < ClientBuild::CORNERS && z >= 0 &&
           z < ClientBuild::CORNERS;
}
inline int32_t TileIndex(int32_t level, int32_t x, int32_t z)
{
    return (level * ClientBuild::TILES + x) * ClientBuild::TILES + z;
}
inline int32_t CornerIndex(int32_t level, int32_t x, int32_t z)
{
    return (level * ClientBuild::CORNERS + x) * ClientBuild::CORNERS + z;
}

// The entry of a per-build array, or null outside it (or before BeginBuild).
template <class T>
T* TileEntry(vmk::vector<T>& array, int32_t level, int32_t x, int32_t z)
{
    if (!IsTile(level, x, z) || size_t(TileIndex(level, x, z)) >= array.size()) {
        return nullptr;
    }
    return &array[size_t(TileIndex(level, x, z))];
}
template <class T>
T* CornerEntry(vmk::vector<T>& array, int32_t level, int32_t x, int32_t z)
{
    if (!IsCorner(level, x, z) || size_t(CornerIndex(level, x, z)) >= array.size()) {
        return nullptr;
    }
    return &array[size_t(CornerIndex(level, x, z))];
}

} // namespace zun::clientbuild
