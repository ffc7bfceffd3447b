#pragma once
// One view of one frame (the main camera, a shadow map, a water reflection,
// a minimap...). The scene fills the record and lists the view's render
// passes in it; drawables and renderers only read it while they queue and
// draw for that view.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/Frustum.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {

struct SceneRenderPass;

// The view's viewport in pixels.
struct SceneViewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Kinds of view, as the scene sets and reads them in the view kind flags. A
// drawable with a view mask queues nothing for a view whose kind flags share
// no bit with that mask.
enum SceneViewKind : uint32_t {
    shadowMapPass = 1u << 0,
    waterReflectionPass = (1u << 2) | (1u << 7),
    forwardLightingPass = (1u << 4) | (1u << 8),
    minimapPass = 1u << 5,
};

// Compile flags: bit 2 makes drawing wait until each shader program has
// finished compiling.
constexpr uint8_t VIEW_COMPILE_WAIT_FOR_PROGRAMS = 1u << 2;

class SceneViewData {
public:
    // The first pass in the view's list whose type is the given one, or null.
    // Every entry of the list must be a pass.
    const SceneRenderPass* GetRenderPass(uint32_t renderPassType) const;

    // The view depth of a world point: its z in view space.
    float GetViewDepth(const Vector3& worldPoint) const
    {
        return worldPoint.x * viewMatrix.m[0][2] + worldPoint.y * viewMatrix.m[1][2] +
               worldPoint.z * viewMatrix.m[2][2] + viewMatrix.m[3][2];
    }

    // Whether a drawable with this view mask takes part in this view.
    bool MatchesViewMask(uint32_t viewMask) const { return (viewKindFlags & viewMask) != 0; }

    Vector3 cameraPosition;
    // World to view, row vectors: rows 0 to 2 rotate, row 3 translates.
    Matrix4x4 viewMatrix = Matrix4x4::Identity();
    // View to clip, row vectors.
    Matrix4x4 projectionMatrix = Matrix4x4::Identity();
    // World-space planes: right, left, bottom, top, far, near.
    Frustum frustum;
    const SceneViewport* pViewport = nullptr;
    // In the order the scene runs them; none is null.
    std::vector<const SceneRenderPass*> renderPasses;
    uint32_t viewKindFlags = 0;
    // Near and far pairs for renderers that fade by stippling near the clip
    // planes.
    float stippleClipNearParams[2] = {0.0f, 0.0f};
    float stippleClipFarParams[2] = {0.0f, 0.0f};
    uint8_t compileFlags = 0;
};

} // namespace zun::graphics
