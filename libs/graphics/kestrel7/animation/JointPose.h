#pragma once
// The pose of one joint relative to its parent: rotation (a quaternion x, y,
// z, w), translation and scale, four floats each (only x, y and z of the
// last two reach a matrix). A created pose has no rotation and zero
// translation and scale; producers overwrite every element before use.

namespace zun::graphics {

struct alignas(16) JointPose {
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float translation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace zun::graphics
