#pragma once
// What models, particle systems and terrain hold instead of an atlas: one
// atlas kept alive and one reference on each listed material. Made by the
// TextureAtlasManager; dropping the last holder releases the materials
// (they leave the atlas at its next TextureAtlas::ProcessReleases). Main
// thread only.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {

class TextureAtlasReference {
public:
    // Takes one reference per entry, in order; every material must be in
    // the atlas.
    TextureAtlasReference(vmk::shared_ptr<TextureAtlas> atlas, const TextureAtlas::EntryList& entries);
    ~TextureAtlasReference();

    TextureAtlasReference(const TextureAtlasReference&) = delete;
    TextureAtlasReference& operator=(const TextureAtlasReference&) = delete;

    // An empty reference takes the other's atlas and entries; a reference
    // of the same atlas adds the other's materials it lacks; anything else
    // changes nothing.
    void Merge(const TextureAtlasReference& other);

    int32_t GetAtlasId() const { return m_atlasId; }
    TextureAtlas* GetAtlas() const { return m_atlas.get(); }
    const TextureAtlas::EntryList& GetEntries() const { return m_entries; }

private:
    int32_t m_atlasId = -1;
    vmk::shared_ptr<TextureAtlas> m_atlas;
    TextureAtlas::EntryList m_entries;
};

} // namespace zun::graphics
