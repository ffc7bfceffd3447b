#pragma once
// The transform operations that turn kestrel5 records into bone, label and
// billboard-label values: the running pivot, the weighted centre of labels,
// and one operation per class of kinds. Used when a kestrel7 frame is built
// and when a kestrel5 sampler applies a pair of frames. Ids outside the
// given values are skipped. Pure functions over caller-owned values.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/math/Quaternion.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimBase;
class AnimTransform;

// The pivot of a record of transform t (kind pKind) whose ORIGIN transform
// is o (-1: none): unchanged when o is -1 and the kind is not ORIGIN; else
// the centre of the labels of o (or t), plus the value for ORIGIN. A
// transform outside the base leaves the pivot unchanged.
void ComputeTransformPivot(const AnimTransform* pKind, const AnimBase& base, std::span<const LabelCentre> labelTable,
                           std::span<const BoneTransform> bones, int32_t transformIndex, int32_t originTransform,
                           const float value[3], float pivot[3]);

// The centres of the labels (as their bones place them), weighted by their
// vertex counts; labels beyond the table or the bones do not count.
void ComputeLabelCentre(std::span<const LabelCentre> labelTable, std::span<const uint16_t> labels,
                        std::span<const BoneTransform> bones, float centreOut[3]);

// TRANSLATE, ROTATE (from the sines in value and the cosines, or from the
// quaternion) and SCALE about the pivot; false for other kinds.
bool ApplyBoneTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                        const float cosines[3], const Quaternion& rotation, bool useQuaternion, const float pivot[3],
                        std::span<BoneTransform> bones);

// ALPHA and COLOUR, four floats per label, in the stored scales or (sampled
// frames) normalised; false for other kinds. Accumulated without clamping.
bool ApplyLabelTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                         std::span<float> labelValues, bool normalised);

// BILLBOARD_TRANSLATE, BILLBOARD_ROTATE and BILLBOARD_SCALE, eight floats
// per billboard label; other kinds change nothing.
void ApplyBillboardTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                             std::span<float> billboardValues);

} // namespace zun::graphics
