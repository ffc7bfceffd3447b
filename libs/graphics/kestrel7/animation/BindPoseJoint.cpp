#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"

#include "libs/vmk/SmallContainers.h"

namespace zun::graphics {

void BindPoseJoint::Decode(CheckedPacket& packet, int32_t parentIndexIn)
{
    *this = BindPoseJoint{};
    parentIndex = parentIndexIn;
    for (int i = 0; i < 16; ++i) {
        bindMatrix.At(i) = packet.GetFloat();
    }
    for (float& element : vector) {
        element = packet.GetFloat();
    }
    bindMatrixInverse = bindMatrix;
    Matrix4x4::Invert(bindMatrixInverse);
}

void BindPoseJoint::ComputeWorldMatrix()
{
    if (!worldBindMatrix.IsZero()) {
        return;
    }
    // The ancestors still to compute, nearest first; walked without
    // recursion so that a long chain cannot exhaust the stack. Skeletons
    // are built parents first, so this holds at most the joint itself.
    vmk::small_vector<BindPoseJoint*, 8> pending;
    BindPoseJoint* pJoint = this;
    while (pJoint != nullptr && pJoint->worldBindMatrix.IsZero()) {
        pending.push_back(pJoint);
        pJoint = pJoint->parentIndex == -1 ? nullptr : const_cast<BindPoseJoint*>(pJoint->m_pParent);
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        BindPoseJoint& joint = **it;
        if (joint.parentIndex == -1 || joint.m_pParent == nullptr) {
            joint.worldBindMatrix = joint.bindMatrix * Z_FLIP_MATRIX;
        } else {
            joint.worldBindMatrix = joint.bindMatrix * joint.m_pParent->worldBindMatrix;
        }
        joint.worldBindMatrixInverse = joint.worldBindMatrix;
        Matrix4x4::Invert(joint.worldBindMatrixInverse);
    }
}

} // namespace zun::graphics
