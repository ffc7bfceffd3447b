#pragma once
// Limits of engine animation: the ids a kestrel7 frame may animate, and what
// one model batch may reference. Frames whose ids reach a limit are refused.

#include <cstdint>

namespace zun::graphics {

struct AnimationConstants {
    static constexpr int32_t MAX_BONECOUNT = 800;
    static constexpr int32_t MAX_LABELCOUNT = 400;
    static constexpr int32_t MAX_BILLBOARDLABELCOUNT = 400;
    static constexpr int32_t MAX_BONES_IN_BATCH = 56;
    static constexpr int32_t MAX_LABELS_IN_BATCH = 32;
    static constexpr int32_t MAX_BILLBOARDLABELS_IN_BATCH = 10;
};

// One entry of a model's label table, indexed by label id: the centre of the
// label's vertices in model space, weighted by their count in pivots.
struct LabelCentre {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t vertexCount = 0;
};

// One pair of a bone or label map: the source (a bone or label whose meaning
// is the sampler's) and the output slot it goes to.
struct BoneMapEntry {
    uint16_t source = 0;
    uint16_t slot = 0;
};

} // namespace zun::graphics
