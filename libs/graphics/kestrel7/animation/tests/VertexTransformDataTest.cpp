// Vertex transform data: reservations that fit or reallocate, resets to the
// shared defaults, growth that keeps values and refuses label ids at the
// limit, deep copies, and the label output writer's slot rules.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using zun::graphics::AnimationSampler;
using zun::graphics::BoneMapEntry;
using zun::graphics::BoneTransform;
using zun::graphics::DEFAULT_BILLBOARD_LABEL_VALUE;
using zun::graphics::DEFAULT_LABEL_VALUE;
using zun::graphics::VertexTransformData;
using zun::graphics::testing_animation::ExpectBone;
using zun::graphics::testing_animation::Translation;

bool Aligned(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

void ExpectDefaults(const VertexTransformData& data)
{
    for (const BoneTransform& bone : data.Bones()) {
        ExpectBone(bone, BoneTransform::Identity(), 0.0f);
    }
    for (size_t i = 0; i < data.Labels().size(); ++i) {
        EXPECT_EQ(data.Labels()[i], DEFAULT_LABEL_VALUE[i % 4]) << "label float " << i;
    }
    for (size_t i = 0; i < data.BillboardLabels().size(); ++i) {
        EXPECT_EQ(data.BillboardLabels()[i], DEFAULT_BILLBOARD_LABEL_VALUE[i % 8]) << "billboard float " << i;
    }
}

TEST(VertexTransformData, ReservationsFitOrReallocateAndReset)
{
    VertexTransformData data;
    data.Reserve(0, 0, 0);
    EXPECT_EQ(data.GetBlock(), nullptr) << "nothing to hold: nothing allocated";

    // Labels of 5 floats and billboards of 3 pad to 16 bytes each: every
    // region starts aligned.
    data.Reserve(3, 5, 3);
    EXPECT_EQ(data.GetBoneCount(), 3u);
    EXPECT_TRUE(Aligned(data.Bones().data()) && Aligned(data.Labels().data()) &&
                Aligned(data.BillboardLabels().data()));
    EXPECT_EQ(reinterpret_cast<const char*>(data.BillboardLabels().data()) -
                  reinterpret_cast<const char*>(data.Labels().data()),
              32);
    data.Bones()[1] = Translation(1, 2, 3);

    const void* pBlock = data.GetBlock();
    data.Reserve(2, 4, 0);
    EXPECT_EQ(data.GetBlock(), pBlock) << "counts that fit keep the block";
    EXPECT_EQ(data.GetBoneCount(), 3u) << "and the larger counts";
    ExpectBone(data.Bones()[1], Translation(1, 2, 3));

    // Fewer bones but more labels: a new block of exactly these counts.
    data.Reserve(1, 8, 16);
    EXPECT_EQ(data.GetBoneCount(), 1u);
    EXPECT_EQ(data.GetLabelValueCount(), 8u);
    EXPECT_EQ(data.GetBillboardLabelValueCount(), 16u);
    ExpectDefaults(data);
}

TEST(VertexTransformData, GrowKeepsValuesAndRefusesLabelsAtTheLimit)
{
    VertexTransformData data;
    data.Reserve(2, 8, 16);
    data.Bones()[1] = Translation(4, 5, 6);
    data.Labels()[7] = 0.5f;
    const void* pBlock = data.GetBlock();
    EXPECT_TRUE(data.Grow(false, 2));
    EXPECT_EQ(data.GetBlock(), pBlock) << "no growth needed";

    EXPECT_TRUE(data.Grow(false, 5));
    EXPECT_EQ(data.GetBoneCount(), 5u);
    ExpectBone(data.Bones()[1], Translation(4, 5, 6));
    ExpectBone(data.Bones()[4], BoneTransform::Identity());
    EXPECT_EQ(data.Labels()[7], 0.5f) << "labels are kept too";

    VertexTransformData labels;
    EXPECT_TRUE(labels.Grow(true, 399));
    EXPECT_EQ(labels.GetLabelValueCount(), 399u * 4);
    EXPECT_EQ(labels.GetBillboardLabelValueCount(), 399u * 8);
    // 400 labels come from content: refused, nothing changed.
    EXPECT_FALSE(labels.Grow(true, 400));
    EXPECT_EQ(labels.GetBoneCount(), 399u);
    EXPECT_EQ(labels.GetLabelValueCount(), 399u * 4);
}

TEST(VertexTransformData, CopiesAreDeep)
{
    VertexTransformData data;
    data.Reserve(2, 4, 8);
    data.Bones()[0] = Translation(7, 8, 9);
    data.BillboardLabels()[4] = 3.0f;
    VertexTransformData copy(data);
    EXPECT_NE(copy.GetBlock(), data.GetBlock());
    ExpectBone(copy.Bones()[0], Translation(7, 8, 9));
    EXPECT_EQ(copy.BillboardLabels()[4], 3.0f);
    data.Bones()[0] = BoneTransform::Identity();
    ExpectBone(copy.Bones()[0], Translation(7, 8, 9));
}

TEST(WriteLabelData, SlotZeroIsTheDefaultAndMissingSourcesGiveIt)
{
    const std::vector<float> source = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> output(16, -1.0f);
    AnimationSampler::WriteLabelData(output, source, {}, DEFAULT_LABEL_VALUE);
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(output[4], -1.0f) << "an empty map writes only entry 0";

    const BoneMapEntry map[] = {{1, 2}, {9, 1}, {0, 3}, {1, 3}};
    AnimationSampler::WriteLabelData(output, source, map, DEFAULT_LABEL_VALUE);
    const std::vector<float> expected = {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 5, 6, 7, 8};
    EXPECT_EQ(output, expected) << "source 9 lies beyond: the default; later pairs overwrite";

    std::vector<float> billboards(8);
    AnimationSampler::WriteLabelData(billboards, {}, {}, DEFAULT_BILLBOARD_LABEL_VALUE);
    EXPECT_EQ(billboards, std::vector<float>({0, 0, 1, 1, 0, 0, 0, 0}));

    const BoneMapEntry slotZero[] = {{0, 0}};
    EXPECT_DEATH(AnimationSampler::WriteLabelData(output, source, slotZero, DEFAULT_LABEL_VALUE),
                 "label slot of 0");
}

} // namespace
