// Keyframe sets through the client's resource provider: held-back files,
// entries and their curve counts, refusals that answer MISSING for good,
// joint poses sampled from curves and bind poses, and kestrel5 frames
// sampled from a set.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyInfinity.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::DataStatus;
using zun::graphics::AnimationFrameKS5;
using zun::graphics::AnimKeyCurveCacheSet;
using zun::graphics::AnimKeyFrameSet;
using zun::graphics::AnimKeyInfinity;
using zun::graphics::FrameTransform;
using zun::graphics::JointPose;
using zun::testcontent::Bytes;
using zun::testcontent::CurveDesc;
using zun::testcontent::IdentityRows;
using zun::testcontent::Ks5BaseDesc;
using zun::testcontent::Ks5JointDesc;
using zun::testcontent::SkeletalAnimDesc;
using zun::testcontent::SkeletalEntryDesc;
using zun::testcontent::WriteKeyFrameSet;
using zun::testcontent::WriteKs5Base;

// Transforms of base 20: joint 0 behind ORIGIN 0 (TRANSLATE 1, ROTATE 2,
// SCALE 3), joint 1 behind ORIGIN 4 (ALPHA 5 only), joint 2 behind ORIGIN
// 6 (TRANSLATE 7, ROTATE 8, BILLBOARD_ROTATE 9, BILLBOARD_TRANSLATE 10).
constexpr int32_t K_ORIGIN = 0, K_TRANSLATE = 1, K_ROTATE = 2, K_SCALE = 3, K_ALPHA = 5, K_SECOND_TRANSLATE = 7,
                  K_BILLBOARD_ROTATE = 9, K_BILLBOARD_TRANSLATE = 10;

CurveDesc Line(int16_t from, float a, int16_t to, float b, uint8_t pre = 0)
{
    CurveDesc curve;
    curve.preInfinity = pre;
    const float slope = (b - a) / float(to - from);
    curve.keys = {{from, a, 1.0f, slope, 1.0f, slope}, {to, b, 1.0f, slope, 1.0f, slope}};
    return curve;
}

CurveDesc Constant(float value)
{
    CurveDesc curve;
    curve.keys = {{0, value, 1.0f, 0.0f, 1.0f, 0.0f}};
    return curve;
}

SkeletalEntryDesc Entry(uint8_t kind, int32_t transform, uint8_t channel, CurveDesc curve = {})
{
    SkeletalEntryDesc entry;
    entry.type = kind;
    entry.index = transform;
    entry.channel = channel;
    entry.curve = std::move(curve);
    return entry;
}

SkeletalAnimDesc SetOn(uint16_t baseId, std::vector<SkeletalEntryDesc> entries)
{
    SkeletalAnimDesc desc;
    desc.baseId = baseId;
    desc.startFrame = 0;
    desc.endFrame = 10;
    desc.entries = std::move(entries);
    return desc;
}

class AnimKeyFrameSetTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        Ks5BaseDesc base;
        base.kinds = {0, 1, 2, 3, 0, 5, 0, 1, 2, 9, 8};
        // Joint 0 sits at (1, 2, 3); joint 2 is turned a quarter about x
        // (y to z) at (4, 0, 0).
        base.joints = {Ks5JointDesc{-1, {IdentityRows(1, 2, 3)}, {}}, Ks5JointDesc{0, {IdentityRows()}, {}},
                       Ks5JointDesc{0, {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 4, 0, 0, 1}}, {}}};
        base.originJoints = {0, 1, 2};
        m_bases.AddFile(20, 0, WriteKs5Base(base));
        Ks5BaseDesc refused;
        refused.kinds = {12};
        m_bases.AddFile(21, 0, WriteKs5Base(refused));

        // Set 1: translation x along a line from 1 to 11 (cycling before
        // it), y without keys, z held at 5; a z turn; scale curves from
        // an entry of kind 4 then kind 1 (the first keeps one curve).
        m_keyFrames.AddFile(1, 0,
                            WriteKeyFrameSet(SetOn(20, {Entry(1, K_TRANSLATE, 1, Line(2, 1.0f, 10, 9.0f,
                                                                                      AnimKeyInfinity::CYCLE)),
                                                        Entry(1, K_TRANSLATE, 2), Entry(1, K_TRANSLATE, 6, Constant(5)),
                                                        Entry(2, K_ROTATE, 3, Constant(0.6f)),
                                                        Entry(4, K_ALPHA, 16, Constant(0.25f)),
                                                        Entry(1, K_ALPHA, 1, Constant(0.5f)),
                                                        Entry(3, K_SCALE, 13, Constant(9)),
                                                        Entry(3, K_SCALE, 5, Constant(2)),
                                                        Entry(1, K_BILLBOARD_ROTATE, 3, Constant(0.7f)),
                                                        Entry(1, K_BILLBOARD_TRANSLATE, 2, Constant(6))})));
        // Sets 2 to 4: one turn about x, y or z.
        for (uint8_t axis = 0; axis < 3; ++axis) {
            m_keyFrames.AddFile(2 + axis, 0,
                                WriteKeyFrameSet(SetOn(20, {Entry(2, K_ROTATE, uint8_t(7 + axis), Constant(0.8f))})));
        }
        // Set 5: curves on an ORIGIN transform.
        m_keyFrames.AddFile(5, 0, WriteKeyFrameSet(SetOn(20, {Entry(1, K_ORIGIN, 1, Constant(1))})));
    }

    vmk::shared_ptr<AnimKeyFrameSet> Make(uint32_t id)
    {
        return AnimKeyFrameSet::Create(id, &m_provider, &m_baseArchive, &m_keyFrameArchive);
    }

    vmk::shared_ptr<AnimKeyFrameSet> Loaded(uint32_t id)
    {
        auto set = Make(id);
        for (int i = 0; i < 4 && set->Load() == DataStatus::NOTLOADED; ++i) {
            m_loader.Update();
        }
        EXPECT_EQ(set->Load(), DataStatus::READY);
        return set;
    }

    std::vector<JointPose> Sample(const AnimKeyFrameSet& set, float t)
    {
        AnimKeyCurveCacheSet caches(set);
        std::vector<JointPose> poses(uint32_t(set.GetJointCount()));
        set.Sample(set.GetJointCount(), poses, caches, t);
        return poses;
    }
};

