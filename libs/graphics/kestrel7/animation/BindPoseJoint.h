#pragma once
// One joint of a skeleton's bind pose: its bind matrix relative to its
// parent as the skeleton file gives it, the inverse, and the model-space
// (world) bind matrix with its inverse, computed once when the skeleton is
// built. Matrices are row-vector matrices (libs/math/Matrix4x4.h): a child's
// world matrix is its bind matrix times its parent's. The skeleton
// (AnimBase) owns the joints of each bind pose in one array, parents before
// children, and links them before it computes the world matrices; after that
// the joints are read-only and read from any thread.

#include "libs/bytepacking/Packet.h"
#include "libs/math/Matrix4x4.h"

#include <cstdint>

namespace zun::graphics {

// diag(1, 1, -1, 1): maps the root of every bind pose into model space.
inline constexpr Matrix4x4 Z_FLIP_MATRIX = [] {
    Matrix4x4 flip = Matrix4x4::Identity();
    flip.m[2][2] = -1.0f;
    return flip;
}();

struct BindPoseJoint {
    // Bytes of one joint record: 16 floats of the matrix, row by row, and
    // three of the vector.
    static constexpr uint64_t RECORD_SIZE = 76;

    // Reads one record (the caller supplies the parent index, which the
    // file keeps apart) and inverts the bind matrix. Every matrix but the
    // bind matrix and its inverse starts zero, the parent unlinked. A read
    // past the data leaves the packet failed; the caller tests it.
    void Decode(CheckedPacket& packet, int32_t parentIndexIn);

    // World bind matrix and its inverse, from the parent's (computed first
    // when it is not yet: any order of calls works). A world matrix that is
    // already non-zero is kept. Requires every ancestor to be linked.
    void ComputeWorldMatrix();

    Matrix4x4 bindMatrix;
    Matrix4x4 bindMatrixInverse;
    // All zero until computed.
    Matrix4x4 worldBindMatrix;
    Matrix4x4 worldBindMatrixInverse;
    // Stored with the joint; nothing here reads it.
    float vector[3] = {};
    const BindPoseJoint* m_pParent = nullptr;
    // -1 for a root.
    int32_t parentIndex = -1;
};

} // namespace zun::graphics
