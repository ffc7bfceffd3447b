#pragma once
// Collects the billboard batch instances a model combine joins into one
// destination instance, with the totals the joined batch will have, so
// that the destination batch is reserved once (BillboardBatch::Reserve)
// before the instances are joined in order (BillboardBatchInstance::
// Combine). The caller checks the totals against the limits before each
// Add. It does not own the instances it lists. One thread at a time.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::graphics {

class BillboardBatchCombineHelper {
public:
    static constexpr size_t INITIAL_CAPACITY = 256;

    // Totals from the destination's batch (with `keepAnimation`, its id
    // counts too); without a destination, zero totals and counts of 1.
    BillboardBatchCombineHelper(BillboardBatchInstance* pDestination, bool keepAnimation)
        : m_destBillboardBatchInstance(pDestination)
        , m_keepAnimation(keepAnimation)
    {
        m_sourceInstances.reserve(INITIAL_CAPACITY);
        if (pDestination != nullptr) {
            Count(pDestination->GetBatch());
        }
    }

    // Adds the instance's counts to the totals and lists it.
    void Add(BillboardBatchInstance& instance)
    {
        ZUN_ASSERT_MSG(m_destBillboardBatchInstance != nullptr, "m_destBillboardBatchInstance != nullptr");
        Count(instance.GetBatch());
        ZUN_ASSERT_MSG(m_combinedBoneCount <= uint32_t(AnimationConstants::MAX_BONES_IN_BATCH),
                       "m_combinedBoneCount <= AnimationConstants::MAX_BONES_IN_BATCH");
        ZUN_ASSERT_MSG(m_combinedFaceLabelCount <= uint32_t(AnimationConstants::MAX_LABELS_IN_BATCH),
                       "m_combinedFaceLabelCount <= AnimationConstants::MAX_LABELS_IN_BATCH");
        ZUN_ASSERT_MSG(m_combinedBillboardLabelCount <= uint32_t(AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH),
                       "m_combinedBillboardLabelCount <= AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH");
        m_sourceInstances.push_back(&instance);
    }

    // Back to no destination, zero totals, counts of 1 and no instances.
    void Reset()
    {
        m_destBillboardBatchInstance = nullptr;
        m_combinedIndexCount = 0;
        m_combinedVertexCount = 0;
        m_combinedBoneCount = 1;
        m_combinedFaceLabelCount = 1;
        m_combinedBillboardLabelCount = 1;
        m_sourceInstances.clear();
    }

    BillboardBatchInstance* m_destBillboardBatchInstance = nullptr;
    bool m_keepAnimation = false;
    uint32_t m_combinedIndexCount = 0;
    uint32_t m_combinedVertexCount = 0;
    uint32_t m_combinedBoneCount = 1;
    uint32_t m_combinedFaceLabelCount = 1;
    uint32_t m_combinedBillboardLabelCount = 1;
    vmk::vector<BillboardBatchInstance*> m_sourceInstances;

private:
    void Count(const BillboardBatch& batch)
    {
        m_combinedIndexCount += static_cast<uint32_t>(batch.GetIndexData().size());
        m_combinedVertexCount += batch.GetVertexCount();
        if (m_keepAnimation) {
            m_combinedBoneCount += static_cast<uint32_t>(batch.GetBoneIDMap().size());
            m_combinedFaceLabelCount += static_cast<uint32_t>(batch.GetFaceLabelIDMap().size());
            m_combinedBillboardLabelCount += static_cast<uint32_t>(batch.GetBillboardLabelIDMap().size());
        }
    }
};

} // namespace zun::graphics
