// The samplers: frame and pose timing (loop regions, holds, limits), the
// kestrel5 sampler and its masked pair, the kestrel7 sampler in both modes
// with label blending, the pose samplers' skinning matrices against GLM,
// and the blend tree. Times are set through the frame clock.

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationTiming.h"
#include "libs/graphics/kestrel7/animation/BlendTreeAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/BlendTreeNode.h"
#include "libs/graphics/kestrel7/animation/KS5AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/KS7AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/MaskedKS5AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/RealtimePoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/xr4/DataStatus.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::DataStatus;
using zun::FrameClock;
using zun::graphics::Animation;
using zun::graphics::AnimationBlendTreeNode;
using zun::graphics::AnimationFrameKS5;
using zun::graphics::AnimationInfo;
using zun::graphics::AnimBase;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::BlendTreeAnimationSampler;
using zun::graphics::BlendTreeNode;
using zun::graphics::BoneMapEntry;
using zun::graphics::BoneTransform;
using zun::graphics::JointPose;
using zun::graphics::KS5AnimationSampler;
using zun::graphics::KS7AnimationSampler;
using zun::graphics::LabelCentre;
using zun::graphics::LabelKind;
using zun::graphics::MaskedKS5AnimationSampler;
using zun::Matrix4x4;
using zun::graphics::RealtimePoseAnimationSampler;
using zun::graphics::SampledPoseAnimationSampler;
using zun::graphics::SkeletonBlendTreeNode;
using zun::graphics::testing_animation::BuildFromFrames;
using zun::graphics::testing_animation::DecodeBase;
using zun::graphics::testing_animation::DecodeFrame;
using zun::graphics::testing_animation::ExpectBone;
using zun::graphics::testing_animation::MovingSet;
using zun::graphics::testing_animation::Translation;
using zun::graphics::testing_animation::TwoJointBase;
using zun::testcontent::Ks5BaseDesc;

constexpr uint64_t START = 1'000'000'000'000ull;
constexpr uint64_t CYCLE_NS = 20'000'000ull;

// The frame clock at `cycles` after START.
void ClockAt(double cycles)
{
    FrameClock::Get().TickAt(int64_t(START) + int64_t(cycles * double(CYCLE_NS)));
}

uint64_t Elapsed(double cycles)
{
    return uint64_t(cycles * double(CYCLE_NS));
}

AnimationInfo Playing(const vmk::shared_ptr<Animation>& animation, int32_t loopFrames = -1, int32_t loopMode = 0,
                      bool wrapToFirst = false)
{
    AnimationInfo info;
    info.m_startTime = START;
    info.m_loopFrames = loopFrames;
    info.m_loopMode = loopMode;
    info.m_wrapToFirst = wrapToFirst;
    info.m_animation = animation;
    return info;
}

// Flag bytes: x present, interpolation value 2 (no blending away).
constexpr uint8_t X_ONLY = 1, X_HELD_AWAY = 1 | (2 << 3);

class AnimationSamplerTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        // 0 TRANSLATE {1}, 1 ALPHA {2}, 2 TRANSLATE {5}.
        Ks5BaseDesc desc;
        desc.kinds = {1, 5, 1};
        desc.labels = {{1}, {2}, {5}};
        m_base = DecodeBase(desc);
        // Frames at 0, 4 and 8 of 4 cycles each: bone 1 at x = 0, 10, 20;
        // frame 1 lowers label 2 by ALPHA 8.
        m_moving = BuildFromFrames({DecodeFrame(m_base, {X_ONLY}, {0}), DecodeFrame(m_base, {X_ONLY, X_ONLY}, {10, 8}),
                                    DecodeFrame(m_base, {X_ONLY}, {20})},
                                   {4, 4, 4});
    }

    vmk::shared_ptr<Animation> KeyFrameAnimation()
    {
        m_bases.AddFile(20, 0, zun::testcontent::WriteKs5Base(TwoJointBase()));
        m_keyFrames.AddFile(1, 0, zun::testcontent::WriteKeyFrameSet(MovingSet()));
        Open();
        auto set = AnimKeyFrameSet::Create(1, &m_provider, &m_baseArchive, &m_keyFrameArchive);
        for (int i = 0; i < 4 && set->Load() == DataStatus::NOTLOADED; ++i) {
            m_loader.Update();
        }
        EXPECT_EQ(set->Load(), DataStatus::READY);
        zun::ThreadPool pool(2, "sampler-test");
        auto animation = Animation::Create();
        EXPECT_TRUE(animation->Construct({}, {}, {}, set, &pool));
        return animation;
    }

    vmk::shared_ptr<AnimBase> m_base;
    vmk::shared_ptr<Animation> m_moving;
    const std::vector<LabelCentre> m_labels = std::vector<LabelCentre>(6);
};

