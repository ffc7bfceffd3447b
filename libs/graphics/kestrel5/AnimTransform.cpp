#include "libs/graphics/kestrel5/AnimTransform.h"

#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {
constexpr AnimTransform ANIM_TRANSFORM_TABLE[AnimTransform::ENUM_SIZE] = {{0}, {1}, {2}, {3}, {99}, {5},
                                                                          {6}, {7}, {8}, {9}, {10}};
} // namespace

const AnimTransform* const AnimTransform::ORIGIN = &ANIM_TRANSFORM_TABLE[0];
const AnimTransform* const AnimTransform::TRANSLATE = &ANIM_TRANSFORM_TABLE[1];
const AnimTransform* const AnimTransform::ROTATE = &ANIM_TRANSFORM_TABLE[2];
const AnimTransform* const AnimTransform::SCALE = &ANIM_TRANSFORM_TABLE[3];
const AnimTransform* const AnimTransform::NONE = &ANIM_TRANSFORM_TABLE[4];
const AnimTransform* const AnimTransform::ALPHA = &ANIM_TRANSFORM_TABLE[5];
const AnimTransform* const AnimTransform::COLOUR = &ANIM_TRANSFORM_TABLE[7];
const AnimTransform* const AnimTransform::BILLBOARD_TRANSLATE = &ANIM_TRANSFORM_TABLE[8];
const AnimTransform* const AnimTransform::BILLBOARD_ROTATE = &ANIM_TRANSFORM_TABLE[9];
const AnimTransform* const AnimTransform::BILLBOARD_SCALE = &ANIM_TRANSFORM_TABLE[10];

const AnimTransform* AnimTransform::TryFromId(int32_t id)
{
    return uint32_t(id) < uint32_t(ENUM_SIZE) ? &ANIM_TRANSFORM_TABLE[id] : nullptr;
}

const AnimTransform* AnimTransform::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < AnimTransform::ENUM_SIZE, "AnimTransform: Invalid AnimTransform ID requested");
    return &ANIM_TRANSFORM_TABLE[id];
}

} // namespace zun::graphics
