#pragma once
// What the combined-location build job hands to the scene: one record per
// location merged into a combined model, and one per ambient sound its
// members play. The worker fills them off the main thread; the main half
// resolves the location types of members with a section; the combined
// location copies the list and from then on writes only the section, the
// particle flag and the roof state of its own copy.

#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class CombinedLocationSection;
class LocType;

// One sound source of a combined model: a member's loop sound, its random
// one-shot sounds, or both.
struct AmbientSoundEntry {
    // Negative: no loop sound.
    int32_t m_loopSoundId = -1;
    // 0 to 255.
    uint16_t m_volume = 255;
    // In tiles.
    uint16_t m_range = 0;
    uint16_t m_minDistance = 0;
    int32_t m_minRate = 0;
    int32_t m_maxRate = 0;
    uint8_t m_attenuation = 0;
    // The one-shot sounds played at random; the delays and flags mean
    // something only when this list is not empty.
    vmk::vector<int32_t> m_randomSoundIds;
    // Milliseconds.
    int32_t m_minDelay = 0;
    int32_t m_maxDelay = 0;
    uint8_t m_soundFlags = 0;
    // The member's world x, 0, world z.
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_level = 0;
};

// One location inside a combined model.
struct CombinedLocationEntry {
    // The id written into the member's parts of the merged model; see
    // MakeCombinedPartId.
    int32_t m_partId = -1;
    int32_t m_level = 0;
    int32_t m_effectiveLevel = 0;
    int32_t m_roofLevel = 0;
    int16_t m_heightMapFineOffset = 0;
    int16_t m_heightMapFineOffsetGroundDecor = 0;
    // Absolute tile.
    int32_t m_tileX = 0;
    int32_t m_tileZ = 0;
    // The final translation applied to the member.
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    // Rotated width and length in tiles.
    int32_t m_widthTiles = 0;
    int32_t m_lengthTiles = 0;
    // The placed member model's bounds; empty by default.
    AABB m_bounds;
    // The location needs an entity of its own (a section).
    uint8_t m_hasSection = 0;
    int32_t m_locId = 0;
    uint8_t m_shape = 0;
    uint8_t m_rotation = 0;
    LocationTransform m_transform;
    uint8_t m_noTerrainFlag = 0;
    // Written by the combined location.
    uint8_t m_particlesEnabled = 0;
    // Filled on the main thread for members with a section.
    vmk::shared_ptr<LocType> m_locType;
    // Written by the combined location.
    vmk::shared_ptr<CombinedLocationSection> m_section;
    // Written by the combined location.
    int32_t m_roofState = 0;
    uint8_t m_initiallyHidden = 0;
    int32_t m_decorOffset = -1;
    uint8_t m_flatGroundDecor = 0;
};

// The 24-bit id of a location's parts inside a merged (combined = true) or
// stand-alone model: level + 1 in bits 0-2, the tile within its square in
// bits 3-8 and 9-14, the rotation in bits 15-16, the shape in bits 17-22.
constexpr int32_t MakeCombinedPartId(int32_t level, int32_t xInSquare, int32_t zInSquare, int32_t rotation,
                                     int32_t shape, bool combined)
{
    return (level + 1) | (xInSquare << 3) | (zInSquare << 9) | (rotation << 15) | (shape << 17) |
           ((combined ? 1 : 0) << 23);
}

} // namespace zun::game