TEST_F(AnimKeyFrameSetTest, LoadsStepByStepReusingTheFetchedFile)
{
    Open();
    m_loader.SetImmediate(false);
    const auto set = Make(1);
    EXPECT_EQ(set->Load(), DataStatus::NOTLOADED);
    m_loader.Update(); // the keyframe file
    EXPECT_EQ(set->Load(), DataStatus::NOTLOADED) << "the base is on its way";
    EXPECT_FALSE(set->IsLoaded());
    m_loader.Update(); // the base
    ASSERT_EQ(set->Load(), DataStatus::READY);
    EXPECT_EQ(m_provider.Count(m_provider.fetches, KEYFRAMES, 1), 1);
    EXPECT_EQ(set->GetStartFrame(), 0);
    EXPECT_EQ(set->GetEndFrame(), 10);
    EXPECT_EQ(set->GetBase()->GetId(), 20);
    EXPECT_EQ(set->GetJointCount(), 3);
    const auto& curves = set->GetCurves();
    ASSERT_EQ(curves.size(), 11u);
    EXPECT_EQ(curves[K_TRANSLATE].size(), 3u);
    // Kind 4 came first on the ALPHA transform: one curve; the kind 1
    // entry after it wrote that curve.
    ASSERT_EQ(curves[K_ALPHA].size(), 1u);
    EXPECT_EQ(curves[K_ALPHA][0].m_keys[0].m_value, 0.5f);
    // Kind 3 on channel 13 is read and dropped.
    EXPECT_FALSE(curves[K_SCALE][0].HasKeys());
    EXPECT_TRUE(curves[K_SCALE][1].HasKeys());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(AnimKeyFrameSetTest, SampledPosesTakeCurvesAndBindValues)
{
    Open();
    const auto set = Loaded(1);
    const std::vector<JointPose> poses = Sample(*set, 4.0f);
    // Joint 0: x from its line, y from the bind pose (its curve has no
    // keys), z held and negated.
    EXPECT_FLOAT_EQ(poses[0].translation[0], 3.0f);
    EXPECT_FLOAT_EQ(poses[0].translation[1], 2.0f);
    EXPECT_FLOAT_EQ(poses[0].translation[2], -5.0f);
    EXPECT_EQ(poses[0].translation[3], 1.0f);
    EXPECT_FLOAT_EQ(poses[0].scale[0], 1.0f);
    EXPECT_FLOAT_EQ(poses[0].scale[1], 2.0f);
    // The z turn of 0.6 on an unturned bind pose.
    const glm::quat expected = glm::angleAxis(0.6f, glm::vec3(0, 0, 1));
    const float dot = poses[0].rotation[0] * expected.x + poses[0].rotation[1] * expected.y +
                      poses[0].rotation[2] * expected.z + poses[0].rotation[3] * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    // Joint 1 has no joint transforms.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(poses[1].rotation[c], c == 3 ? 1.0f : 0.0f);
        EXPECT_EQ(poses[1].translation[c], 0.0f);
        EXPECT_EQ(poses[1].scale[c], 1.0f);
    }
    // Joint 2: bind translation, z negated; its quarter turn about x sits
    // where the angles' cosine is below 0.005, so the third angle is 0 and
    // the rotation is that of the inverse bind matrix.
    EXPECT_FLOAT_EQ(poses[2].translation[0], 4.0f);
    EXPECT_EQ(poses[2].translation[2], -0.0f);
    const glm::quat quarter = glm::angleAxis(float(-M_PI / 2), glm::vec3(1, 0, 0));
    const float quarterDot = poses[2].rotation[0] * quarter.x + poses[2].rotation[1] * quarter.y +
                             poses[2].rotation[2] * quarter.z + poses[2].rotation[3] * quarter.w;
    EXPECT_NEAR(std::fabs(quarterDot), 1.0f, 1e-5f);

    // Before the line's first key: its value one frame before, by its
    // cycling mode (the value at 9), not the first key's value.
    EXPECT_FLOAT_EQ(Sample(*set, 0.0f)[0].translation[0], 8.0f);
    // After its last key: the value one frame after (constant: the last).
    EXPECT_FLOAT_EQ(Sample(*set, 30.0f)[0].translation[0], 9.0f);
}

TEST_F(AnimKeyFrameSetTest, SingleAxisTurnsFollowTheirSigns)
{
    Open();
    // x and y angles turn the other way round from z.
    const glm::vec3 axes[3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const auto set = Loaded(2 + axis);
        const JointPose pose = Sample(*set, 1.0f)[0];
        const glm::quat expected = glm::angleAxis(0.8f, axes[axis]);
        const float dot = pose.rotation[0] * expected.x + pose.rotation[1] * expected.y +
                          pose.rotation[2] * expected.z + pose.rotation[3] * expected.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    }
}

