// Kestrel5 base files: a loaded base keeps every table inside its bounds,
// its joints parents first, and poses its skeleton without reading an
// unset matrix.

#include "fuzz/FuzzCheck.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/Pose.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    zun::CheckedPacket packet(pData, size);
    const vmk::shared_ptr<zun::graphics::AnimBase> base = zun::graphics::AnimBase::Create(1, packet);
    if (!base->IsLoaded()) {
        Check(base->GetRefusal() != nullptr);
        return 0;
    }
    const uint32_t transforms = base->GetTransformCount();
    const int32_t joints = base->GetJointCount();
    for (const int32_t t : base->GetJointOriginTransforms()) {
        Check(t >= 0 && uint32_t(t) + 1 < transforms);
    }
    for (const int32_t j : base->GetLabelJoints()) {
        Check(j >= 0 && (j < joints || j == 0));
    }
    for (uint32_t b = 0; b < base->GetBindPoseCount(); ++b) {
        const auto& pose = base->GetBindPose(b);
        Check(pose.size() == uint32_t(joints));
        for (uint32_t j = 1; j < pose.size(); ++j) {
            Check(pose[j].parentIndex >= 0 && uint32_t(pose[j].parentIndex) < j);
        }
        if (!pose.empty()) {
            std::vector<zun::graphics::JointPose> poses(pose.size());
            std::vector<zun::Matrix4x4> matrices(pose.size());
            zun::graphics::Pose::ComputeMatrices(poses, pose, matrices);
            zun::graphics::Pose::ComputeJointMatrix(int32_t(pose.size() - 1), poses, pose);
        }
    }
    return 0;
}
