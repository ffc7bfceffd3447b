#include "libs/graphics/kestrel7/animation/AnimationSampler.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

void AnimationSampler::TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra)
{
    ZUN_ASSERT(boneMap.size() == 1);
    BoneTransform bone{};
    // The one transform goes to slot 0 of a one-element output.
    const BoneMapEntry entry{boneMap[0].source, 0};
    GetTransforms(std::span<BoneTransform>(&bone, 1), std::span<const BoneMapEntry>(&entry, 1), pExtra);
    bone.TransformPoint(point);
}

void AnimationSampler::WriteLabelData(std::span<float> output, std::span<const float> sourceValues,
                                      std::span<const BoneMapEntry> labelMap, std::span<const float> defaultValue)
{
    const uint64_t v = defaultValue.size();
    ZUN_ASSERT(v != 0 && output.size() >= v);
    std::copy_n(defaultValue.begin(), v, output.begin());
    for (const BoneMapEntry& entry : labelMap) {
        const uint64_t slot = uint64_t(entry.slot) * v;
        ZUN_ASSERT_MSG(slot != 0, "AnimationState: Label data requested with a label slot of 0 - this is reserved!");
        ZUN_ASSERT(slot + v <= output.size());
        const uint64_t source = uint64_t(entry.source) * v;
        const float* pValues = source + v <= sourceValues.size() ? sourceValues.data() + source : defaultValue.data();
        std::copy_n(pValues, v, output.begin() + int64_t(slot));
    }
}

uint64_t AnimationSampler::Now()
{
    const int64_t now = FrameClock::Get().GetLastTickNs();
    return now > 0 ? uint64_t(now) : 0;
}

uint64_t AnimationSampler::ElapsedSince(uint64_t startTime)
{
    const uint64_t now = Now();
    return now > startTime ? now - startTime : 0;
}

} // namespace zun::graphics
