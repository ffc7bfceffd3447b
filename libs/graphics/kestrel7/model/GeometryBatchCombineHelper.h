#pragma once
// Collects the geometry batch instances a model combine appends to one
// destination instance, with the totals the joined batch will have, so
// that the destination batch is reserved once (GeometryBatch::Reserve)
// before the instances are appended in order (GeometryBatchInstance::
// Append). The caller checks the totals against the limits before each
// Add. It does not own the instances it lists. One thread at a time.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::graphics {

class GeometryBatchCombineHelper {
public:
    static constexpr size_t INITIAL_CAPACITY = 256;

    // Totals from the destination's batch (with `keepAnimationMaps`, its
    // bone and label map sizes too); without a destination, zero totals and
    // counts of 1. The destination is the representative instance unless
    // `selector` is -1; then the first Add sets it.
    GeometryBatchCombineHelper(GeometryBatchInstance* pDestination, int32_t selector, bool keepAnimationMaps)
        : m_destGeometryBatchInstance(pDestination)
        , m_keepAnimationMaps(keepAnimationMaps)
    {
        m_sourceInstances.reserve(INITIAL_CAPACITY);
        if (pDestination != nullptr) {
            Count(pDestination->GetBatch());
            if (selector != -1) {
                m_pRepresentative = pDestination;
            }
        }
    }

    // Adds the instance's counts to the totals and lists it.
    void Add(GeometryBatchInstance& instance)
    {
        ZUN_ASSERT_MSG(m_destGeometryBatchInstance != nullptr, "m_destGeometryBatchInstance != nullptr");
        Count(instance.GetBatch());
        ZUN_ASSERT_MSG(m_combinedBoneCount <= uint32_t(AnimationConstants::MAX_BONES_IN_BATCH),
                       "m_combinedBoneCount <= AnimationConstants::MAX_BONES_IN_BATCH");
        ZUN_ASSERT_MSG(m_combinedLabelCount <= uint32_t(AnimationConstants::MAX_LABELS_IN_BATCH),
                       "m_combinedLabelCount <= AnimationConstants::MAX_LABELS_IN_BATCH");
        if (m_pRepresentative == nullptr) {
            m_pRepresentative = &instance;
        }
        m_sourceInstances.push_back(&instance);
    }

    // Back to no destination, zero totals, counts of 1, no representative
    // and no instances (the list keeps its storage).
    void Reset()
    {
        m_destGeometryBatchInstance = nullptr;
        m_keepAnimationMaps = false;
        m_combinedIndexCount = 0;
        m_combinedVertexCount = 0;
        m_combinedBoneCount = 1;
        m_combinedLabelCount = 1;
        m_pRepresentative = nullptr;
        m_sourceInstances.clear();
    }

    GeometryBatchInstance* m_destGeometryBatchInstance = nullptr;
    bool m_keepAnimationMaps = false;
    uint32_t m_combinedIndexCount = 0;
    uint32_t m_combinedVertexCount = 0;
    uint32_t m_combinedBoneCount = 1;
    uint32_t m_combinedLabelCount = 1;
    GeometryBatchInstance* m_pRepresentative = nullptr;
    vmk::vector<GeometryBatchInstance*> m_sourceInstances;

private:
    void Count(const GeometryBatch& batch)
    {
        m_combinedIndexCount += batch.GetIndexCount(0);
        m_combinedVertexCount += batch.GetVertexCount();
        if (m_keepAnimationMaps) {
            m_combinedBoneCount += static_cast<uint32_t>(batch.GetBoneIDMap().size());
            m_combinedLabelCount += static_cast<uint32_t>(batch.GetLabelIDMap().size());
        }
    }
};

} // namespace zun::graphics
