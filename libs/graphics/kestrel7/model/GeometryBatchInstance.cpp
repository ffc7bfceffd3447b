#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <utility>

namespace zun::graphics {

namespace {

int32_t WidenMaterialID(uint16_t id)
{
    return id == 0xFFFF ? -1 : static_cast<int32_t>(id);
}

} // namespace

GeometryBatchInstance::GeometryBatchInstance(Model* pOwner, uint32_t partCapacity)
    : m_batch(ModelPools::CreateShared<GeometryBatch>())
    , m_pOwner(pOwner)
{
    m_parts.reserve(partCapacity);
}

GeometryBatchInstance::GeometryBatchInstance(const GeometryBatchInstance& source, Model* pOwner, bool shareBatch)
    : m_batch(shareBatch ? source.m_batch : ModelPools::CreateShared<GeometryBatch>(source.GetBatch()))
    , m_pOwner(pOwner)
    , m_parts(source.m_parts)
    , m_materialFlags(source.m_materialFlags)
    , m_blendMode(source.m_blendMode)
    , m_drawFlags(source.m_drawFlags)
    , m_viewMask(source.m_viewMask)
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
    , m_pAnimationState(std::exchange(source.m_pAnimationState, nullptr))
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
