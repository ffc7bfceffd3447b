#pragma once
// Zero-filled working arrays of the ported client's scene builder, frame
// decoder and model code, made once for the whole run.

#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>

namespace zun::tidemark {

constexpr int32_t SCENE_LEVELS = 4;
constexpr int32_t SCENE_TILES = 104;
constexpr int32_t SCENE_CORNERS = SCENE_TILES + 1;
constexpr int32_t FRAME_SCRATCH_SIZE = 500;
constexpr int32_t UNLIT_SCRATCH_BYTES = 40000;

struct SceneScratch {
    // Ground heights of the tile corners, [level][x][z] flattened; also read
    // by the client's ground-height queries and camera.
    vmk::Array<int32_t> m_tileHeights{uint64_t(SCENE_LEVELS * SCENE_CORNERS * SCENE_CORNERS)};
    // Tile flag bytes, [level][x][z] flattened.
    vmk::Array<uint8_t> m_tileFlags{uint64_t(SCENE_LEVELS * SCENE_TILES * SCENE_TILES)};
    // Per-corner values of the scene build.
    vmk::Array<int32_t> m_cornerValuesA{uint64_t(SCENE_LEVELS * SCENE_CORNERS * SCENE_CORNERS)};
    vmk::Array<int32_t> m_cornerValuesB{uint64_t(SCENE_LEVELS * SCENE_CORNERS * SCENE_CORNERS)};
    // Animation-frame decoding and ground-tile model building.
    vmk::Array<int32_t> m_frameScratch[4] = {vmk::Array<int32_t>(FRAME_SCRATCH_SIZE),
                                             vmk::Array<int32_t>(FRAME_SCRATCH_SIZE),
                                             vmk::Array<int32_t>(FRAME_SCRATCH_SIZE),
                                             vmk::Array<int32_t>(FRAME_SCRATCH_SIZE)};
    // Lit-model animation.
    Matrix4x4 m_animationMatrices[3] = {Matrix4x4::Identity(), Matrix4x4::Identity(), Matrix4x4::Identity()};
    // The unlit-model code.
    vmk::static_vector<uint8_t, UNLIT_SCRATCH_BYTES> m_unlitScratch[2];
};

// The one instance, made during static initialisation; logic thread only.
SceneScratch& GetSceneScratch();

} // namespace zun::tidemark
