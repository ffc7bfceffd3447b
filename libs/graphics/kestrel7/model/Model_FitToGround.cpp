// Model::FitToGround: the scene layer places a location's model on uneven
// ground; each vertex and particle point takes its height from the ground
// source.

#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GroundHeightSource.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"

namespace zun::graphics {

void Model::FitToGround(int32_t contourType, int32_t contourParameter, int32_t sizeX, int32_t sizeZ,
                        uint8_t rotation, const GroundHeightSource& ground, int32_t baseHeight)
{
    AssertTransformStarted();
    // A model without bounds (nothing in it, or bounds never computed) has
    // no top or height to fit by: it is left as it is.
    if (!m_aabb.IsValid()) {
        return;
    }
    GroundHeightSource::ContourContext context;
    context.sizeX = sizeX;
    context.sizeZ = sizeZ;
    context.rotation = rotation;
    context.baseHeight = baseHeight;
    context.top = static_cast<int32_t>(m_aabb.GetMax().y);
    context.height = static_cast<int32_t>(m_aabb.GetMax().y - m_aabb.GetMin().y);
    const auto height = [&](float x, float y, float z) {
        return static_cast<float>(ground.ContourHeight(contourType, contourParameter, context, Vector3(x, y, z)));
    };

    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        for (GeometryBatch::PositionRecord& position : batch.GetPositions()) {
            position.y = height(position.x, position.y, position.z);
        }
        batch.SetDirty(true);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        for (BillboardVertex& vertex : batch.GetVertexData()) {
            vertex.m_y = height(vertex.m_x, vertex.m_y, vertex.m_z);
        }
        batch.SetTransformed(true);
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        for (int32_t i = 0; i < ModelParticleSource::NUM_POINTS; ++i) {
            Vector3& point = source->GetPoint(i).m_position;
            point.y = height(point.x, point.y, point.z);
        }
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        Vector3& point = source->GetPoint(0).m_position;
        point.y = height(point.x, point.y, point.z);
    }
}

} // namespace zun::graphics
