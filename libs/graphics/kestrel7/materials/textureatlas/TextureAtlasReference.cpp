#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"

#include <algorithm>

namespace zun::graphics {

TextureAtlasReference::TextureAtlasReference(vmk::shared_ptr<TextureAtlas> atlas,
                                             const TextureAtlas::EntryList& entries)
    : m_atlasId(atlas ? atlas->GetId() : -1)
    , m_atlas(std::move(atlas))
    , m_entries(entries)
{
    if (m_atlas) {
        for (const TextureAtlasMaterialEntry& entry : m_entries) {
            m_atlas->AddRefMaterial(entry);
        }
    }
}

TextureAtlasReference::~TextureAtlasReference()
{
    if (m_atlas) {
        for (const TextureAtlasMaterialEntry& entry : m_entries) {
            m_atlas->ReleaseMaterial(entry.m_materialId);
        }
    }
}

void TextureAtlasReference::Merge(const TextureAtlasReference& other)
{
    if (m_atlasId == -1 && other.m_atlasId != -1) {
        m_atlasId = other.m_atlasId;
        m_atlas = other.m_atlas;
        if (&other != this) {
            m_entries = other.m_entries;
        }
        if (m_atlas) {
            for (const TextureAtlasMaterialEntry& entry : m_entries) {
                m_atlas->AddRefMaterial(entry);
            }
        }
        return;
    }
    if (m_atlasId != -1 && m_atlasId == other.m_atlasId && m_atlas && &other != this) {
        for (const TextureAtlasMaterialEntry& entry : other.m_entries) {
            const bool held = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& mine) {
                return mine.m_materialId == entry.m_materialId;
            });
            if (!held) {
                m_entries.push_back(entry);
                m_atlas->AddRefMaterial(entry);
            }
        }
    }
}

} // namespace zun::graphics
