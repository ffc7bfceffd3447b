#include "libs/tidemark/quorl3/dash3d/Bone.h"

#include "libs/vmk/SmallContainers.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

namespace {

// Bones on one parent chain, innermost first; most chains are short.
using BoneChain = vmk::small_vector<Bone*, 16>;

} // namespace

Bone::Bone(uint8_t poseCount)
    : m_poseWords(poseCount)
    , m_poseMatrices(poseCount)
    , m_modelPose(poseCount)
    , m_inverseModelPose(poseCount)
    , m_modelPoseComputed(poseCount)
    , m_inverseModelPoseComputed(poseCount)
    , m_baseRotation(poseCount)
    , m_baseTranslation(poseCount)
    , m_baseScale(poseCount)
{
}

void Bone::SetLocal(const Matrix4x4& local)
{
    m_local = local;
    m_worldStale = true;
    m_skinStale = true;
}

const Matrix4x4& Bone::GetWorldMatrix()
{
    if (!m_worldStale) {
        return m_world;
    }
    BoneChain chain;
    for (Bone* pBone = this; pBone != nullptr && pBone->m_worldStale; pBone = pBone->m_parent.get()) {
        chain.push_back(pBone);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Bone& bone = **it;
        bone.m_world = bone.m_parent ? bone.m_local * bone.m_parent->m_world : bone.m_local;
        bone.m_worldStale = false;
    }
    return m_world;
}

const Matrix4x4& Bone::GetSkinMatrix(int32_t pose)
{
    if (m_skinStale) {
        const Matrix4x4& inverse = GetInverseModelPose(pose);
        m_skin = inverse * GetWorldMatrix();
        m_skinStale = false;
    }
    return m_skin;
}

const Matrix4x4& Bone::GetModelPose(int32_t pose)
{
    if (m_modelPoseComputed[pose] != 0) {
        return m_modelPose[pose];
    }
    BoneChain chain;
    for (Bone* pBone = this; pBone != nullptr && pBone->m_modelPoseComputed[pose] == 0;
         pBone = pBone->m_parent.get()) {
        chain.push_back(pBone);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Bone& bone = **it;
        const Matrix4x4& own = bone.m_poseMatrices[pose];
        bone.m_modelPose[pose] = bone.m_parent ? own * bone.m_parent->m_modelPose[pose] : own;
        bone.m_modelPoseComputed[pose] = 1;
    }
    return m_modelPose[pose];
}

const Matrix4x4& Bone::GetInverseModelPose(int32_t pose)
{
    if (m_inverseModelPoseComputed[pose] == 0) {
        Matrix4x4 inverse = GetModelPose(pose);
        Matrix4x4::Invert(inverse);
        m_inverseModelPose[pose] = inverse;
        m_inverseModelPoseComputed[pose] = 1;
    }
    return m_inverseModelPose[pose];
}

void Bone::ExtractBaseValues(int32_t pose)
{
    const Matrix4x4& p = m_poseMatrices[pose];
    m_baseTranslation[pose] = {p.At(12), p.At(13), p.At(14)};
    const auto length = [&p](int first) {
        return std::sqrt(p.At(first) * p.At(first) + p.At(first + 1) * p.At(first + 1) +
                         p.At(first + 2) * p.At(first + 2));
    };
    m_baseScale[pose] = {length(0), length(4), length(8)};
    Matrix4x4 q = p;
    Matrix4x4::Invert(q);
    // A scaled or imperfect matrix can put the sine a little past 1.
    const float a = std::asin(std::clamp(q.At(6), -1.0f, 1.0f));
    if (std::fabs(std::cos(a)) > 0.005f) {
        m_baseRotation[pose] = {-a, std::atan2(q.At(2), q.At(10)), std::atan2(q.At(4), q.At(5))};
    } else {
        // A quarter turn about x: y and z turn about one axis, and y takes
        // the whole turn. Below the horizon (a turn of -90 degrees) that
        // axis points the other way, so the sine changes sign.
        const float sine = a < 0.0f ? q.At(1) : -q.At(1);
        m_baseRotation[pose] = {-a, std::atan2(sine, q.At(0)), 0.0f};
    }
}

} // namespace zun::tidemark