TEST_F(AnimationSamplerTest, FrameTiming)
{
    // Durations 4 then 0: the last frame has no length.
    const auto zeroLast = BuildFromFrames({DecodeFrame(m_base, {X_ONLY}, {0}), DecodeFrame(m_base, {X_ONLY}, {1})}, {4, 0});
    const auto empty = BuildFromFrames({}, {});
    const struct {
        const char* what;
        const Animation* pAnimation;
        uint64_t elapsed;
        int32_t loopFrames, loopMode;
        int32_t frame;
        float position;
    } cases[] = {
        {"start", m_moving.get(), 0, -1, 0, 0, 0.0f},
        {"middle of frame 1", m_moving.get(), Elapsed(6), -1, 0, 1, 0.5f},
        {"at the end: held", m_moving.get(), Elapsed(12), -1, 0, 2, 1.0f},
        {"past the end: held", m_moving.get(), Elapsed(40), -1, 0, 2, 1.0f},
        {"loop of 2 at 13: fmod(13 - 4, 8) + 4 = 5", m_moving.get(), Elapsed(13), 2, 0, 1, 0.25f},
        {"loop mode 1 loops too", m_moving.get(), Elapsed(13), 2, 1, 1, 0.25f},
        {"loop mode 2 holds", m_moving.get(), Elapsed(13), 2, 2, 2, 1.0f},
        {"a loop beyond the frames is none", m_moving.get(), Elapsed(13), 4, 0, 2, 1.0f},
        {"a loop of 0 frames is none", m_moving.get(), Elapsed(13), 0, 0, 2, 1.0f},
        {"elapsed past 2^32 cycles saturates", m_moving.get(), ~uint64_t(0), -1, 0, 2, 1.0f},
        {"a last frame without length", zeroLast.get(), Elapsed(4), -1, 0, 1, 1.0f},
        {"a loop region without length", zeroLast.get(), Elapsed(5), 1, 0, 1, 1.0f},
        {"no frames: nothing", empty.get(), Elapsed(1), -1, 0, -1, 0.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        float position = -1.0f;
        EXPECT_EQ(zun::graphics::GetFrameAtTime(test.elapsed, *test.pAnimation, test.loopFrames, test.loopMode,
                                                position),
                  test.frame);
        EXPECT_NEAR(position, test.position, 1e-5f);
    }
    // Looping at any time keeps the position inside the frame.
    for (const uint64_t elapsed : {~uint64_t(0), uint64_t(1) << 63, Elapsed(1e9)}) {
        float position = -1.0f;
        const int32_t frame = zun::graphics::GetFrameAtTime(elapsed, *m_moving, 2, 0, position);
        EXPECT_TRUE(frame == 1 || frame == 2);
        EXPECT_GE(position, 0.0f);
        EXPECT_LE(position, 1.0f);
    }
}

TEST_F(AnimationSamplerTest, PoseTiming)
{
    const auto animation = KeyFrameAnimation();
    ASSERT_EQ(animation->GetFrameCount(), 10u);
    const struct {
        const char* what;
        double cycles;
        int32_t loopFrames, loopMode;
        int32_t frame;
        float fraction;
    } cases[] = {
        {"past the end", 12.25, -1, 0, 9, 1.0f},
        {"inside", 3.75, -1, 0, 3, 0.75f},
        {"loop of 4: 6 + (13 - 6) mod 4", 13.5, 4, 0, 9, 0.5f},
        {"before the loop region", 5.5, 4, 0, 5, 0.5f},
        {"loop mode 2 holds", 13.5, 4, 2, 9, 1.0f},
        {"a loop beyond the frames is none", 13.5, 11, 0, 9, 1.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ClockAt(test.cycles);
        float fraction = -1.0f;
        EXPECT_EQ(zun::graphics::GetPoseFrameAtTime(zun::graphics::AnimationSampler::ElapsedSince(START), *animation,
                                                    test.loopFrames, test.loopMode, fraction),
                  test.frame);
        EXPECT_NEAR(fraction, test.fraction, 1e-4f);
    }
}

TEST_F(AnimationSamplerTest, Ks5SamplerBlendsThePairOnTheClock)
{
    const BoneMapEntry map[] = {{1, 1}, {9, 2}};
    const struct {
        const char* what;
        double cycles;
        int32_t loopFrames, loopMode;
        bool wrap;
        float x;
    } cases[] = {
        {"between frames 1 and 2", 6, -1, 0, false, 15},
        {"held at the end", 12, -1, 0, false, 20},
        {"wrapping to frame 0", 12, -1, 0, true, 0},
        {"loop of 2 at 13 cycles", 13, 2, 0, false, 12.5f},
        {"loop at the last frame goes back to frame 1", 11, 2, 0, false, 12.5f},
        {"a start in the future", -3, -1, 0, false, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ClockAt(test.cycles);
        KS5AnimationSampler sampler;
        sampler.m_animationInfo = Playing(m_moving, test.loopFrames, test.loopMode, test.wrap);
        sampler.Update(m_labels, nullptr);
        EXPECT_TRUE(sampler.IsUpdated());
        std::vector<BoneTransform> bones(3, Translation(9, 9, 9));
        sampler.GetTransforms(bones, map, nullptr);
        ExpectBone(bones[1], Translation(test.x, 0, 0), 1e-4f);
        ExpectBone(bones[2], BoneTransform::Identity());
        ExpectBone(bones[0], Translation(9, 9, 9));
    }

    // Label 2 halfway from frame 0 to frame 1's ALPHA 8.
    ClockAt(2);
    KS5AnimationSampler sampler;
    sampler.m_animationInfo = Playing(m_moving);
    sampler.Update(m_labels, nullptr);
    std::vector<float> labels(8, -1.0f);
    const BoneMapEntry labelMap[] = {{2, 1}};
    sampler.GetTransformData(labels, labelMap, LabelKind::LABEL);
    EXPECT_NEAR(labels[7], -0.5f * 8.0f * 8.0f / 255.0f, 1e-5f);
    EXPECT_EQ(labels[3], 0.0f);

    // Not playing: the results stay as they were.
    ClockAt(6);
    sampler.m_animationInfo.m_startTime = AnimationInfo::NOT_PLAYING;
    sampler.Reset();
    sampler.Update(m_labels, nullptr);
    EXPECT_TRUE(sampler.IsUpdated());
    std::vector<BoneTransform> bones(3);
    sampler.GetTransforms(bones, map, nullptr);
    ExpectBone(bones[1], Translation(5, 0, 0), 1e-4f);

    // The base TransformPoint takes exactly one pair.
    float point[3] = {1, 2, 3};
    const BoneMapEntry one[] = {{1, 0}};
    sampler.TransformPoint(point, one, nullptr);
    EXPECT_NEAR(point[0], 6.0f, 1e-4f);
    EXPECT_DEATH(sampler.TransformPoint(point, map, nullptr), "boneMap.size\\(\\) == 1");
    EXPECT_DEATH(sampler.TransformPoint(point, {}, nullptr), "boneMap.size\\(\\) == 1");
}

TEST_F(AnimationSamplerTest, MaskedLayersShareResultsSizedOnce)
{
    // The second animation moves bone 5 (transform 2) to 30.
    const auto other = BuildFromFrames({DecodeFrame(m_base, {0, 0, X_ONLY}, {30})}, {4});
    const uint8_t mask[] = {1, 1, 0};
    MaskedKS5AnimationSampler sampler;
    sampler.m_transformMask = mask;
    sampler.m_animationInfo0 = Playing(m_moving);
    sampler.m_animationInfo1 = Playing(other);
    ClockAt(6);
    sampler.Update(m_labels, nullptr);
    EXPECT_EQ(sampler.m_layer0.m_transformData.GetBoneCount(), 6u) << "sized for both layers";
    EXPECT_EQ(sampler.m_layer1.m_transformData.GetBlock(), nullptr) << "layer 1 never allocates";
    const void* pBlock = sampler.m_layer0.m_transformData.GetBlock();

    const BoneMapEntry map[] = {{1, 0}, {5, 1}};
    std::vector<BoneTransform> bones(2);
    sampler.GetTransforms(bones, map, nullptr);
    ExpectBone(bones[0], Translation(15, 0, 0), 1e-4f);
    ExpectBone(bones[1], Translation(30, 0, 0), 1e-4f);

    ClockAt(9);
    sampler.Update(m_labels, nullptr);
    EXPECT_EQ(sampler.m_layer0.m_transformData.GetBlock(), pBlock);
    sampler.GetTransforms(bones, map, nullptr);
    ExpectBone(bones[0], Translation(20, 0, 0), 1e-4f);
    ExpectBone(bones[1], Translation(30, 0, 0), 1e-4f);
}

TEST_F(AnimationSamplerTest, Ks7SamplerCopiesOrBlendsInBothModes)
{
    const BoneMapEntry map[] = {{1, 1}, {9, 2}};
    const struct {
        const char* what;
        double cycles;
        bool wrap;
        float x;
    } cases[] = {
        {"between frames 1 and 2", 6, false, 15},
        {"held last frame: no next", 13, false, 20},
        {"wrapping to frame 0", 14, true, 0},
    };
    for (const bool async : {true, false}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (async ? " (asynchronous)" : " (direct)"));
            ClockAt(test.cycles);
            KS7AnimationSampler sampler;
            sampler.m_asyncUpdate = async;
            sampler.m_animInfo = Playing(m_moving, -1, 0, test.wrap);
            sampler.Update(m_labels, nullptr);
            EXPECT_TRUE(sampler.IsUpdated());
            std::vector<BoneTransform> bones(3, Translation(9, 9, 9));
            sampler.GetTransforms(bones, map, nullptr);
            ExpectBone(bones[1], Translation(test.x, 0, 0), 1e-4f);
            // Bone 9 lies beyond: the identity.
            ExpectBone(bones[2], BoneTransform::Identity());
        }
        ClockAt(6);
        KS7AnimationSampler idle;
        idle.m_asyncUpdate = async;
        idle.m_animInfo = Playing(m_moving);
        idle.m_animInfo.m_startTime = AnimationInfo::NOT_PLAYING;
        idle.Update(m_labels, nullptr);
        std::vector<BoneTransform> bones(3, Translation(9, 9, 9));
        idle.GetTransforms(bones, map, nullptr);
        ExpectBone(bones[1], BoneTransform::Identity());
    }
}

TEST_F(AnimationSamplerTest, Ks7LabelsBlendFromTheDefaultOrHold)
{
    // Frame 1 of `held` asks not to be blended away from (flag 2).
    const auto held = BuildFromFrames({DecodeFrame(m_base, {0, X_HELD_AWAY}, {8}), DecodeFrame(m_base, {0, X_ONLY}, {0})},
                                      {4, 4});
    const BoneMapEntry labelMap[] = {{2, 1}, {0, 2}};
    const float step = 8.0f * 8.0f / 255.0f;
    const struct {
        const char* what;
        vmk::shared_ptr<Animation> animation;
        double cycles;
        float value;
    } cases[] = {
        {"blended from the default", m_moving, 2, -0.5f * step},
        {"held for the whole frame", held, 2, -step},
        {"frame 1 blended towards frame 2 without the label", m_moving, 6, -0.5f * step},
        {"past the end: the last frame", m_moving, 13, 0.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ClockAt(test.cycles);
        KS7AnimationSampler sampler;
        sampler.m_animInfo = Playing(test.animation);
        std::vector<float> output(12, -1.0f);
        sampler.GetTransformData(output, labelMap, LabelKind::LABEL);
        EXPECT_NEAR(output[7], test.value, 1e-5f);
        EXPECT_EQ(output[3], 0.0f);
        EXPECT_EQ(output[11], 0.0f) << "label 0 is the default";
    }
    KS7AnimationSampler sampler;
    sampler.m_animInfo = Playing(m_moving);
    std::vector<float> output(12);
    const BoneMapEntry slotZero[] = {{2, 0}};
    EXPECT_DEATH(sampler.GetTransformData(output, slotZero, LabelKind::LABEL), "label slot of 0");
}

glm::mat4 GlmOf(const Matrix4x4& m)
{
    glm::mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = m.m[r][c];
        }
    }
    return out;
}

