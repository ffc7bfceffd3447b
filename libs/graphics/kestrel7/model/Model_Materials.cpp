// The material steps of a model's build: the instances take their material
// records, sort their parts and write their vertex colours.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"

#include <algorithm>

namespace zun::graphics {

void Model::ApplyMaterials(const MaterialSettingsTable& materials)
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        const auto& parts = instance->GetParts();
        const MaterialSettings& record =
            parts.empty() ? materials.m_default : materials.Lookup(parts.front().m_materialID);
        instance->ApplyMaterial(&record, instance->GetBatch().HasFaceAlphas());
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        const auto& parts = instance->GetParts();
        instance->ApplyMaterial(parts.empty() ? materials.m_default : materials.Lookup(parts.front().m_materialID));
    }
    m_constructedState = ModelConstructedState::DATA_AND_MAT;
}

void Model::SortDrawParts()
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->SortParts();
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->SortParts();
    }
}

void Model::ApplyMaterialColours(const MaterialSettingsTable& materials)
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->ApplyColours(materials);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        for (const BatchPartRecord& part : instance->GetParts()) {
            batch.ApplyColours(static_cast<uint32_t>(std::max(part.GetIndexStart(), 0)),
                               static_cast<uint32_t>(std::max(part.GetIndexEnd(), 0)));
        }
    }
}

vmk::vector<int32_t> Model::GetMaterialIDs() const
{
    vmk::vector<int32_t> ids;
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        for (const BatchPartRecord& part : instance->GetParts()) {
            ids.push_back(part.m_materialID);
            ids.push_back(part.m_secondMaterialID);
        }
    }
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        for (const BatchPartRecord& part : instance->GetParts()) {
            ids.push_back(part.m_materialID);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace zun::graphics
