// Skeletal animation files against a fixed base with transforms and a
// skeleton of two poses (made once per process). A decoded animation's
// curve lists fit the base, and posing the skeleton with it at frames in
// and around its range gives skin matrices. The curves may tabulate 2^12
// values here, not the 2^20 of content: a weighted curve solves a cubic for
// every frame, which the coverage hooks make slow enough that an input near
// the full budget takes a second (the tests check the budget itself).

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "tests/support/content/AnimWriter.h"

#include <cstdint>

namespace {

zun::testcontent::Bytes MakeSkeletalFuzzBase()
{
    zun::testcontent::AnimBaseDesc desc;
    desc.types = {0, 1, 5, 5, 2};
    desc.labels = {{1}, {2}, {3}, {4}, {5}};
    zun::testcontent::SkeletonDesc skeleton;
    skeleton.poseCount = 2;
    for (int16_t b = 0; b < 12; ++b) {
        const auto pose = zun::testcontent::PoseMatrix(0.1 * b, -0.2, 0.3, {1, 1, 1}, {double(b), 2, 0});
        skeleton.bones.push_back(zun::testcontent::BoneDesc(int16_t(b / 2 - 1), {pose, pose}));
    }
    desc.skeleton = skeleton;
    return zun::testcontent::WriteAnimBase(desc);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::tidemark::g_modelWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static const zun::testcontent::Bytes s_base = MakeSkeletalFuzzBase();
    zun::tidemark::SkeletalAnim anim(1);
    constexpr int64_t FUZZ_SAMPLE_BUDGET = int64_t(1) << 12;
    if (!anim.Decode(pData, size, s_base.data(), s_base.size(), FUZZ_SAMPLE_BUDGET)) {
        return 0;
    }
    zun::tidemark::Skeleton& skeleton = *anim.GetBase()->m_skeleton;
    Check(anim.m_boneCurves.size() == uint64_t(skeleton.GetBoneCount()));
    Check(anim.m_transformCurves.size() == uint64_t(anim.GetBase()->m_count));
    for (const auto& slots : anim.m_boneCurves) {
        Check(slots.empty() || slots.size() == 9);
    }
    for (const int32_t frame : {int32_t(anim.m_startFrame) - 1, int32_t(anim.m_startFrame), int32_t(anim.m_endFrame)}) {
        skeleton.ApplyAnim(anim, frame);
        for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
            skeleton.GetBone(b).GetSkinMatrix(anim.GetPoseIndex());
        }
    }
    return 0;
}
