// The edits of a model between StartTransform and EndTransform, its bounds
// and bone centres, and the seam pass over its batches.

#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelPositionTables.h"
#include "libs/graphics/kestrel7/model/ModelTransformCounter.h"
#include "libs/math/colour/ColourUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>

namespace zun::graphics {

namespace {

// The bucket count of the seam pass's position table.
constexpr uint32_t SEAM_TABLE_BUCKETS = 4352;

void ForEachSourcePoint(std::span<const Model::ParticleSourceHandle> sources, bool allSlots,
                        auto&& visit)
{
    for (const Model::ParticleSourceHandle& source : sources) {
        ZUN_ASSERT_MSG(source.get() != nullptr, "m_data != nullptr");
        const int32_t count = allSlots ? ModelParticleSource::NUM_POINTS : source->GetCountedPointCount();
        for (int32_t i = 0; i < count; ++i) {
            visit(source->GetPoint(i));
        }
    }
}

} // namespace

void Model::StartTransform()
{
    ZUN_ASSERT_MSG(!m_transformStarted, "!m_transformStarted");
    m_transformStarted = true;
}

void Model::EndTransform(bool transformed)
{
    AssertTransformStarted();
    m_transformStarted = false;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->GetBatch().SetDirty(transformed);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->GetBatch().SetTransformed(transformed);
    }
    m_transformID = ModelTransformCounter::Next();
}

bool Model::IsTransformed() const
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        if (instance->GetBatch().IsDirty()) {
            return true;
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        if (instance->GetBatch().IsTransformed()) {
            return true;
        }
    }
    return false;
}

void Model::Transform(const Matrix4x4& matrix)
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->TransformByMatrix(matrix);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->TransformByMatrix(matrix);
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        source->Transform(matrix);
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        source->Transform(matrix);
    }
}

void Model::Translate(const Vector3& offset)
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->Translate(offset);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->Translate(offset);
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        source->Translate(offset);
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        source->Translate(offset);
    }
    if (m_aabb.IsValid()) {
        m_aabb.Translate(offset);
    }
}

void Model::Rotate(const Quaternion& rotation, bool rotateNormals)
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->RotateByQuaternion(rotation, rotateNormals);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->RotateByQuaternion(rotation, false);
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        source->Rotate(rotation, false);
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        source->Rotate(rotation, false);
    }
}

void Model::RotateQuarterTurns(int32_t turns, bool flag)
{
    AssertTransformStarted();
    if (turns == 0) {
        return;
    }
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->RotateQuarterTurns(turns, flag);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->RotateQuarterTurns(turns, flag);
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        source->RotateQuarterTurns(turns, false);
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        source->RotateQuarterTurns(turns, false);
    }
}

void Model::Scale(const Vector3& factors)
{
    AssertTransformStarted();
    Matrix4x4 scale = Matrix4x4::Identity();
    scale.m[0][0] = factors.x;
    scale.m[1][1] = factors.y;
    scale.m[2][2] = factors.z;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        // The batch marks itself transformed.
        instance->GetBatch().TransformByMatrix(scale);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        for (BillboardVertex& vertex : batch.GetVertexData()) {
            vertex.m_x *= factors.x;
            vertex.m_y *= factors.y;
            vertex.m_z *= factors.z;
        }
        batch.SetTransformed(true);
    }
    const auto scalePoint = [&](ModelParticleSource::Point& point) {
        point.m_position.x *= factors.x;
        point.m_position.y *= factors.y;
        point.m_position.z *= factors.z;
    };
    ForEachSourcePoint(m_particleEmitters, true, scalePoint);
    ForEachSourcePoint(m_particleEffectors, true, scalePoint);
}

void Model::MirrorZ()
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->GetBatch().Mirror();
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        for (BillboardVertex& vertex : batch.GetVertexData()) {
            vertex.m_z = -vertex.m_z;
        }
        batch.SetTransformed(true);
    }
    const auto mirrorPoint = [](ModelParticleSource::Point& point) { point.m_position.z = -point.m_position.z; };
    ForEachSourcePoint(m_particleEmitters, true, mirrorPoint);
    ForEachSourcePoint(m_particleEffectors, true, mirrorPoint);
}

void Model::Recolour(uint16_t from, uint16_t to)
{
    const std::array<uint16_t, 1> source{from};
    const std::array<uint16_t, 1> target{to};
    RecolourPalette(source, target);
}

void Model::RecolourPalette(std::span<const uint16_t> from, std::span<const uint16_t> to)
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->GetBatch().Recolour(from, to);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->GetBatch().Recolour(from, to);
    }
}

void Model::RetextureLists(std::span<const uint16_t> from, std::span<const uint16_t> to)
{
    AssertTransformStarted();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->RemapMaterialIds(from, to);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->Retexture(from, to);
    }
}

void Model::Retexture(uint16_t from, uint16_t to)
{
    const std::array<uint16_t, 1> source{from};
    const std::array<uint16_t, 1> target{to};
    RetextureLists(source, target);
}

