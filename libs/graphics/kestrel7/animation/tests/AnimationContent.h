#pragma once
// Kestrel5 bases and frames decoded from bytes the test writer made, and the
// animations built from them, for the frame, animation and sampler tests.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zun::graphics::testing_animation {

inline vmk::shared_ptr<AnimBase> DecodeBase(const testcontent::Ks5BaseDesc& desc, int32_t id = 1)
{
    const testcontent::Bytes bytes = testcontent::WriteKs5Base(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    auto base = AnimBase::Create(id, packet);
    EXPECT_TRUE(base->IsLoaded()) << base->GetRefusal();
    return base;
}

// A frame of the base: per transform its flag byte (0: no record) and the
// values in file order.
inline vmk::shared_ptr<AnimationFrameKS5> DecodeFrame(const vmk::shared_ptr<AnimBase>& base,
                                                      std::vector<uint8_t> flags, std::vector<int32_t> values)
{
    testcontent::Ks5FrameDesc desc;
    desc.baseId = uint16_t(base->GetId());
    desc.flags = std::move(flags);
    desc.values = std::move(values);
    const testcontent::Bytes bytes = testcontent::WriteKs5Frame(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    auto frame = AnimationFrameKS5::Create(base, packet);
    EXPECT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
    return frame;
}

inline vmk::shared_ptr<Animation> BuildFromFrames(const std::vector<vmk::shared_ptr<AnimationFrameKS5>>& frames,
                                                  const std::vector<uint32_t>& durations,
                                                  const std::vector<LabelCentre>& labelTable = {})
{
    auto animation = Animation::Create();
    EXPECT_TRUE(animation->Construct(frames, durations, labelTable, nullptr));
    return animation;
}

inline void ExpectBone(const BoneTransform& actual, const BoneTransform& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual.rows[r][c], expected.rows[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

inline BoneTransform Translation(float x, float y, float z)
{
    BoneTransform bone = BoneTransform::Identity();
    bone.rows[3][0] = x;
    bone.rows[3][1] = y;
    bone.rows[3][2] = z;
    return bone;
}

// A keyframe curve along a line from (from, a) to (to, b), and one that
// holds a value.
inline testcontent::CurveDesc Line(int16_t from, float a, int16_t to, float b)
{
    testcontent::CurveDesc curve;
    const float slope = (b - a) / float(to - from);
    curve.keys = {{from, a, 1.0f, slope, 1.0f, slope}, {to, b, 1.0f, slope, 1.0f, slope}};
    return curve;
}

inline testcontent::CurveDesc Constant(float value)
{
    testcontent::CurveDesc curve;
    curve.keys = {{0, value, 1.0f, 0.0f, 1.0f, 0.0f}};
    return curve;
}

inline testcontent::SkeletalEntryDesc Entry(uint8_t kind, int32_t transform, uint8_t channel,
                                            testcontent::CurveDesc curve = {})
{
    testcontent::SkeletalEntryDesc entry;
    entry.type = kind;
    entry.index = transform;
    entry.channel = channel;
    entry.curve = std::move(curve);
    return entry;
}

// Base 20 of the keyframe tests: joint 0 (at (1, 2, 3)) behind ORIGIN 0
// with TRANSLATE 1, ROTATE 2 and SCALE 3, all on label 0; joint 1 (a
// quarter turn about x at (4, 0, 0), child of joint 0) behind ORIGIN 4 with
// TRANSLATE 5 and ROTATE 6 on label 1.
inline testcontent::Ks5BaseDesc TwoJointBase()
{
    testcontent::Ks5BaseDesc base;
    base.kinds = {0, 1, 2, 3, 0, 1, 2};
    base.labels = {{0}, {0}, {0}, {0}, {1}, {1}, {1}};
    base.joints = {testcontent::Ks5JointDesc{-1, {testcontent::IdentityRows(1, 2, 3)}, {}},
                   testcontent::Ks5JointDesc{0, {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 4, 0, 0, 1}}, {}}};
    base.originJoints = {0, 1};
    return base;
}

// Frames 0..endFrame: joint 0 moves along x from 0 to 10 and turns about z
// from 0 to 1; joint 1 turns 0.5 about x.
inline testcontent::SkeletalAnimDesc MovingSet(uint16_t endFrame = 10)
{
    testcontent::SkeletalAnimDesc desc;
    desc.baseId = 20;
    desc.startFrame = 0;
    desc.endFrame = endFrame;
    desc.entries = {Entry(1, 1, 1, Line(0, 0.0f, 10, 10.0f)), Entry(2, 2, 3, Line(0, 0.0f, 10, 1.0f)),
                    Entry(2, 6, 1, Constant(0.5f))};
    return desc;
}

} // namespace zun::graphics::testing_animation
