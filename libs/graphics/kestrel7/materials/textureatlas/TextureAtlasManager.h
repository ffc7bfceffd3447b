#pragma once
// Hands out atlas references for material lists: an atlas of the usage that
// already holds (and references) every material, else the first of that
// usage that takes the list, else a new atlas at the lowest free index.
// Owns its atlases for its lifetime; a reference keeps its atlas alive
// beyond that. Main thread only (atlas creation and uploads).
//
// A list that not even a fresh atlas takes (its textures exceed the grid,
// or content gave sizes the atlas refuses) gets no reference and a
// warning; callers fall back per instance.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class TextureAtlasOwner;

class TextureAtlasManager {
public:
    explicit TextureAtlasManager(TextureAtlasOwner& owner);
    TextureAtlasManager(const TextureAtlasManager&) = delete;
    TextureAtlasManager& operator=(const TextureAtlasManager&) = delete;

    // The entry of a valid record.
    static TextureAtlasMaterialEntry MakeMaterialEntry(const MaterialSettings& material, uint8_t uploadMode);
    // -1: the default entry; another id: the entry of its record by the
    // table's lookup rule (the default entry, with a warning, when even
    // the table's default record is not valid).
    void AppendMaterialEntry(TextureAtlas::EntryList& entries, int32_t materialId, uint8_t uploadMode) const;
    // Largest sum of squared texture sizes first.
    static void SortMaterialEntries(TextureAtlas::EntryList& entries);

    vmk::shared_ptr<TextureAtlasReference> GetAtlasReference(graphicutils::TextureAtlasUsage usage,
                                                             std::span<const MaterialSettings* const> materials,
                                                             uint8_t uploadMode);
    // Empty for an empty list, and (with a warning) for a list no atlas
    // takes.
    vmk::shared_ptr<TextureAtlasReference> GetAtlasReferenceForIds(graphicutils::TextureAtlasUsage usage,
                                                                   const TextureAtlas::EntryList& entries);
    vmk::shared_ptr<TextureAtlasReference> GetDefaultAtlasReference(graphicutils::TextureAtlasUsage usage);
    // Empty for an empty list or one no atlas takes.
    vmk::shared_ptr<TextureAtlas> FindOrCreateAtlas(graphicutils::TextureAtlasUsage usage,
                                                    const TextureAtlas::EntryList& entries);

    const vmk::flat_map<int32_t, vmk::shared_ptr<TextureAtlas>>& GetAtlases() const { return m_atlases; }
    TextureAtlasOwner& GetOwner() const { return m_owner; }

private:
    TextureAtlasOwner& m_owner;
    vmk::flat_map<int32_t, vmk::shared_ptr<TextureAtlas>> m_atlases;
};

} // namespace zun::graphics
