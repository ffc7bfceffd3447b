// The vertex-animation uniforms of one drawn instance. Kept with the other
// per-draw bindings: the animation layer itself knows nothing of programs.

#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

namespace {

constexpr uint32_t FLOATS_PER_BONE = sizeof(BoneTransform) / sizeof(float);
static_assert(FLOATS_PER_BONE == 12, "three vectors of four per bone");

} // namespace

void VertexTransformData::Upload(RenderContext& context, Shader& shader) const
{
    (void)context;
    ZUN_ASSERT_MSG(shader.IsReady(), "IsReady()");
    ShaderProgram& program = shader.GetProgram();

    // Without an animation state the instance draws with the shared
    // defaults; they are finite, so the counts are held to their sizes.
    const bool animated = m_pAnimationState != nullptr;
    const BoneTransform* pBones = animated ? m_pBones : IDENTITY_BONE_TABLE.data();
    const uint64_t boneCapacity = animated ? m_boneCount : IDENTITY_BONE_TABLE.size();
    const float* pLabels = animated ? m_pLabels : DEFAULT_LABEL_TABLE.data();
    const float* pBillboardLabels = animated ? m_pBillboardLabels : DEFAULT_BILLBOARD_LABEL_TABLE.data();
    const uint64_t boneCount = std::min(m_boneCount, boneCapacity);
    const uint64_t labelValueCount =
        animated ? m_labelValueCount : std::min<uint64_t>(m_labelValueCount, DEFAULT_LABEL_TABLE.size());
    const uint64_t billboardLabelValueCount =
        animated ? m_billboardLabelValueCount
                 : std::min<uint64_t>(m_billboardLabelValueCount, DEFAULT_BILLBOARD_LABEL_TABLE.size());

    ZUN_ASSERT_MSG(pBones != nullptr && boneCapacity >= 1, "Index of %d outside range 0 to %d", 0,
                   static_cast<int>(boneCapacity) - 1);

    // A program's setters take at least one vector: an empty array sends
    // nothing.
    if (boneCount != 0) {
        program.SetVectorArray("uBoneTransforms", static_cast<uint32_t>(boneCount * 3),
                               reinterpret_cast<const float*>(pBones), 0);
    }
    if (labelValueCount / 4 != 0) {
        program.SetVectorArray("uLabelDeltas", static_cast<uint32_t>(labelValueCount / 4), pLabels);
    }
    if (billboardLabelValueCount / 4 != 0) {
        program.SetVectorArray("uBillboardLabelTransforms", static_cast<uint32_t>(billboardLabelValueCount / 4),
                               pBillboardLabels);
    }
}

} // namespace zun::graphics
