// Kestrel7 frames converted from kestrel5 frames: pivots, scale, rotation,
// label scales, interpolation flags and the id limits; copying and blending
// frames through bone maps; and a pair of kestrel5 frames applied with and
// without a mask.

#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/graphics/kestrel7/animation/AnimationTransforms.h"
#include "libs/graphics/kestrel7/animation/KS5FramePair.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::graphics::AnimationFrameKS5;
using zun::graphics::AnimationFrameKS7;
using zun::graphics::AnimBase;
using zun::graphics::ApplyKS5FramePair;
using zun::graphics::BoneMapEntry;
using zun::graphics::BoneTransform;
using zun::graphics::LabelCentre;
using zun::graphics::VertexTransformData;
using zun::graphics::testing_animation::DecodeBase;
using zun::graphics::testing_animation::DecodeFrame;
using zun::graphics::testing_animation::ExpectBone;
using zun::graphics::testing_animation::Translation;
using zun::testcontent::Ks5BaseDesc;

// Transforms: 0 ORIGIN {0}, 1 SCALE {0}, 2 ROTATE {0}, 3 TRANSLATE {1},
// 4 ALPHA {2}, 5 COLOUR {2}, 6 BILLBOARD_TRANSLATE {1}, 7 TRANSLATE {799},
// 8 TRANSLATE {800}, 9 ALPHA {400}, 10 BILLBOARD_SCALE {400}, 11 NONE {3},
// 12 TRANSLATE without labels.
constexpr uint32_t T_COUNT = 13;

vmk::shared_ptr<AnimBase> FrameBase()
{
    Ks5BaseDesc desc;
    desc.kinds = {0, 3, 2, 1, 5, 7, 8, 1, 1, 5, 10, 4, 1};
    desc.labels = {{0}, {0}, {0}, {1}, {2}, {2}, {1}, {799}, {800}, {400}, {400}, {3}, {}};
    return DecodeBase(desc);
}

// Flag byte: components x, y, z present (bits 0-2), interpolation (3-4).
constexpr uint8_t X = 1, XYZ = 7, INTERPOLATION_ONLY = 8;
constexpr uint8_t Interpolation(uint8_t flags, int value)
{
    return uint8_t(flags | (value << 3));
}

std::vector<uint8_t> Flags(std::initializer_list<std::pair<uint32_t, uint8_t>> records)
{
    std::vector<uint8_t> flags(T_COUNT, 0);
    for (const auto& [transform, flag] : records) {
        flags[transform] = flag;
    }
    return flags;
}

// Label 0 sits at (1, 0, 0).
const std::vector<LabelCentre> LABELS = {{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

class AnimationFrameKS7Test : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    vmk::shared_ptr<AnimationFrameKS7> Convert(std::vector<uint8_t> flags, std::vector<int32_t> values)
    {
        return AnimationFrameKS7::Create(DecodeFrame(m_base, std::move(flags), std::move(values)), 4, LABELS, false);
    }

    vmk::shared_ptr<AnimBase> m_base = FrameBase();
};

TEST_F(AnimationFrameKS7Test, RecordsApplyInOrderAboutTheirPivot)
{
    // ORIGIN (value 0) sets the pivot to label 0's centre; SCALE 2 about it.
    const auto scaled = Convert(Flags({{0, INTERPOLATION_ONLY}, {1, XYZ}}), {256, 256, 256});
    ASSERT_FALSE(scaled->IsRefused());
    EXPECT_EQ(scaled->GetMaxBoneId(), 0);
    EXPECT_EQ(scaled->GetEndTime(), 4);
    ASSERT_EQ(scaled->GetTransforms().GetBoneCount(), 1u);
    ExpectBone(scaled->GetTransforms().Bones()[0], {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}}});

    // A quarter turn about z after the ORIGIN: the ROTATE record has no
    // ORIGIN transform of its own and reuses the pivot (1, 0, 0).
    const auto turned = Convert(Flags({{0, INTERPOLATION_ONLY}, {2, 4}}), {16383, 0});
    ExpectBone(turned->GetTransforms().Bones()[0], {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, -1, 0}}}, 1e-3f);
}

