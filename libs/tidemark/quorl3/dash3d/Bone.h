#pragma once
// One bone of a skeleton: its parent, its base poses (matrices relative to
// the parent, with the Euler angles, translation and scale taken from them)
// and the matrices that skinning needs. The model pose of a pose and its
// inverse are computed on first use and kept; the world and skin matrices
// follow the local matrix lazily, recomputed only after SetLocal.
//
// Matrices are products in the column-vector sense of the animation files
// (parent x child); with Matrix4x4's row-vector operator the same product
// is child * parent. Parent chains are walked iteratively: a chain can be as
// long as the skeleton has bones.

#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {

class Bone {
public:
    using Triple = std::array<float, 3>;

    // Sized for `poseCount` poses; the poses are filled by the skeleton's
    // decoder.
    explicit Bone(uint8_t poseCount);

    void SetLocal(const Matrix4x4& local);
    const Matrix4x4& GetWorldMatrix();
    // World x inverse model pose; a skin computed for one pose is returned
    // for any pose until the next SetLocal.
    const Matrix4x4& GetSkinMatrix(int32_t pose);
    const Matrix4x4& GetModelPose(int32_t pose);
    const Matrix4x4& GetInverseModelPose(int32_t pose);

    const Triple& GetBaseRotation(int32_t pose) const { return m_baseRotation[pose]; }
    const Triple& GetBaseTranslation(int32_t pose) const { return m_baseTranslation[pose]; }
    const Triple& GetBaseScale(int32_t pose) const { return m_baseScale[pose]; }
    const Matrix4x4& GetLocal() const { return m_local; }

    // Angles, translation and scale of pose `pose` from its matrix.
    void ExtractBaseValues(int32_t pose);

    // Negative for a root.
    int32_t m_parentIndex = -1;
    vmk::shared_ptr<Bone> m_parent;
    vmk::Array<std::array<uint32_t, 3>> m_poseWords;
    vmk::Array<Matrix4x4> m_poseMatrices;
    // All zero until computed. A computed pose may be zero too (zero pose
    // matrices in the content), so each pose has its own flag: a zero pose
    // is computed once like any other.
    vmk::Array<Matrix4x4> m_modelPose;
    vmk::Array<Matrix4x4> m_inverseModelPose;
    vmk::Array<uint8_t> m_modelPoseComputed;
    vmk::Array<uint8_t> m_inverseModelPoseComputed;
    Matrix4x4 m_local;
    bool m_worldStale = true;
    Matrix4x4 m_world;
    bool m_skinStale = true;
    Matrix4x4 m_skin;
    vmk::Array<Triple> m_baseRotation;
    vmk::Array<Triple> m_baseTranslation;
    vmk::Array<Triple> m_baseScale;
};

} // namespace zun::tidemark
