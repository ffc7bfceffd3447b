#pragma once
// One render pass of one scene view. The scene builds a view's passes and
// lists them in the view; drawables read the type (which of the ten pass
// types, and so which queues and shader slot) and, for the query depth pass,
// the enable word and queue mask.

#include <cstdint>

namespace zun::graphics {

constexpr uint32_t SCENE_RENDER_PASS_NTYPES = 10;

// Pass types. Types 1 and 6 are accepted by no drawable: 6 is drawn only
// with the work the water queues from reflection passes.
enum SceneRenderPassType : uint32_t {
    RENDER_PASS_SHADOW_MAP = 0,
    RENDER_PASS_UNUSED_1 = 1,
    RENDER_PASS_REFLECTION = 2,
    RENDER_PASS_OPAQUE = 3,
    RENDER_PASS_MAIN = 4,
    RENDER_PASS_MINIMAP = 5,
    RENDER_PASS_WATER_REFLECTION = 6,
    RENDER_PASS_WATER_ONLY = 7,
    RENDER_PASS_GEOMETRY_STAGES = 8,
    RENDER_PASS_QUERY_DEPTH = 9,
};

struct SceneRenderPass {
    // Kept for the scene; not read by the drawables.
    uint64_t header = 0;
    uint32_t type = RENDER_PASS_MAIN;
    // Per pass; the scene reads the one of a minimap view's minimap pass.
    uint32_t parameter = 0;
    // Query depth pass only: whether it runs, and one bit per queue index it
    // takes.
    uint32_t enableWord = 0;
    uint32_t queueMask = 0;
};

} // namespace zun::graphics
