#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <utility>

namespace zun::graphics {

namespace {

int32_t WidenMaterialID(uint16_t id)
{
    return id == 0xFFFF ? -1 : static_cast<int32_t>(id);
}

// Each thread's generator gets its own seed from this sequence.
std::atomic<uint32_t> g_debugColourSeed{0x2545F491u};

uint32_t CountSharedIds(std::span<const GeometryBatch::IdMapEntry> a, std::span<const GeometryBatch::IdMapEntry> b)
{
    uint32_t shared = 0;
    for (const auto& entry : a) {
        for (const auto& other : b) {
            if (other.id == entry.id) {
                ++shared;
                break;
            }
        }
    }
    return shared;
}

} // namespace

std::array<float, 4> RandomDebugColour()
{
    thread_local std::minstd_rand generator(g_debugColourSeed.fetch_add(0x9E3779B9u, std::memory_order_relaxed));
    // minstd_rand gives 1 .. 2^31 - 2; scaled to 24 bits as rand() would be.
    const uint32_t bits = static_cast<uint32_t>(std::floor(static_cast<double>(generator()) * 0.0078124995));
    return {static_cast<float>((bits >> 16) & 0xFF) / 255.0f, static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
            static_cast<float>(bits & 0xFF) / 255.0f, 1.0f};
}

GeometryBatchInstance::GeometryBatchInstance(Model* pOwner, uint32_t partCapacity)
    : m_batch(ModelPools::CreateShared<GeometryBatch>())
    , m_pOwner(pOwner)
    , m_debugColour(RandomDebugColour())
{
    m_parts.reserve(partCapacity);
    // Ranges exist only for batches with hideable parts; they take memory
    // when the parts are sorted, not for every decoded batch.
}

GeometryBatchInstance::GeometryBatchInstance(const GeometryBatchInstance& source, Model* pOwner, bool shareBatch)
    : m_batch(shareBatch ? source.m_batch : ModelPools::CreateShared<GeometryBatch>(source.GetBatch()))
    , m_pOwner(pOwner)
    , m_parts(source.m_parts)
    , m_materialFlags(source.m_materialFlags)
    , m_blendMode(source.m_blendMode)
    , m_drawFlags(source.m_drawFlags)
    , m_viewMask(source.m_viewMask)
    , m_alphaTestThreshold(source.m_alphaTestThreshold)
    , m_partRanges(source.m_partRanges)
    , m_debugColour(RandomDebugColour())
{
}

GeometryBatchInstance::GeometryBatchInstance(GeometryBatchInstance&& source, Model* pOwner)
    : m_batch(std::move(source.m_batch))
    , m_pOwner(pOwner)
    , m_parts(std::move(source.m_parts))
    , m_materialFlags(source.m_materialFlags)
    , m_blendMode(source.m_blendMode)
    , m_drawFlags(source.m_drawFlags)
    , m_viewMask(source.m_viewMask)
    , m_alphaTestThreshold(source.m_alphaTestThreshold)
    , m_pAnimationState(std::exchange(source.m_pAnimationState, nullptr))
    , m_partRanges(std::move(source.m_partRanges))
    , m_debugColour(RandomDebugColour())
{
}

GeometryBatchInstance::~GeometryBatchInstance() = default;

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::Create(Model* pOwner, uint32_t partCapacity)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(pOwner, partCapacity);
}

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::CreateCopy(const GeometryBatchInstance& source,
                                                                         Model* pOwner, bool shareBatch)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(source, pOwner, shareBatch);
}

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::CreateMoved(GeometryBatchInstance&& source,
                                                                          Model* pOwner)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(std::move(source), pOwner);
}

GeometryBatch& GeometryBatchInstance::GetBatch() const
{
    ZUN_ASSERT(m_batch.get() != nullptr);
    return *m_batch;
}

void GeometryBatchInstance::InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID)
{
    const GeometryBatch& batch = GetBatch();
    BatchPartRecord part;
    part.m_modelID = modelID;
    part.m_partTag = partTag;
    part.m_materialID = materialID;
    part.m_lightness = 64;
    const int32_t lodCount = std::max(batch.GetNumLods(), 1);
    for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
        const int32_t source = std::min(lod, lodCount - 1);
        part.m_lodRanges[lod].m_start = 0;
        part.m_lodRanges[lod].m_end = static_cast<int32_t>(batch.GetIndexCount(source));
    }
    part.m_firstVertex = 0;
    part.m_vertexEnd = static_cast<int32_t>(batch.GetVertexCount());
    m_parts.clear();
    m_parts.push_back(part);
}

void GeometryBatchInstance::RemapMaterialIds(std::span<const uint16_t> oldIDs, std::span<const uint16_t> newIDs)
{
    const size_t pairs = std::min(oldIDs.size(), newIDs.size());
    for (size_t i = 0; i < pairs; ++i) {
        const int32_t from = WidenMaterialID(oldIDs[i]);
        const int32_t to = WidenMaterialID(newIDs[i]);
        for (BatchPartRecord& part : m_parts) {
            if (part.m_materialID == from) {
                part.m_materialID = to;
            }
        }
    }
}

