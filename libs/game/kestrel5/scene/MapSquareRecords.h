#pragma once
// Records a map square's content hands around: one placed location as the
// square's location list holds it (read by the combined-location build), and
// a player model's model set. Both come from shared pools. Made and read on
// the main thread; a build job's request holds its own references.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class LocType;

// One location placed on a map square.
struct MapSquareLocation {
    static constexpr int POOL_CAPACITY = 98304;
    static vmk::shared_ptr<MapSquareLocation> Create();

    int32_t m_locationId = -1;
    uint8_t m_level = 0;
    // Tile within the square.
    int8_t m_x = 0;
    int8_t m_z = 0;
    uint8_t m_shape = 0;
    uint8_t m_rotation = 0;
    // The placement: a rotation quaternion (x, y, z, w), a translation and
    // a scale, each a 16-byte block.
    alignas(16) float m_rotationQuat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    alignas(16) float m_translation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_scale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // Part of the location's identity in the combined build.
    uint8_t m_modelVariant = 0;
    // Set: the location offsets the heights of the tiles it stands on.
    uint8_t m_terrainFlag = 0;
    int16_t m_decorOffset = 0;
    uint8_t m_decorFlag = 0;
    // Copied to the location entity made for it.
    uint8_t m_extraFlag = 0;
    vmk::shared_ptr<LocType> m_locType;
};

// The model set of a player model: two models, the second released first.
struct PlayerModelModelSet {
    static constexpr int POOL_CAPACITY = 256;
    static vmk::shared_ptr<PlayerModelModelSet> Create();
    ~PlayerModelModelSet();

    vmk::shared_ptr<graphics::Model> m_first;
    vmk::shared_ptr<graphics::Model> m_second;
};

} // namespace zun::game
