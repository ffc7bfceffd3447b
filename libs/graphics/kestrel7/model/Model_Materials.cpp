// The material steps of a model's build: the instances take their material
// records, sort their parts and write their vertex colours.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"

#include <algorithm>
#include <cstddef>
#include <utility>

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

namespace {

// Blend mode first, then the first part's tag (-1 without parts).
template <class HANDLE>
void OrderForMerging(vmk::vector<HANDLE>& instances)
{
    const auto key = [](const HANDLE& instance) {
        const auto& parts = instance->GetParts();
        return std::pair<int32_t, int32_t>(instance->GetBlendMode(), parts.empty() ? -1 : parts.front().m_partTag);
    };
    std::stable_sort(instances.begin(), instances.end(),
                     [&](const HANDLE& a, const HANDLE& b) { return key(a) < key(b); });
}

// Each instance i takes every later one that `canCombine` accepts (0);
// result 2 ends the row of an instance in blend mode 2.
template <class HANDLE, class CAN, class JOIN>
void MergeRows(vmk::vector<HANDLE>& instances, CAN canCombine, JOIN join)
{
    for (size_t i = 0; i + 1 < instances.size(); ++i) {
        size_t j = i + 1;
        while (j < instances.size()) {
            const int32_t result = canCombine(*instances[i], *instances[j]);
            if (result == 0 && join(*instances[i], *instances[j])) {
                instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            if (result == 2 && instances[i]->GetBlendMode() == 2) {
                break;
            }
            ++j;
        }
    }
}

} // namespace

void Model::MergeInstancesByMaterial(const graphicutils::TextureAtlasDesc& atlasDesc, bool compressedTextures)
{
    const graphicutils::TextureAtlasUsage usage = m_useUncompressedAtlas != 0
                                                      ? graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED
                                                      : graphicutils::TextureAtlasUsage::USAGE_COMPRESSED;
    TextureAtlas& atlas = TextureAtlas::GetThreadTestAtlas(atlasDesc, usage, compressedTextures);

    OrderForMerging(m_geometryBatchInstances);
    MergeRows(
        m_geometryBatchInstances,
        [&](const GeometryBatchInstance& into, const GeometryBatchInstance& other) -> int32_t {
            const int32_t result = into.CanCombine(other, true, true, true);
            if (result != GeometryBatchInstance::COMBINE_OK) {
                return result;
            }
            TextureAtlas::EntryList entries(into.GetTextureList().begin(), into.GetTextureList().end());
            entries.insert(entries.end(), other.GetTextureList().begin(), other.GetTextureList().end());
            return atlas.CanFit(entries) || atlas.AddMaterials(nullptr, entries)
                       ? int32_t(GeometryBatchInstance::COMBINE_OK)
                       : int32_t(GeometryBatchInstance::COMBINE_ATLAS_FULL);
        },
        [](GeometryBatchInstance& into, const GeometryBatchInstance& other) { return into.Append(other, true); });

    OrderForMerging(m_billboardBatchInstances);
    MergeRows(
        m_billboardBatchInstances,
        [&](const BillboardBatchInstance& into, const BillboardBatchInstance& other) -> int32_t {
            return into.CanCombine(other, true, true, true, &atlas);
        },
        [](BillboardBatchInstance& into, const BillboardBatchInstance& other) { return into.Combine(other, true); });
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
