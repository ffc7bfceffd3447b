#pragma once
// The four geometry edits that geometry and billboard batch instances both
// forward to their batch, so a model can move either kind alike.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"

#include <cstdint>

namespace zun::graphics {

class BatchTransformable {
public:
    BatchTransformable() = default;
    BatchTransformable(const BatchTransformable&) = default;
    BatchTransformable& operator=(const BatchTransformable&) = default;
    virtual ~BatchTransformable() = default;

    virtual void TransformByMatrix(const Matrix4x4& matrix) = 0;
    virtual void Translate(const Vector3& offset) = 0;
    virtual void RotateByQuaternion(const Quaternion& rotation, bool rotateNormals) = 0;
    virtual void RotateQuarterTurns(int32_t turns, bool rotateNormals) = 0;
};

} // namespace zun::graphics
