#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"

#include "libs/graphics/kestrel7/materials/textureatlas/AtlasWarnings.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

using graphicutils::TextureAtlasUsage;

TextureAtlasManager::TextureAtlasManager(TextureAtlasOwner& owner) : m_owner(owner) {}

TextureAtlasMaterialEntry TextureAtlasManager::MakeMaterialEntry(const MaterialSettings& material, uint8_t uploadMode)
{
    ZUN_ASSERT_MSG(material.IsValid(), "material.IsValid()");
    return TextureAtlasMaterialEntry::Make(material, uploadMode);
}

void TextureAtlasManager::AppendMaterialEntry(TextureAtlas::EntryList& entries, int32_t materialId,
                                              uint8_t uploadMode) const
{
    if (materialId == -1) {
        entries.push_back(TextureAtlasMaterialEntry::Default());
        return;
    }
    const MaterialSettings& material = m_owner.GetMaterialSettings(materialId);
    if (!material.IsValid()) {
        g_atlasWarnings.Warn("material %d: no valid record, the default material stands in", materialId);
        entries.push_back(TextureAtlasMaterialEntry::Default());
        return;
    }
    entries.push_back(MakeMaterialEntry(material, uploadMode));
}

void TextureAtlasManager::SortMaterialEntries(TextureAtlas::EntryList& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.GetAreaKey() > b.GetAreaKey(); });
}

vmk::shared_ptr<TextureAtlasReference>
TextureAtlasManager::GetAtlasReference(TextureAtlasUsage usage, std::span<const MaterialSettings* const> materials,
                                       uint8_t uploadMode)
{
    TextureAtlas::EntryList entries;
    entries.reserve(32);
    for (const MaterialSettings* mat : materials) {
        ZUN_ASSERT_MSG(mat != nullptr, "mat");
        entries.push_back(MakeMaterialEntry(*mat, uploadMode));
    }
    SortMaterialEntries(entries);
    return GetAtlasReferenceForIds(usage, entries);
}

vmk::shared_ptr<TextureAtlasReference> TextureAtlasManager::GetAtlasReferenceForIds(TextureAtlasUsage usage,
                                                                                    const TextureAtlas::EntryList& entries)
{
    if (entries.empty()) {
        return {};
    }
    vmk::shared_ptr<TextureAtlas> atlas = FindOrCreateAtlas(usage, entries);
    if (!atlas) {
        g_atlasWarnings.Warn("a list of %zu materials fits no atlas: no atlas reference", entries.size());
        return {};
    }
    return vmk::make_shared<TextureAtlasReference>(std::move(atlas), entries);
}

vmk::shared_ptr<TextureAtlasReference> TextureAtlasManager::GetDefaultAtlasReference(TextureAtlasUsage usage)
{
    return GetAtlasReferenceForIds(usage, {TextureAtlasMaterialEntry::Default()});
}

vmk::shared_ptr<TextureAtlas> TextureAtlasManager::FindOrCreateAtlas(TextureAtlasUsage usage,
                                                                     const TextureAtlas::EntryList& entries)
{
    if (entries.empty()) {
        return {};
    }
    // Reuse: every material present and referenced.
    for (const auto& [index, atlas] : m_atlases) {
        if (!atlas || atlas->GetAtlasUsage() != usage) {
            continue;
        }
        const auto& materials = atlas->GetMaterialMap();
        const bool holdsAll = std::all_of(entries.begin(), entries.end(), [&](const TextureAtlasMaterialEntry& entry) {
            const auto it = materials.find(entry.m_materialId);
            return it != materials.end() && (entry.m_materialId < 0 || it->second.m_refCount >= 1);
        });
        if (holdsAll) {
            return atlas;
        }
    }
    // Add to the first atlas of the usage that takes the list.
    for (const auto& [index, atlas] : m_atlases) {
        if (atlas && atlas->GetAtlasUsage() == usage && atlas->AddMaterialsAndUpload(entries)) {
            return atlas;
        }
    }
    // A new atlas at the lowest free index.
    int32_t index = 0;
    while (true) {
        const auto it = m_atlases.find(index);
        if (it == m_atlases.end() || !it->second) {
            break;
        }
        ++index;
    }
    auto atlas = vmk::make_shared<TextureAtlas>(m_owner, index, usage);
    if (!atlas->AddMaterialsAndUpload(entries)) {
        // Not even a fresh atlas takes the list: keep no empty atlas for it.
        return {};
    }
    m_atlases[index] = atlas;
    return atlas;
}

} // namespace zun::graphics