TEST_F(AnimationFrameKS7Test, LabelsFlagsAndClasses)
{
    // ALPHA 8 in the stored scale, COLOUR in 64ths and 256ths, a billboard
    // move, and a TRANSLATE whose interpolation value 3 sets both flags.
    const auto frame = Convert(Flags({{3, Interpolation(X, 3)}, {4, X}, {5, XYZ}, {6, 3}, {11, X}, {12, X}}),
                               {5, 8, 64, 0, 64, 0, 256, 0, 2, 3, 9, 9});
    ASSERT_FALSE(frame->IsRefused());
    EXPECT_TRUE(frame->HasAlpha());
    EXPECT_TRUE(frame->HasColour());
    const auto labels = frame->GetTransforms().Labels();
    ASSERT_EQ(labels.size(), 12u);
    EXPECT_FLOAT_EQ(labels[8 + 3], -8.0f * 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(labels[8 + 0], 1.0f);
    EXPECT_FLOAT_EQ(labels[8 + 1], 1.0f);
    EXPECT_FLOAT_EQ(labels[8 + 2], 1.0f);
    const auto billboards = frame->GetTransforms().BillboardLabels();
    ASSERT_EQ(billboards.size(), 16u);
    EXPECT_EQ(billboards[8], 2.0f);
    EXPECT_EQ(billboards[9], 3.0f);
    EXPECT_EQ(billboards[10], 1.0f) << "billboard scale default";
    ExpectBone(frame->GetTransforms().Bones()[1], Translation(5, 0, 0));
    ASSERT_EQ(frame->GetBoneFlags().size(), 2u);
    EXPECT_EQ(frame->GetBoneFlags()[1], 3);
    EXPECT_EQ(frame->GetBoneFlags()[0], 0);
    EXPECT_EQ(frame->GetLabelFlags()[2], 0);
}

TEST_F(AnimationFrameKS7Test, IdsAtTheLimitsAreRefused)
{
    const struct {
        const char* what;
        uint32_t transform;
        bool refused;
    } cases[] = {
        {"bone 799", 7, false},
        {"bone 800", 8, true},
        {"label 400", 9, true},
        {"billboard label 400", 10, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto frame = Convert(Flags({{test.transform, X}}), {1});
        EXPECT_EQ(frame->IsRefused(), test.refused);
        EXPECT_EQ(frame->GetMaxBoneId(), test.refused ? -1 : 799);
        EXPECT_EQ(frame->GetTransforms().GetBoneCount(), test.refused ? 0u : 800u);
    }
    EXPECT_EQ(Warnings().size(), 3u);
}

TEST_F(AnimationFrameKS7Test, AFrameNotLoadedStaysEmpty)
{
    zun::testcontent::Ks5FrameDesc desc;
    desc.flags.assign(T_COUNT + 1, 1);
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteKs5Frame(desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    const auto source = AnimationFrameKS5::Create(m_base, packet);
    ASSERT_FALSE(source->IsLoaded());
    const auto frame = AnimationFrameKS7::Create(source, 1, LABELS, false);
    EXPECT_FALSE(frame->IsRefused());
    EXPECT_EQ(frame->GetMaxBoneId(), -1);
    EXPECT_EQ(frame->GetTransforms().GetBoneCount(), 0u);
    EXPECT_TRUE(frame->GetBoneFlags().empty());
}

TEST_F(AnimationFrameKS7Test, CopiesAndBlendsThroughBoneMaps)
{
    // Bone 1 moves from 10 to 20 in x; in `held` the current frame asks not
    // to be blended away from (flag 2).
    const auto from = Convert(Flags({{3, X}}), {10});
    const auto to = Convert(Flags({{3, X}}), {20});
    const auto held = Convert(Flags({{3, Interpolation(X, 2)}}), {10});
    const auto blocked = Convert(Flags({{3, Interpolation(X, 1)}}), {20});

    std::vector<BoneTransform> out(4, Translation(9, 9, 9));
    AnimationFrameKS7::CopyTransforms(*from, out, {});
    ExpectBone(out[0], BoneTransform::Identity());
    // An empty map writes only slot 0.
    ExpectBone(out[1], Translation(9, 9, 9));

    const BoneMapEntry map[] = {{1, 2}, {7, 3}};
    AnimationFrameKS7::CopyTransforms(*from, out, map);
    ExpectBone(out[2], Translation(10, 0, 0));
    // Bone 7 lies beyond the frame.
    ExpectBone(out[3], BoneTransform::Identity());

    const struct {
        const char* what;
        const AnimationFrameKS7* pCurrent;
        const AnimationFrameKS7* pNext;
        float t;
        float x;
    } cases[] = {
        {"start", from.get(), to.get(), 0.0f, 10},     {"middle", from.get(), to.get(), 0.25f, 12.5f},
        {"end", from.get(), to.get(), 1.0f, 20},       {"held away from", held.get(), to.get(), 0.75f, 10},
        {"held towards", from.get(), blocked.get(), 0.75f, 10},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<BoneTransform> blended(4, Translation(9, 9, 9));
        AnimationFrameKS7::BlendTransforms(*test.pCurrent, blended, *test.pNext, map, test.t);
        ExpectBone(blended[0], Translation(9, 9, 9));
        ExpectBone(blended[2], Translation(test.x, 0, 0));
        ExpectBone(blended[3], BoneTransform::Identity());
        std::vector<BoneTransform> all(2);
        AnimationFrameKS7::BlendAllTransforms(*test.pCurrent, all, *test.pNext, test.t);
        ExpectBone(all[1], Translation(test.x, 0, 0));
        ExpectBone(all[0], BoneTransform::Identity());
    }
}

TEST_F(AnimationFrameKS7Test, FramePairsBlendRecordsAndHonourTheMask)
{
    // Base: 0 ORIGIN {0}, 1 TRANSLATE {0}, 2 SCALE {0}.
    Ks5BaseDesc desc;
    desc.kinds = {0, 1, 3};
    desc.labels = {{0}, {0}, {0}};
    const auto base = DecodeBase(desc, 2);
    const auto both = DecodeFrame(base, {INTERPOLATION_ONLY, X, XYZ}, {5, 256, 256, 256});
    const auto scaleOnly = DecodeFrame(base, {INTERPOLATION_ONLY, 0, XYZ}, {256, 256, 256});
    const auto moveOnly = DecodeFrame(base, {0, X}, {10});
    const auto none = DecodeFrame(base, {}, {});
    const uint8_t mask[] = {0, 0, 1};

    const struct {
        const char* what;
        const AnimationFrameKS5* pCurrent;
        const AnimationFrameKS5* pNext;
        bool masked;
        float t;
        BoneTransform expected;
    } cases[] = {
        // Moved to 5, then scaled about (1, 0, 0): (5 - 1) 2 + 1.
        {"unmasked", both.get(), both.get(), false, 0.5f, {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {9, 0, 0}}}},
        // The mask drops the TRANSLATE; the ORIGIN still sets the pivot.
        {"masked", both.get(), both.get(), true, 0.5f, {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}}}},
        // Only in the next frame: from the unit scale towards 2.
        {"from the default", none.get(), scaleOnly.get(), false, 0.5f,
         {{{1.5f, 0, 0}, {0, 1.5f, 0}, {0, 0, 1.5f}, {-0.5f, 0, 0}}}},
        {"translation from zero", none.get(), moveOnly.get(), false, 0.25f, Translation(2.5f, 0, 0)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        VertexTransformData data;
        data.Reserve(1, 0, 0);
        ApplyKS5FramePair(data.Bones(), data.Labels(), data.BillboardLabels(), *test.pCurrent, *test.pNext, LABELS,
                          test.masked ? mask : nullptr, test.masked ? 3 : 0, 1, test.t, false);
        ExpectBone(data.Bones()[0], test.expected);
    }
}

} // namespace
