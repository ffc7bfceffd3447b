#pragma once
// The transform kinds of the kestrel5 animation format: one constant object
// per kind, compared by identity. A transform of a base refers to its kind's
// object.
//
//   id  kind                 value  use
//   0   ORIGIN               0      pivot of the joint transforms after it;
//                                   names one joint of the skeleton
//   1   TRANSLATE            1      joint translation
//   2   ROTATE               2      joint rotation
//   3   SCALE                3      joint scale
//   4   NONE                 99     no effect
//   5   ALPHA                5      transparency of labels
//   6   (read as ROTATE)     6
//   7   COLOUR               7      colour of labels
//   8   BILLBOARD_TRANSLATE  8
//   9   BILLBOARD_ROTATE     9
//   10  BILLBOARD_SCALE      10

#include <cstdint>

namespace zun::graphics {

class AnimTransform {
public:
    static constexpr int32_t ENUM_SIZE = 11;

    const int32_t value;

    // The kind of a stored id; a fatal check outside 0..10 (our own ids).
    static const AnimTransform* FromId(int32_t id);
    // The same for ids from data: null outside 0..10.
    static const AnimTransform* TryFromId(int32_t id);

    static const AnimTransform* const ORIGIN;
    static const AnimTransform* const TRANSLATE;
    static const AnimTransform* const ROTATE;
    static const AnimTransform* const SCALE;
    static const AnimTransform* const NONE;
    static const AnimTransform* const ALPHA;
    static const AnimTransform* const COLOUR;
    static const AnimTransform* const BILLBOARD_TRANSLATE;
    static const AnimTransform* const BILLBOARD_ROTATE;
    static const AnimTransform* const BILLBOARD_SCALE;
};

} // namespace zun::graphics
