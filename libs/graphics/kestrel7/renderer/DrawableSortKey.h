#pragma once
// The 64-bit key by which the scene orders each render queue before drawing.
//
// A drawable builds one key per queued draw from its tag byte, its nearest
// view depth, a sequence byte and the id of the shader that draws it; the
// queue it appends to names which of the six layouts the key takes. Queues are
// sorted ascending as plain unsigned 64-bit numbers, so the layout alone
// decides the order: the field nearest bit 63 is the most significant.
//
// Every drawable kind packs its keys inline on the queueing path, so the
// packing lives here as an inline function.

#include "libs/vmk/Assert.h"

#include <cstdint>

namespace zun::graphics {

// Layouts, most significant field first (~ is the complement within the field):
//   0: tag, depth, ~sequence, shader   nearest first
//   1: tag, ~depth, sequence, shader   farthest first
//   2: tag, shader, depth, ~sequence   grouped by shader, then nearest first
//   3: tag, shader, ~depth, sequence   grouped by shader, then farthest first
//   4: depth, tag, ~sequence, shader   nearest first across all tags
//   5: ~depth, tag, sequence, shader   farthest first across all tags
enum DrawableSortKeyType : int32_t {
    SORT_KEY_TAG_DEPTH_NEAR_FIRST = 0,
    SORT_KEY_TAG_DEPTH_FAR_FIRST = 1,
    SORT_KEY_TAG_SHADER_NEAR_FIRST = 2,
    SORT_KEY_TAG_SHADER_FAR_FIRST = 3,
    SORT_KEY_DEPTH_NEAR_FIRST = 4,
    SORT_KEY_DEPTH_FAR_FIRST = 5,
};

constexpr int32_t DRAWABLE_SORT_KEY_NTYPES = 6;

using DrawableSortKey = uint64_t;

// The depth field of a key: the view depth rounded half up to whole units.
// Zero, negative and NaN depths give 0. Depths of 2^32 units or more saturate
// at 0xFFFFFFFF in every layout: wrapping them would put a far object in
// front of near ones.
inline uint32_t SortKeyDepth(float viewDepth) {
    // Written as !(d > 0) so that NaN takes the zero branch too.
    if (!(viewDepth > 0.0f)) {
        return 0;
    }
    // Rounded in float, as the depth is given; 2^32 is exact in float and
    // every float below it fits in 32 bits.
    const float rounded = viewDepth + 0.5f;
    if (rounded >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(rounded);
}

inline DrawableSortKey MakeDrawableSortKey(int32_t keyType, uint8_t tag, float viewDepth,
                                           uint8_t sequence, uint16_t shaderId) {
    const uint64_t t = tag;
    const uint64_t d = SortKeyDepth(viewDepth);
    const uint64_t nd = 0xFFFFFFFFu - d;
    const uint64_t s = sequence;
    const uint64_t ns = 255u - s;
    const uint64_t h = shaderId;
    switch (keyType) {
        case SORT_KEY_TAG_DEPTH_NEAR_FIRST:
            return (t << 56) | (d << 24) | (ns << 16) | h;
        case SORT_KEY_TAG_DEPTH_FAR_FIRST:
            return (t << 56) | (nd << 24) | (s << 16) | h;
        case SORT_KEY_TAG_SHADER_NEAR_FIRST:
            return (t << 56) | (h << 40) | (d << 8) | ns;
        case SORT_KEY_TAG_SHADER_FAR_FIRST:
            return (t << 56) | (h << 40) | (nd << 8) | s;
        case SORT_KEY_DEPTH_NEAR_FIRST:
            return (d << 32) | (t << 24) | (ns << 16) | h;
        case SORT_KEY_DEPTH_FAR_FIRST:
            return (nd << 32) | (t << 24) | (s << 16) | h;
        default:
            ZUN_FAIL("Unknown sort key type");
    }
}

} // namespace zun::graphics
