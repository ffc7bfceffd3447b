#pragma once
// The rules by which a geometry batch instance is queued each frame: its
// levels of detail from the three process-wide LOD records, and the sequence
// bytes of its sort keys.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

// Process-wide debug and tuning switches of geometry drawing (drawing
// thread only).
struct GeometryDrawSettings {
    // Colours each instance by the level of detail that selector 0, 1 or 2
    // chose (DEBUG_GEOMETRY_INSTANCE_COLOUR).
    bool lodColouring = false;
    int32_t lodColourSelector = 0;
    // Draws without texture atlases.
    bool noAtlasTexturing = false;
    // The query depth pass tests bounds against the frustum within its
    // distance limit.
    bool queryPassVisibilityTest = true;
    // Alpha-tested materials use ALPHA_TEST_OVERRIDE_THRESHOLD instead of
    // their own threshold.
    bool alphaTestOverride = false;

    static constexpr int32_t ALPHA_TEST_OVERRIDE_THRESHOLD = 127;

    static GeometryDrawSettings& Get();
};

// One level-of-detail rule. Record 0 picks the level of the main, opaque,
// tint and query passes, record 1 the shadow-map pass's, record 2 the
// reflection pass's.
struct ModelLodSettings {
    float baseDistance = 0.0f;
    float distanceFactor = 1.0f;
    float baseScreenSize = 0.0f;
    float screenSizeFactor = 1.0f;
    bool invertScreenLevel = false;
    float screenSizeWeight = 0.0f;
    int32_t levelOffset = 0;

    static constexpr int32_t COUNT = 3;
    // The process-wide records, writable for tuning (drawing thread only).
    static std::array<ModelLodSettings, COUNT>& Get();
    static std::array<ModelLodSettings, COUNT> Defaults();
};

// The level one record picks for an instance whose nearest view depth is
// `nearestDepth`, whose bounding sphere has radius `radius` and a squared
// projected size of `projectedSize`, on a batch of `numLods` levels. A
// camera inside the sphere (radius >= depth) goes by distance alone.
int32_t SelectLodLevel(const ModelLodSettings& settings, float nearestDepth, float radius, float projectedSize,
                       int32_t numLods);

// The squared projected size of a sphere of `radius` around `centre`: its
// radius over its view depth, scaled by the projection's vertical scale.
float SphereProjectedSize(const Vector3& centre, float radius, const Matrix4x4& view,
                          const Matrix4x4& projection);

// Sequence byte of the colour passes: the first part's tag in the high four
// bits (0 without parts), the instance index (at most 15) in the low four.
// Tags are lowered to 15 when the model is built; a larger one still gives
// 15 here.
uint8_t ColourSequence(const int32_t* pFirstPartTag, uint32_t instanceIndex);
// Sequence byte of the other passes: the first part's tag, 255 without parts.
uint8_t PartSequence(const int32_t* pFirstPartTag);

} // namespace zun::graphics