bool GeometryBatchInstance::SortParts()
{
    for (BatchPartRecord& part : m_parts) {
        if ((part.m_partTag & 0xFF) > MAX_SORTED_PART_TAG) {
            g_modelWarnings.Warn("part tag %d of model %d lowered to %d", part.m_partTag & 0xFF, part.m_modelID,
                                 MAX_SORTED_PART_TAG);
            part.m_partTag = MAX_SORTED_PART_TAG;
        }
    }
    if (m_parts.empty()) {
        m_partRanges.clear();
        return true;
    }
    GeometryBatch& batch = GetBatch();
    vmk::vector<BatchPartRecord> sorted(m_parts.begin(), m_parts.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const BatchPartRecord& a, const BatchPartRecord& b) {
        return (a.m_partTag & 0xFF) < (b.m_partTag & 0xFF);
    });
    vmk::vector<GeometryBatch::PartRange> ranges(sorted.size());
    for (size_t p = 0; p < sorted.size(); ++p) {
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            ranges[p].indexStart[size_t(lod)] = static_cast<uint32_t>(sorted[p].m_lodRanges[size_t(lod)].m_start);
            ranges[p].indexEnd[size_t(lod)] = static_cast<uint32_t>(sorted[p].m_lodRanges[size_t(lod)].m_end);
        }
        ranges[p].vertexStart = static_cast<uint32_t>(sorted[p].m_firstVertex);
        ranges[p].vertexEnd = static_cast<uint32_t>(sorted[p].m_vertexEnd);
    }
    vmk::vector<uint32_t> firstVertices(sorted.size());
    if (!batch.ExtractParts(ranges, firstVertices)) {
        return false;
    }
    // The parts now lie one after the other in their new order.
    std::array<int32_t, BatchPartRecord::NUM_LODS> next{};
    for (size_t p = 0; p < sorted.size(); ++p) {
        BatchPartRecord& part = sorted[p];
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            auto& range = part.m_lodRanges[size_t(lod)];
            const int32_t length = range.m_end - range.m_start;
            range.m_start = next[size_t(lod)];
            range.m_end = range.m_start + length;
            next[size_t(lod)] = range.m_end;
        }
        const int32_t vertexCount = part.GetVertexCount();
        part.m_firstVertex = static_cast<int32_t>(firstVertices[p]);
        part.m_vertexEnd = part.m_firstVertex + vertexCount;
    }
    m_parts = std::move(sorted);
    RebuildPartRanges();
    return true;
}

void GeometryBatchInstance::RebuildPartRanges()
{
    m_partRanges.clear();
    const bool anyHideable = std::any_of(m_parts.begin(), m_parts.end(),
                                         [](const BatchPartRecord& part) { return part.m_modelID >= 0; });
    if (!anyHideable) {
        return;
    }
    size_t runStart = 0;
    while (runStart < m_parts.size()) {
        size_t runEnd = runStart + 1;
        while (runEnd < m_parts.size() && m_parts[runEnd].m_modelID == m_parts[runStart].m_modelID) {
            ++runEnd;
        }
        PartIndexRange range;
        range.m_modelID = m_parts[runStart].m_modelID;
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            range.m_lodRanges[size_t(lod)].m_start = m_parts[runStart].m_lodRanges[size_t(lod)].m_start;
            range.m_lodRanges[size_t(lod)].m_end = runEnd < m_parts.size()
                                                       ? m_parts[runEnd].m_lodRanges[size_t(lod)].m_start
                                                       : m_parts[runEnd - 1].m_lodRanges[size_t(lod)].m_end;
        }
        m_partRanges.push_back(range);
        runStart = runEnd;
    }
}

bool GeometryBatchInstance::MaterialEquals(const GeometryBatchInstance& other) const
{
    if (((m_materialFlags ^ other.m_materialFlags) & MATERIAL_COMPARED_BITS) != 0 ||
        m_blendMode != other.m_blendMode) {
        return false;
    }
    return m_blendMode != 1 || m_alphaTestThreshold == other.m_alphaTestThreshold;
}

int32_t GeometryBatchInstance::CanCombine(const GeometryBatchInstance& other, bool checkSizes, bool ignorePartTags,
                                          bool keepAnimationMaps) const
{
    const GeometryBatch& batch = GetBatch();
    const GeometryBatch& otherBatch = other.GetBatch();
    if (batch.HasSmoothNormals() != otherBatch.HasSmoothNormals()) {
        return COMBINE_SMOOTH_NORMALS_DIFFER;
    }
    if (!MaterialEquals(other)) {
        return COMBINE_MATERIALS_DIFFER;
    }
    if (!ignorePartTags && !m_parts.empty() && !other.m_parts.empty() &&
        m_parts.front().m_partTag != other.m_parts.front().m_partTag) {
        return COMBINE_PART_TAGS_DIFFER;
    }
    if (checkSizes) {
        if (batch.GetIndexCount(0) + otherBatch.GetIndexCount(0) > MAX_COMBINED_INDICES) {
            return COMBINE_TOO_MANY_INDICES;
        }
        if (keepAnimationMaps) {
            if (uint32_t(batch.GetLabelCount()) + otherBatch.GetLabelCount() > MAX_COMBINED_LABELS) {
                return COMBINE_TOO_MANY_LABELS;
            }
            const uint32_t shared = CountSharedIds(batch.GetBoneIDMap(), otherBatch.GetBoneIDMap());
            if (uint32_t(batch.GetBoneCount()) + otherBatch.GetBoneCount() - shared > MAX_COMBINED_BONES) {
                return COMBINE_TOO_MANY_BONES;
            }
        }
    }
    return COMBINE_OK;
}

void GeometryBatchInstance::TransformByMatrix(const Matrix4x4& matrix)
{
    GetBatch().TransformByMatrix(matrix);
}

void GeometryBatchInstance::Translate(const Vector3& offset)
{
    GetBatch().Translate(offset);
}

void GeometryBatchInstance::RotateByQuaternion(const Quaternion& rotation, bool rotateNormals)
{
    GetBatch().RotateByQuaternion(rotation, rotateNormals);
}

void GeometryBatchInstance::RotateQuarterTurns(int32_t turns, bool rotateNormals)
{
    GetBatch().RotateQuarterTurns(turns, rotateNormals);
}

} // namespace zun::graphics
