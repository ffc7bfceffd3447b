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

} // namespace zun::graphics::testing_animation