// S(j) in GLM's column vectors: the pose's model matrix (local matrices
// chained to the root) after the z flip after the inverse world bind.
glm::mat4 GlmSkinning(const std::vector<JointPose>& poses, const AnimBase& base, uint32_t bindID, size_t joint)
{
    const auto& bindPose = base.GetBindPose(bindID);
    auto local = [&poses](size_t j) {
        const JointPose& pose = poses[j];
        const glm::quat q(pose.rotation[3], pose.rotation[0], pose.rotation[1], pose.rotation[2]);
        glm::mat4 translate(1.0f), scale(1.0f);
        for (int c = 0; c < 3; ++c) {
            translate[3][c] = pose.translation[c];
            scale[c][c] = pose.scale[c];
        }
        return translate * scale * glm::mat4_cast(q);
    };
    glm::mat4 model = local(joint);
    for (int32_t parent = bindPose[joint].parentIndex; parent >= 0; parent = bindPose[size_t(parent)].parentIndex) {
        model = local(size_t(parent)) * model;
    }
    glm::mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    return model * flip * GlmOf(bindPose[joint].worldBindMatrixInverse);
}

TEST_F(AnimationSamplerTest, PoseSamplersSkinAsGlmDoes)
{
    const auto animation = KeyFrameAnimation();
    const AnimKeyFrameSet& set = *animation->m_keyFrameSet;
    const AnimBase& base = *set.GetBase();
    ASSERT_EQ(base.GetLabelJoints().size(), 2u);
    const BoneMapEntry map[] = {{0, 0}, {1, 1}, {7, 2}};

    for (const double cycles : {3.0, 3.4, 9.75}) {
        SCOPED_TRACE(cycles);
        ClockAt(cycles);
        SampledPoseAnimationSampler sampled;
        sampled.m_animationInfo = Playing(animation);
        sampled.Update(m_labels, nullptr);
        EXPECT_TRUE(sampled.IsUpdated());
        std::vector<BoneTransform> bones(3, Translation(9, 9, 9));
        sampled.GetTransforms(bones, map, nullptr);
        const std::vector<JointPose> poses(sampled.m_latestPoses.begin(), sampled.m_latestPoses.end());
        for (size_t label = 0; label < 2; ++label) {
            const glm::mat4 expected = GlmSkinning(poses, base, set.GetBindID(), size_t(base.GetLabelJoints()[label]));
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(bones[label].rows[r][c], expected[r][c], 1e-4f) << "label " << label;
                }
            }
        }
        // Label 7 has no joint.
        ExpectBone(bones[2], BoneTransform::Identity());

        // At whole frames the realtime sampler agrees with the pre-sampled
        // frames.
        RealtimePoseAnimationSampler realtime;
        realtime.m_animationInfo = Playing(animation);
        realtime.Update(m_labels, nullptr);
        std::vector<BoneTransform> exact(3);
        realtime.GetTransforms(exact, map, nullptr);
        if (cycles == 3.0) {
            for (size_t i = 0; i < 3; ++i) {
                ExpectBone(exact[i], bones[i], 1e-3f);
            }
        }
        float point[3] = {0.5f, -1.0f, 2.0f};
        float expectedPoint[3] = {0.5f, -1.0f, 2.0f};
        exact[1].TransformPoint(expectedPoint);
        const BoneMapEntry one[] = {{1, 5}};
        realtime.TransformPoint(point, one, nullptr);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(point[c], expectedPoint[c], 1e-4f);
        }
    }

    RealtimePoseAnimationSampler realtime;
    realtime.m_animationInfo = Playing(animation);
    std::vector<float> labels(12, -1.0f);
    realtime.GetTransformData(labels, {}, LabelKind::LABEL);
    EXPECT_EQ(labels, std::vector<float>(12, 0.0f));
    std::vector<float> billboards(16, -1.0f);
    SampledPoseAnimationSampler().GetTransformData(billboards, {}, LabelKind::BILLBOARD);
    EXPECT_EQ(billboards, std::vector<float>({0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
    float point[3] = {};
    const BoneMapEntry two[] = {{0, 0}, {1, 1}};
    EXPECT_DEATH(realtime.TransformPoint(point, two, nullptr), "boneMap.size\\(\\) == 1");
}

TEST_F(AnimationSamplerTest, BlendTreeSkinsTheRootsPoses)
{
    // One joint with an identity bind matrix.
    Ks5BaseDesc desc;
    desc.kinds = {0, 1};
    desc.labels = {{0}, {0}};
    desc.joints = {zun::testcontent::Ks5JointDesc{-1, {zun::testcontent::IdentityRows()}, {}}};
    desc.originJoints = {0};
    SkeletonBlendTreeNode skeleton;
    skeleton.m_skeleton.base = DecodeBase(desc, 30);
    BlendTreeNode* pRoot = &skeleton;
    BlendTreeAnimationSampler sampler;
    sampler.m_ppRoot = &pRoot;
    sampler.m_jointPoses.resize(1);
    JointPose& pose = sampler.m_jointPoses[0];
    pose.scale[0] = pose.scale[1] = pose.scale[2] = 1.0f;
    sampler.Update(m_labels, nullptr);
    ASSERT_EQ(sampler.m_boneTransforms.size(), 1u);
    const BoneMapEntry map[] = {{0, 0}, {3, 1}};
    std::vector<BoneTransform> bones(2, Translation(9, 9, 9));
    sampler.GetTransforms(bones, map, nullptr);
    // The two z flips cancel.
    ExpectBone(bones[0], BoneTransform::Identity());
    // Label 3 is beyond the skeleton.
    ExpectBone(bones[1], BoneTransform::Identity());

    // The skeleton node leaves the poses; the matrices follow them.
    pose.translation[0] = 1.0f;
    pose.translation[1] = 2.0f;
    pose.translation[2] = 3.0f;
    sampler.Update(m_labels, nullptr);
    float point[3] = {0, 0, 0};
    const BoneMapEntry label0[] = {{0, 0}};
    sampler.TransformPoint(point, label0, nullptr);
    EXPECT_NEAR(point[0], 1.0f, 1e-5f);
    EXPECT_NEAR(point[1], 2.0f, 1e-5f);
    EXPECT_NEAR(point[2], 3.0f, 1e-5f);
    const BoneMapEntry label3[] = {{3, 0}};
    sampler.TransformPoint(point, label3, nullptr);
    EXPECT_NEAR(point[0], 1.0f, 1e-5f) << "unchanged";

    std::vector<float> billboards(8, -1.0f);
    sampler.GetTransformData(billboards, {}, LabelKind::BILLBOARD);
    EXPECT_EQ(billboards, std::vector<float>({0, 0, 1, 1, 0, 0, 0, 0}));

    // An animation node plays as the sampled pose sampler does.
    const auto animation = KeyFrameAnimation();
    AnimationBlendTreeNode node;
    node.m_skeleton.base = animation->m_keyFrameSet->GetBase();
    node.m_skeleton.bindPoseIndex = animation->m_keyFrameSet->GetBindID();
    BlendTreeNode* pNode = &node;
    sampler.m_ppRoot = &pNode;
    EXPECT_DEATH(sampler.Update(m_labels, nullptr), "base != nullptr");

    node.m_animationInfo = Playing(animation);
    ClockAt(4.5);
    sampler.Update(m_labels, nullptr);
    SampledPoseAnimationSampler reference;
    reference.m_animationInfo = Playing(animation);
    reference.Update(m_labels, nullptr);
    const BoneMapEntry both[] = {{0, 0}, {1, 1}};
    std::vector<BoneTransform> fromTree(2), fromSampler(2);
    sampler.GetTransforms(fromTree, both, nullptr);
    reference.GetTransforms(fromSampler, both, nullptr);
    ExpectBone(fromTree[0], fromSampler[0]);
    ExpectBone(fromTree[1], fromSampler[1]);

    sampler.Reset();
    EXPECT_EQ(sampler.m_ppRoot, nullptr);
    EXPECT_EQ(sampler.m_boneTransforms.size(), 2u) << "storage is kept";
}

} // namespace
