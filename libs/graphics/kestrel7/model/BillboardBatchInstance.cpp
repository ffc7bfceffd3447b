#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <utility>

namespace zun::graphics {

namespace {

int32_t WidenBillboardMaterialID(uint16_t id)
{
    return id == 0xFFFF ? -1 : static_cast<int32_t>(id);
}

} // namespace

BillboardRenderMaterial::BillboardRenderMaterial()
{
    SetBlendMode(&MaterialBlendMode::Get(0));
}

BillboardRenderMaterial::~BillboardRenderMaterial() = default;

BillboardBatchInstance::BillboardBatchInstance(Model* pOwner, uint32_t partCapacity)
    : Drawable(4)
    , m_batch(BillboardBatch::CreateShared())
    , m_pOwner(pOwner)
{
    m_parts.reserve(partCapacity);
}

BillboardBatchInstance::BillboardBatchInstance(const BillboardBatchInstance& source, Model* pOwner, bool shareBatch)
    : Drawable(source)
    , m_batch(shareBatch ? source.m_batch : BillboardBatch::CreateShared(source.GetBatch()))
    , m_pOwner(pOwner)
    , m_renderMaterial(source.m_renderMaterial)
    , m_parts(source.m_parts)
    , m_lowPrecision(source.m_lowPrecision)
{
}

BillboardBatchInstance::BillboardBatchInstance(BillboardBatchInstance&& source, Model* pOwner)
    : Drawable(source)
    , m_batch(std::move(source.m_batch))
    , m_pOwner(pOwner)
    , m_renderMaterial(source.m_renderMaterial)
    , m_parts(std::move(source.m_parts))
    , m_lowPrecision(source.m_lowPrecision)
    , m_pAnimationState(std::exchange(source.m_pAnimationState, nullptr))
{
    // The atlas reference moves with the batch: the source keeps neither.
    source.m_renderMaterial.m_textureAtlasReference = nullptr;
}

BillboardBatchInstance::~BillboardBatchInstance()
{
    m_renderMaterial.ResetShaders();
}

vmk::unique_ptr<BillboardBatchInstance> BillboardBatchInstance::Create(Model* pOwner, uint32_t partCapacity)
{
    return ModelPools::CreateUnique<BillboardBatchInstance>(pOwner, partCapacity);
}

vmk::unique_ptr<BillboardBatchInstance> BillboardBatchInstance::CreateCopy(const BillboardBatchInstance& source,
                                                                           Model* pOwner, bool shareBatch)
{
    return ModelPools::CreateUnique<BillboardBatchInstance>(source, pOwner, shareBatch);
}

vmk::unique_ptr<BillboardBatchInstance> BillboardBatchInstance::CreateMoved(BillboardBatchInstance&& source,
                                                                            Model* pOwner)
{
    return ModelPools::CreateUnique<BillboardBatchInstance>(std::move(source), pOwner);
}

BillboardBatch& BillboardBatchInstance::GetBatch() const
{
    ZUN_ASSERT(m_batch.get() != nullptr);
    return *m_batch;
}

void BillboardBatchInstance::InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID,
                                            int32_t secondMaterialID)
{
    const BillboardBatch& batch = GetBatch();
    BatchPartRecord part;
    part.m_modelID = modelID;
    part.m_partTag = partTag;
    part.m_materialID = materialID;
    part.m_secondMaterialID = secondMaterialID;
    part.m_lightness = 64;
    part.m_lodRanges[0].m_end = static_cast<int32_t>(batch.GetIndexData().size());
    part.m_vertexEnd = static_cast<int32_t>(batch.GetVertexCount());
    m_parts.clear();
    m_parts.push_back(part);
}

void BillboardBatchInstance::Retexture(std::span<const uint16_t> sourceIDs, std::span<const uint16_t> targetIDs)
{
    const size_t pairs = std::min(sourceIDs.size(), targetIDs.size());
    for (size_t i = 0; i < pairs; ++i) {
        const int32_t from = WidenBillboardMaterialID(sourceIDs[i]);
        const int32_t to = WidenBillboardMaterialID(targetIDs[i]);
        for (BatchPartRecord& part : m_parts) {
            if (part.m_materialID == from) {
                part.m_materialID = to;
            }
            if (part.m_secondMaterialID == from) {
                part.m_secondMaterialID = to;
            }
        }
    }
}

void BillboardBatchInstance::TransformByMatrix(const Matrix4x4& matrix)
{
    BillboardBatch& batch = GetBatch();
    const auto& m = matrix.m;
    for (BillboardVertex& vertex : batch.GetVertexData()) {
        const float x = vertex.m_x;
        const float y = vertex.m_y;
        const float z = vertex.m_z;
        vertex.m_x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        vertex.m_y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        vertex.m_z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }
    batch.SetTransformed(true);
}

void BillboardBatchInstance::Translate(const Vector3& offset)
{
    BillboardBatch& batch = GetBatch();
    for (BillboardVertex& vertex : batch.GetVertexData()) {
        vertex.m_x += offset.x;
        vertex.m_y += offset.y;
        vertex.m_z += offset.z;
    }
    batch.SetTransformed(true);
}

void BillboardBatchInstance::RotateByQuaternion(const Quaternion& rotation, bool /*rotateNormals*/)
{
    BillboardBatch& batch = GetBatch();
    const float qx = rotation.x;
    const float qy = rotation.y;
    const float qz = rotation.z;
    const float qw = rotation.w;
    for (BillboardVertex& vertex : batch.GetVertexData()) {
        // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
        const float tx = 2.0f * (qy * vertex.m_z - qz * vertex.m_y);
        const float ty = 2.0f * (qz * vertex.m_x - qx * vertex.m_z);
        const float tz = 2.0f * (qx * vertex.m_y - qy * vertex.m_x);
        vertex.m_x += qw * tx + (qy * tz - qz * ty);
        vertex.m_y += qw * ty + (qz * tx - qx * tz);
        vertex.m_z += qw * tz + (qx * ty - qy * tx);
    }
    batch.SetTransformed(true);
}

void BillboardBatchInstance::RotateQuarterTurns(int32_t turns, bool /*rotateNormals*/)
{
    const int32_t quarter = turns & 3;
    if (turns == 0) {
        return;
    }
    BillboardBatch& batch = GetBatch();
    for (BillboardVertex& vertex : batch.GetVertexData()) {
        const float x = vertex.m_x;
        const float z = vertex.m_z;
        switch (quarter) {
        case 1:
            vertex.m_x = z;
            vertex.m_z = -x;
            break;
        case 2:
            vertex.m_x = -x;
            vertex.m_z = -z;
            break;
        case 3:
            vertex.m_x = -z;
            vertex.m_z = x;
            break;
        default:
            break;
        }
    }
    batch.SetTransformed(true);
}

} // namespace zun::graphics