TEST_F(AnimKeyFrameSetTest, RefusedSetsAnswerMissingForGood)
{
    const auto set = [](std::vector<SkeletalEntryDesc> entries, auto change) {
        SkeletalAnimDesc desc = SetOn(20, std::move(entries));
        change(desc);
        return WriteKeyFrameSet(desc);
    };
    const auto same = [](SkeletalAnimDesc&) {};
    CurveDesc backwards = Constant(1);
    backwards.keys[0].inTanX = -1.0f;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"an entry kind of 5", set({Entry(5, K_ALPHA, 1)}, same)},
        {"a transform past the base", set({Entry(1, 11, 1)}, same)},
        {"a negative transform", set({Entry(1, -1, 1)}, same)},
        {"channel 0", set({Entry(1, K_TRANSLATE, 0)}, same)},
        {"channel 17", set({Entry(1, K_TRANSLATE, 17)}, same)},
        {"a channel past the transform's curves", set({Entry(4, K_ALPHA, 1), Entry(1, K_ALPHA, 2)}, same)},
        {"a kind 0 transform with a curve", set({Entry(0, K_ALPHA, 1)}, same)},
        {"an end frame before the start", set({}, [](SkeletalAnimDesc& s) { s.startFrame = 11; })},
        {"a bind pose the base lacks", set({}, [](SkeletalAnimDesc& s) { s.poseIndex = 1; })},
        {"a base that does not exist", set({}, [](SkeletalAnimDesc& s) { s.baseId = 99; })},
        {"a refused base", set({}, [](SkeletalAnimDesc& s) { s.baseId = 21; })},
        {"a key pointing backwards", set({Entry(1, K_TRANSLATE, 1, backwards)}, same)},
        {"an empty file", Bytes{}},
        {"a header cut short", Bytes{1, 0}},
    };
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        m_keyFrames.AddFile(int32_t(100 + i), 0, cases[i].bytes);
    }
    Open();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint64_t warnings = Warnings().size();
        const auto refused = Make(100 + i);
        const DataStatus* status = refused->Load();
        for (int tick = 0; tick < 4 && status == DataStatus::NOTLOADED; ++tick) {
            m_loader.Update();
            status = refused->Load();
        }
        EXPECT_EQ(status, DataStatus::MISSING);
        EXPECT_GT(Warnings().size(), warnings);
        const uint64_t after = Warnings().size();
        const uint64_t requests = m_provider.requests.size();
        EXPECT_EQ(refused->Load(), DataStatus::MISSING);
        EXPECT_EQ(Warnings().size(), after);
        EXPECT_EQ(m_provider.requests.size(), requests);
        EXPECT_FALSE(refused->IsLoaded());
    }
    EXPECT_EQ(Make(300)->Load(), DataStatus::MISSING) << "a set that does not exist";
}

TEST_F(AnimKeyFrameSetTest, FramesSampledFromASet)
{
    Open();
    const auto set = Loaded(1);
    AnimKeyCurveCacheSet caches(*set);
    const auto frame = AnimationFrameKS5::Create(set->GetBase(), *set, caches, 4.0f);
    ASSERT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
    // Records for the transforms with curves, in order.
    std::vector<int32_t> transforms;
    for (const FrameTransform& record : frame->GetTransforms()) {
        transforms.push_back(record.m_transform);
    }
    EXPECT_EQ(transforms, (std::vector<int32_t>{K_TRANSLATE, K_ROTATE, K_SCALE, K_ALPHA, K_BILLBOARD_ROTATE,
                                                K_BILLBOARD_TRANSLATE}));
    const FrameTransform& translate = frame->GetTransforms()[0];
    // Joint 0's bind pose moves by (1, 2, 3) and its world matrix flips z:
    // (3, bind 2, 5) less (1, 2, 3) is (2, 0, 2), then z flipped.
    EXPECT_FLOAT_EQ(translate.value[0], 2.0f);
    EXPECT_FLOAT_EQ(translate.value[1], 0.0f);
    EXPECT_FLOAT_EQ(translate.value[2], -2.0f);
    EXPECT_FLOAT_EQ(translate.origin[0], 1.0f);
    EXPECT_FLOAT_EQ(translate.origin[2], -3.0f);
    const FrameTransform& rotate = frame->GetTransforms()[1];
    const zun::Quaternion fromAngles = AnimationFrameKS5::RotationOf(rotate.value, rotate.cosines);
    EXPECT_FLOAT_EQ(rotate.rotation.w, fromAngles.w);
    // Billboard rotation: the third curve's value, unscaled; billboard
    // translation: y negated.
    EXPECT_FLOAT_EQ(frame->GetTransforms()[4].value[0], 0.7f);
    EXPECT_FLOAT_EQ(frame->GetTransforms()[5].value[1], -6.0f);
    EXPECT_EQ(frame->GetTransforms()[5].originTransform, -1);

    // Before every key: each curve's value one frame before its keys.
    AnimKeyCurveCacheSet early(*set);
    const auto before = AnimationFrameKS5::Create(set->GetBase(), *set, early, -5.0f);
    ASSERT_TRUE(before->IsLoaded());
    EXPECT_FLOAT_EQ(before->GetTransforms()[0].value[0], 8.0f - 1.0f);

    const auto originSet = Loaded(5);
    AnimKeyCurveCacheSet originCaches(*originSet);
    const auto refused = AnimationFrameKS5::Create(originSet->GetBase(), *originSet, originCaches, 0.0f);
    EXPECT_FALSE(refused->IsLoaded());
}

} // namespace