template <class EDIT>
void Model::ForEachColour(EDIT&& edit)
{
    // 0xFFFF marks a face without colour: it stays so.
    const auto apply = [&](uint16_t& colour) {
        if (colour != GeometryBatch::NO_COLOUR) {
            colour = edit(colour);
        }
    };
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        for (uint16_t& colour : instance->GetBatch().GetFaceColours()) {
            apply(colour);
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        for (uint16_t& colour : instance->GetBatch().GetBillboardColours()) {
            apply(colour);
        }
    }
}

void Model::ScaleLightness(uint16_t amount)
{
    AssertTransformStarted();
    ForEachColour([amount](uint16_t colour) { return ColourUtils::ScaleLightness(colour, amount); });
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        for (BatchPartRecord& part : instance->GetParts()) {
            part.m_lightness = amount;
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        for (BatchPartRecord& part : instance->GetParts()) {
            part.m_lightness = amount;
        }
    }
}

void Model::BlendHSL(int32_t hue, int32_t saturation, int32_t lightness, uint8_t amount)
{
    AssertTransformStarted();
    ForEachColour([=](uint16_t colour) { return ColourUtils::BlendHSL(colour, hue, saturation, lightness, amount); });
}

void Model::CalculateBounds()
{
    m_aabb.Reset();
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        batch.CalculateBounds();
        if (batch.GetBounds().IsValid()) {
            m_aabb.Merge(batch.GetBounds());
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        AABB& box = batch.GetBoundingBox();
        box.Reset();
        for (const BillboardVertex& vertex : batch.GetVertexData()) {
            const float half = 0.5f * std::max(vertex.m_width, vertex.m_height);
            box.AddPoint({vertex.m_x - half, vertex.m_y - half, vertex.m_z - half});
            box.AddPoint({vertex.m_x + half, vertex.m_y + half, vertex.m_z + half});
        }
        if (box.IsValid()) {
            m_aabb.Merge(box);
        }
    }
    for (const ParticleSourceHandle& source : m_particleEmitters) {
        for (const ModelParticleSource::Point& point : source->GetPoints()) {
            m_aabb.AddPoint(point.m_position);
        }
    }
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        m_aabb.AddPoint(source->GetPoint(0).m_position);
    }
}

void Model::CalculateBoneCentres()
{
    uint32_t largestID = 0;
    bool any = false;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        const GeometryBatch& batch = instance->GetBatch();
        if (batch.GetBoneCount() > 1) {
            any = true;
            for (const GeometryBatch::IdMapEntry& entry : batch.GetBoneIDMap()) {
                largestID = std::max<uint32_t>(largestID, entry.id);
            }
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        const BillboardBatch& batch = instance->GetBatch();
        if (batch.GetBoneCount() > 1) {
            any = true;
            for (const auto& [id, local] : batch.GetBoneIDMap()) {
                largestID = std::max<uint32_t>(largestID, id);
            }
        }
    }
    if (!any) {
        return;
    }
    m_boneCentres.assign(largestID + 1, BoneCentre{});
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        const GeometryBatch& batch = instance->GetBatch();
        if (batch.GetBoneCount() <= 1) {
            continue;
        }
        const auto lists = batch.GetBoneVertexLists();
        const auto positions = batch.GetPositions();
        for (const GeometryBatch::IdMapEntry& entry : batch.GetBoneIDMap()) {
            const auto found = std::lower_bound(lists.begin(), lists.end(), entry.local,
                                                [](const GeometryBatch::BoneVertexList& list, uint16_t bone) {
                                                    return list.bone < bone;
                                                });
            if (found == lists.end() || found->bone != entry.local) {
                continue;
            }
            BoneCentre& centre = m_boneCentres[entry.id];
            for (const uint16_t vertex : found->vertices) {
                if (vertex < positions.size()) {
                    centre.x += positions[vertex].x;
                    centre.y += positions[vertex].y;
                    centre.z += positions[vertex].z;
                    ++centre.count;
                }
            }
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        const BillboardBatch& batch = instance->GetBatch();
        if (batch.GetBoneCount() <= 1) {
            continue;
        }
        const auto& vertices = batch.GetVertexData();
        for (const auto& [id, local] : batch.GetBoneIDMap()) {
            const auto found = batch.GetBoneVertexMap().find(local);
            if (found == batch.GetBoneVertexMap().end()) {
                continue;
            }
            BoneCentre& centre = m_boneCentres[id];
            for (const uint16_t vertex : found->second) {
                if (vertex < vertices.size()) {
                    centre.x += vertices[vertex].m_x;
                    centre.y += vertices[vertex].m_y;
                    centre.z += vertices[vertex].m_z;
                    ++centre.count;
                }
            }
        }
    }
    for (BoneCentre& centre : m_boneCentres) {
        if (centre.count > 0) {
            const float count = static_cast<float>(centre.count);
            centre.x /= count;
            centre.y /= count;
            centre.z /= count;
        }
    }
}

void Model::UnifySeamBones()
{
    const bool anySkinned = std::any_of(m_geometryBatchInstances.begin(), m_geometryBatchInstances.end(),
                                        [](const GeometryInstanceHandle& instance) {
                                            return instance->GetBatch().GetBoneCount() >= 2;
                                        });
    if (!anySkinned) {
        return;
    }
    ModelBoneTable table(SEAM_TABLE_BUCKETS);
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        if (!batch.GetPositions().empty()) {
            batch.ShareBones(table);
        }
    }
}

} // namespace zun::graphics
