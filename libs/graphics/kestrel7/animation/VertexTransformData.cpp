#include "libs/graphics/kestrel7/animation/VertexTransformData.h"

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/heap/HeapAllocate.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstring>

namespace zun::graphics {

namespace {

template <size_t N, size_t V>
constexpr std::array<float, N> RepeatValue(const std::array<float, V>& value)
{
    std::array<float, N> table{};
    for (size_t i = 0; i < N; ++i) {
        table[i] = value[i % V];
    }
    return table;
}

constexpr std::array<BoneTransform, AnimationConstants::MAX_BONECOUNT> MakeIdentityTable()
{
    std::array<BoneTransform, AnimationConstants::MAX_BONECOUNT> table{};
    for (BoneTransform& bone : table) {
        bone = BoneTransform::Identity();
    }
    return table;
}

bool IsBlockAligned(const void* pData)
{
    return (reinterpret_cast<uintptr_t>(pData) & 15) == 0;
}

} // namespace

// Constant expressions: initialised before any dynamic initialiser runs.
const std::array<float, 4> DEFAULT_LABEL_VALUE = {0.0f, 0.0f, 0.0f, 0.0f};
const std::array<float, 8> DEFAULT_BILLBOARD_LABEL_VALUE = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const std::array<float, AnimationConstants::MAX_LABELCOUNT * 4> DEFAULT_LABEL_TABLE =
    RepeatValue<AnimationConstants::MAX_LABELCOUNT * 4>(std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f});
const std::array<float, AnimationConstants::MAX_BILLBOARDLABELCOUNT * 8> DEFAULT_BILLBOARD_LABEL_TABLE =
    RepeatValue<AnimationConstants::MAX_BILLBOARDLABELCOUNT * 8>(
        std::array<float, 8>{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
const std::array<BoneTransform, AnimationConstants::MAX_BONECOUNT> IDENTITY_BONE_TABLE = MakeIdentityTable();

VertexTransformData::VertexTransformData(const VertexTransformData& other)
{
    *this = other;
}

VertexTransformData& VertexTransformData::operator=(const VertexTransformData& other)
{
    if (this == &other) {
        return *this;
    }
    Reserve(other.m_boneCount, other.m_labelValueCount, other.m_billboardLabelValueCount);
    std::copy_n(other.m_pBones, other.m_boneCount, m_pBones);
    std::copy_n(other.m_pLabels, other.m_labelValueCount, m_pLabels);
    std::copy_n(other.m_pBillboardLabels, other.m_billboardLabelValueCount, m_pBillboardLabels);
    return *this;
}

VertexTransformData::~VertexTransformData()
{
    Release();
}

void VertexTransformData::Release()
{
    if (m_pBlock != nullptr) {
        HeapFreeAligned(m_pBlock);
    }
    m_pBlock = nullptr;
    m_boneCount = m_labelValueCount = m_billboardLabelValueCount = 0;
    m_pBones = nullptr;
    m_pLabels = nullptr;
    m_pBillboardLabels = nullptr;
}

void VertexTransformData::Reserve(uint64_t boneCount, uint64_t labelValueCount, uint64_t billboardLabelValueCount)
{
    if (m_boneCount >= boneCount && m_labelValueCount >= labelValueCount &&
        m_billboardLabelValueCount >= billboardLabelValueCount) {
        return;
    }
    Release();
    const uint64_t boneBytes = boneCount * sizeof(BoneTransform);
    const uint64_t labelBytes = Pad16(labelValueCount * sizeof(float));
    const uint64_t billboardBytes = Pad16(billboardLabelValueCount * sizeof(float));
    m_pBlock = HeapAllocateAligned(boneBytes + labelBytes + billboardBytes, 16);
    char* pData = static_cast<char*>(m_pBlock);
    ZUN_ASSERT(IsBlockAligned(pData));
    m_pBones = reinterpret_cast<BoneTransform*>(pData);
    pData += boneBytes;
    ZUN_ASSERT(IsBlockAligned(pData));
    m_pLabels = reinterpret_cast<float*>(pData);
    pData += labelBytes;
    ZUN_ASSERT(IsBlockAligned(pData));
    m_pBillboardLabels = reinterpret_cast<float*>(pData);
    m_boneCount = boneCount;
    m_labelValueCount = labelValueCount;
    m_billboardLabelValueCount = billboardLabelValueCount;
    Reset();
}

void VertexTransformData::Reset()
{
    std::fill_n(m_pBones, m_boneCount, BoneTransform::Identity());
    for (uint64_t i = 0; i + 4 <= m_labelValueCount; i += 4) {
        std::copy_n(DEFAULT_LABEL_VALUE.data(), 4, m_pLabels + i);
    }
    for (uint64_t i = 0; i + 8 <= m_billboardLabelValueCount; i += 8) {
        std::copy_n(DEFAULT_BILLBOARD_LABEL_VALUE.data(), 8, m_pBillboardLabels + i);
    }
}

bool VertexTransformData::Grow(bool withLabels, uint64_t n)
{
    bool grow = m_boneCount < n;
    if (withLabels && (m_labelValueCount < 4 * n || m_billboardLabelValueCount < 8 * n)) {
        // The label ids come from content: refuse rather than stop.
        if (m_labelValueCount < 4 * n && n >= uint64_t(AnimationConstants::MAX_LABELCOUNT)) {
            g_animationWarnings.Warn("more than the maximum of labels set in an animation state: %llu",
                                     static_cast<unsigned long long>(n));
            return false;
        }
        if (m_billboardLabelValueCount < 8 * n && n >= uint64_t(AnimationConstants::MAX_BILLBOARDLABELCOUNT)) {
            g_animationWarnings.Warn("more than the maximum of billboard labels set in an animation state: %llu",
                                     static_cast<unsigned long long>(n));
            return false;
        }
        grow = true;
    }
    if (!grow) {
        return true;
    }
    const VertexTransformData saved(*this);
    Release();
    Reserve(n, 4 * n, 8 * n);
    std::copy_n(saved.m_pBones, std::min(saved.m_boneCount, m_boneCount), m_pBones);
    std::copy_n(saved.m_pLabels, std::min(saved.m_labelValueCount, m_labelValueCount), m_pLabels);
    std::copy_n(saved.m_pBillboardLabels, std::min(saved.m_billboardLabelValueCount, m_billboardLabelValueCount),
                m_pBillboardLabels);
    return true;
}

void VertexTransformData::Fetch(std::span<const BoneMapEntry> boneMap, const std::span<const BoneMapEntry>* pLabelMap,
                                const std::span<const BoneMapEntry>* pBillboardLabelMap)
{
    if (m_needsRefresh == 0 || m_pAnimationState == nullptr) {
        return;
    }
    static constexpr Matrix4x4 BASE = Matrix4x4::Identity();
    m_pAnimationState->WaitForAsyncUpdate();
    m_pAnimationState->GetTransforms(Bones(), boneMap, &BASE);
    if (pLabelMap != nullptr) {
        m_pAnimationState->GetTransformData(Labels(), *pLabelMap, LabelKind::LABEL);
    }
    if (pBillboardLabelMap != nullptr) {
        m_pAnimationState->GetTransformData(BillboardLabels(), *pBillboardLabelMap, LabelKind::BILLBOARD);
    }
    m_needsRefresh = 0;
}

} // namespace zun::graphics
