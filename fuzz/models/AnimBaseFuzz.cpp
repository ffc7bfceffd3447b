// Animation base files: transforms and labels, and a skeleton when one
// follows. A skeleton that is kept forms a tree, so that the model poses
// and their inverses of every bone can be made (iteratively, whatever the
// depth).

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/dash3d/AnimBase.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::tidemark::g_modelWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    zun::tidemark::ByteCursor cursor(pData, size);
    zun::tidemark::AnimBase base(1, cursor);
    if (!base.IsValid()) {
        return 0;
    }
    Check(int32_t(base.m_types.size()) == base.m_count && int32_t(base.m_labels.size()) == base.m_count);
    for (int32_t t = 0; t < base.m_count; ++t) {
        Check(int32_t(base.m_labels[t].size()) == base.m_labelCounts[t]);
        for (uint32_t i = 0; i < base.m_labels[t].size(); ++i) {
            Check(base.m_labelTable[uint64_t(t) * zun::tidemark::AnimBase::LABEL_TABLE_STRIDE + i] == base.m_labels[t][i]);
        }
    }
    if (base.m_skeleton) {
        zun::tidemark::Skeleton& skeleton = *base.m_skeleton;
        Check(skeleton.m_poseCount > 0);
        for (int32_t b = skeleton.GetBoneCount() - 1; b >= 0; --b) {
            zun::tidemark::Bone& bone = skeleton.GetBone(b);
            Check(bone.m_parentIndex < skeleton.GetBoneCount());
            bone.GetInverseModelPose(skeleton.m_poseCount - 1);
        }
    }
    return 0;
}
