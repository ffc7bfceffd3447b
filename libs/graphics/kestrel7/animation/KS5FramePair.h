#pragma once
// Applies two consecutive kestrel5 frames of one base, interpolated record
// by record at t, onto a VertexTransformData the caller has reset. With a
// mask (one byte per transform of the base), only transforms whose byte is
// maskValue are applied; ORIGIN transforms always set the pivot, so the
// chain stays intact for the selected ones. Sampled frames carry their
// pivots in their records and normalised label values.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimationFrameKS5;

// A mask shorter than the base's transforms masks out the transforms beyond
// it (ORIGIN excepted).
void ApplyKS5FramePair(std::span<BoneTransform> bones, std::span<float> labelValues,
                       std::span<float> billboardValues, const AnimationFrameKS5& current,
                       const AnimationFrameKS5& next, std::span<const LabelCentre> labelTable,
                       const uint8_t* pMask, uint64_t maskSize, uint8_t maskValue, float t, bool sampledFrames);

} // namespace zun::graphics
