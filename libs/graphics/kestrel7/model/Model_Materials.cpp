// The material steps of a model's build: the instances take their material
// records, sort their parts and write their vertex colours.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/Assert.h"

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
void OrderInstancesForMerging(vmk::vector<HANDLE>& instances)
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
void MergeInstanceRows(vmk::vector<HANDLE>& instances, CAN canCombine, JOIN join)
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

    OrderInstancesForMerging(m_geometryBatchInstances);
    MergeInstanceRows(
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

    OrderInstancesForMerging(m_billboardBatchInstances);
    MergeInstanceRows(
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

namespace {

// Whether the material's record names any texture.
bool MaterialUsesTextures(const MaterialSettings& record)
{
    if (record.IsKS7()) {
        return record.m_ks7TextureIds[0] != -1 || record.m_ks7TextureIds[1] != -1 || record.m_ks7TextureIds[2] != -1;
    }
    return record.m_hasTexture0 || record.HasTexture1();
}

template <class PARTS>
vmk::vector<int32_t> DistinctPartMaterialIDs(const PARTS& parts, bool withSecond)
{
    vmk::vector<int32_t> ids;
    for (const BatchPartRecord& part : parts) {
        ids.push_back(part.m_materialID);
        if (withSecond) {
            ids.push_back(part.m_secondMaterialID);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

vmk::shared_ptr<TextureAtlasReference> Model::GetAtlasReferenceForMaterialIDs(TextureAtlasManager& manager,
                                                                              graphicutils::TextureAtlasUsage usage,
                                                                              std::span<const int32_t> ids) const
{
    TextureAtlas::EntryList entries;
    entries.reserve(ids.size());
    for (const int32_t id : ids) {
        manager.AppendMaterialEntry(entries, id, m_atlasEntryFlag);
    }
    TextureAtlasManager::SortMaterialEntries(entries);
    return manager.GetAtlasReferenceForIds(usage, entries);
}

void Model::CreateAtlasReferences(const MaterialSettingsTable& materials, TextureAtlasManager& manager,
                                  int32_t flags, bool compressedTextures)
{
    // 1. Every instance's entries.
    TextureAtlas::EntryList entries;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        entries.insert(entries.end(), instance->GetTextureList().begin(), instance->GetTextureList().end());
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        entries.insert(entries.end(), instance->GetTextureList().begin(), instance->GetTextureList().end());
    }

    // 2-3. The usage, and whether one atlas takes everything.
    const graphicutils::TextureAtlasUsage usage = m_useUncompressedAtlas != 0 && !compressedTextures
                                                      ? graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED
                                                      : graphicutils::TextureAtlasUsage::USAGE_COMPRESSED;
    TextureAtlas& test =
        TextureAtlas::GetThreadTestAtlas(manager.GetOwner().GetAtlasDesc(), usage, compressedTextures);
    const auto& held = test.GetMaterialMap();
    const bool alreadyHeld = std::all_of(entries.begin(), entries.end(), [&](const TextureAtlasMaterialEntry& entry) {
        return held.find(entry.m_materialId) != held.end();
    });
    bool fits = alreadyHeld || test.AddMaterials(nullptr, entries);

    // 4-6. The references.
    m_textureAtlasReferences.clear();
    const vmk::vector<int32_t> ids = GetMaterialIDs();
    if (fits && !ids.empty()) {
        vmk::shared_ptr<TextureAtlasReference> reference = GetAtlasReferenceForMaterialIDs(manager, usage, ids);
        if (reference != nullptr) {
            m_textureAtlasReferences.push_back(std::move(reference));
        } else {
            // The manager found no atlas for the whole list (it warned):
            // each instance tries its own.
            fits = false;
        }
    }
    if (!fits) {
        m_textureAtlasReferences.reserve(m_billboardBatchInstances.size() + m_geometryBatchInstances.size());
        for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
            const vmk::vector<int32_t> own = DistinctPartMaterialIDs(instance->GetParts(), true);
            m_textureAtlasReferences.push_back(GetAtlasReferenceForMaterialIDs(manager, usage, own));
        }
        for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
            const vmk::vector<int32_t> own = DistinctPartMaterialIDs(instance->GetParts(), false);
            m_textureAtlasReferences.push_back(GetAtlasReferenceForMaterialIDs(manager, usage, own));
        }
    }

    // 7. Each textured material's settings slot.
    vmk::unordered_map<int32_t, uint16_t> slots;
    for (const int32_t id : ids) {
        const MaterialSettings& record = materials.Lookup(id);
        const TextureAtlas* pAtlas = nullptr;
        if (fits) {
            pAtlas = m_textureAtlasReferences.empty() || m_textureAtlasReferences[0] == nullptr
                         ? nullptr
                         : m_textureAtlasReferences[0]->GetAtlas();
        } else {
            for (const auto& reference : m_textureAtlasReferences) {
                if (reference == nullptr || reference->GetAtlas() == nullptr) {
                    continue;
                }
                const auto& map = reference->GetAtlas()->GetMaterialMap();
                const auto found = map.find(id);
                if (found != map.end() && (found->second.m_refCount > 0 || id < 0)) {
                    pAtlas = reference->GetAtlas();
                    break;
                }
            }
        }
        if (pAtlas == nullptr || !MaterialUsesTextures(record)) {
            continue;
        }
        const auto& map = pAtlas->GetMaterialMap();
        const auto found = map.find(id);
        const int32_t slot = found != map.end() ? std::max(found->second.m_settingsSlot, 0) : 0;
        slots[id] = static_cast<uint16_t>((slot % TextureAtlasMaterialSettings::SLOTS_X) +
                                          256 * (slot / TextureAtlasMaterialSettings::SLOTS_X));
    }

    // 8. Stamp the slots (and colours).
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->ApplyMaterialSlots(materials, slots);
        if ((flags & 1) != 0) {
            instance->ApplyColours(materials);
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->ApplyMaterialSlots(slots);
        if ((flags & 1) != 0) {
            BillboardBatch& batch = instance->GetBatch();
            for (const BatchPartRecord& part : instance->GetParts()) {
                batch.ApplyColours(static_cast<uint32_t>(std::max(part.GetIndexStart(), 0)),
                                   static_cast<uint32_t>(std::max(part.GetIndexEnd(), 0)));
            }
        }
    }
    m_constructedState = ModelConstructedState::DATA_MAT_AND_ATLAS;
}

void Model::CopyAtlasReferences(std::span<const vmk::shared_ptr<TextureAtlasReference>> references)
{
    m_textureAtlasReferences.clear();
    for (const auto& reference : references) {
        if (reference != nullptr) {
            m_textureAtlasReferences.push_back(reference);
        }
    }
}

void Model::TakeAtlasReferencesFromModels(const Model& other)
{
    CopyAtlasReferences(other.m_textureAtlasReferences);
}

void Model::TakeAtlasReferencesFromModels(const vmk::unordered_map<uint32_t, const Model*>& models)
{
    ZUN_ASSERT_MSG(m_textureAtlasReferences.size() <= 1, "m_textureAtlasReferences.size() <= 1");
    m_textureAtlasReferences.assign(1, nullptr);
    vmk::shared_ptr<TextureAtlasReference>& entry = m_textureAtlasReferences[0];
    bool own = false;
    for (const uint32_t hash : m_combinedModelHashes) {
        const auto found = models.find(hash);
        ZUN_ASSERT_MSG(found != models.end() && found->second != nullptr, "hashedModel");
        const Model& source = *found->second;
        if (source.m_textureAtlasReferences.empty() || source.m_textureAtlasReferences[0] == nullptr) {
            continue;
        }
        const vmk::shared_ptr<TextureAtlasReference>& reference = source.m_textureAtlasReferences[0];
        if (entry == nullptr) {
            entry = reference;
            continue;
        }
        if (!own) {
            // Merging into the shared reference would change the source
            // model's: this model takes a reference of its own first.
            auto copy = vmk::make_shared<TextureAtlasReference>(nullptr, TextureAtlas::EntryList());
            copy->Merge(*entry);
            entry = std::move(copy);
            own = true;
        }
        entry->Merge(*reference);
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
