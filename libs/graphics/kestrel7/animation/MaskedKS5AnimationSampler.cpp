#include "libs/graphics/kestrel7/animation/MaskedKS5AnimationSampler.h"

namespace zun::graphics {

void MaskedKS5AnimationSampler::Update(std::span<const LabelCentre> context, const void* pExtra)
{
    m_layer0.m_maskValue = 1;
    m_layer0.m_pSecondaryAnimationInfo = &m_animationInfo1;
    m_layer0.m_pSharedTransformData = nullptr;
    m_layer0.m_transformMask = m_transformMask;
    m_layer1.m_maskValue = 0;
    m_layer1.m_pSecondaryAnimationInfo = nullptr;
    m_layer1.m_pSharedTransformData = &m_layer0.m_transformData;
    m_layer1.m_transformMask = m_transformMask;
    m_layer0.m_animationInfo = m_animationInfo0;
    m_layer1.m_animationInfo = m_animationInfo1;
    m_layer0.Update(context, pExtra);
    m_layer1.Update(context, pExtra);
    m_updated = true;
}

void MaskedKS5AnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                              const void* pExtra)
{
    m_layer0.GetTransforms(bones, boneMap, pExtra);
    m_layer1.GetTransforms(bones, boneMap, pExtra);
}

void MaskedKS5AnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap,
                                                 LabelKind kind)
{
    m_layer0.GetTransformData(output, labelMap, kind);
    m_layer1.GetTransformData(output, labelMap, kind);
}

void MaskedKS5AnimationSampler::Reset()
{
    AnimationSampler::Reset();
    m_transformMask = {};
}

} // namespace zun::graphics
