#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

namespace {

constexpr uint32_t INDEX_SIZE = sizeof(uint16_t);

bool IsRangeDrawn(const ModelVisibilityList& visibility, int32_t modelID, uint32_t stageFilter)
{
    const ModelVisibilityList::Entry* pEntry = visibility.Find(modelID);
    if (stageFilter == 0) {
        return pEntry == nullptr || pEntry->hidden == 0;
    }
    return pEntry != nullptr && pEntry->hidden == 0 && (pEntry->stageMask & stageFilter) != 0;
}

void Emit(vmk::vector<GeometryDrawRange>& out, int32_t start, int32_t end, uint32_t indexCount)
{
    ZUN_ASSERT_MSG(start >= 0 && start <= end && static_cast<uint32_t>(end) <= indexCount,
                   "(currentIndexStart + (indexRange.m_indexEnd - currentIndexStart)) <= indexBuffer.GetIndexCount()");
    if (end > start) {
        out.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    }
}

} // namespace

void BuildDrawRanges(std::span<const PartIndexRange> ranges, int32_t lod, const ModelVisibilityList& visibility,
                     uint32_t stageFilter, uint32_t indexCount, vmk::vector<GeometryDrawRange>& out)
{
    ZUN_ASSERT_MSG(lod >= 0 && lod < BatchPartRecord::NUM_LODS, "lodLevel < MAX_LOD_LEVELS");
    out.clear();
    int32_t pendingStart = 0;
    uint32_t pending = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const auto& range = ranges[r].m_lodRanges[size_t(lod)];
        const bool drawn = IsRangeDrawn(visibility, ranges[r].m_modelID, stageFilter);
        if (drawn) {
            if (r + 1 == ranges.size()) {
                Emit(out, pendingStart, range.m_end, indexCount);
            } else {
                ++pending;
            }
        } else {
            if (pending > 0) {
                Emit(out, pendingStart, range.m_start, indexCount);
            }
            pending = 0;
            pendingStart = range.m_end;
        }
    }
}

void BuildQueryChunks(uint32_t indexCount, uint32_t queryCount, vmk::vector<GeometryDrawRange>& out)
{
    out.clear();
    if (queryCount == 0) {
        return;
    }
    const uint32_t triangles = indexCount / 3;
    const uint32_t chunk = (triangles + queryCount - 1) / queryCount;
    for (uint32_t i = 0; i < queryCount; ++i) {
        const uint32_t first = std::min(triangles, i * chunk);
        const uint32_t end = std::min(triangles, first + chunk);
        out.push_back({first * 3, (end - first) * 3});
    }
}

GeometryBatchRenderer::GeometryBatchRenderer()
{
    m_ranges.reserve(INLINE_RANGES);
    m_counts.reserve(INLINE_RANGES);
    m_offsets.reserve(INLINE_RANGES);
}

bool GeometryBatchRenderer::DrawParts(RenderContext& context, DrawCallState& state, GeometryBatch& batch, int32_t lod,
                                      PrimitiveType mode, std::span<const PartIndexRange> ranges,
                                      const ModelVisibilityList* pVisibility, uint32_t stageFilter,
                                      std::span<GeometryQuerySlot* const> queries)
{
    ZUN_ASSERT_MSG(lod >= 0 && lod < MAX_LOD_LEVELS, "lodLevel < MAX_LOD_LEVELS");
    ZUN_ASSERT_MSG(batch.VertexBuffersInitialised(), "geometryBatch.VertexBuffersInitialised()");
    const int32_t usedLod = std::min(lod, std::max(batch.GetNumLods(), 1) - 1);
    const uint32_t indexCount = batch.GetIndexCount(usedLod);
    state.SetInputAssemblerState(batch.GetInputAssemblerState(usedLod));
    bool drawn = true;
    if (pVisibility != nullptr && !ranges.empty()) {
        BuildDrawRanges(ranges, usedLod, *pVisibility, stageFilter, indexCount, m_ranges);
        if (!m_ranges.empty()) {
            m_counts.clear();
            m_offsets.clear();
            for (const GeometryDrawRange& range : m_ranges) {
                m_counts.push_back(range.count);
                m_offsets.push_back(uint64_t(range.first) * INDEX_SIZE);
            }
            drawn = context.MultiDrawIndexed(state, mode, static_cast<uint32_t>(m_counts.size()), m_counts.data(),
                                             m_offsets.data());
        }
    } else if (indexCount > 0) {
        if (queries.empty()) {
            drawn = context.DrawIndexed(state, mode, indexCount, 0);
        } else if (mode != PRIMITIVE_TRIANGLES || queries.size() == 1) {
            queries[0]->Begin();
            drawn = context.DrawIndexed(state, mode, indexCount, 0);
            queries[0]->End();
        } else {
            BuildQueryChunks(indexCount, static_cast<uint32_t>(queries.size()), m_ranges);
            for (size_t i = 0; i < m_ranges.size(); ++i) {
                if (m_ranges[i].count == 0) {
                    continue;
                }
                queries[i]->Begin();
                drawn = context.DrawIndexed(state, mode, m_ranges[i].count, m_ranges[i].first) && drawn;
                queries[i]->End();
            }
        }
    }
    state.SetInputAssemblerState(nullptr);
    return drawn;
}

} // namespace zun::graphics
