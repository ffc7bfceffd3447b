#pragma once
// The texture manager as the owner of managed atlases: the project's atlas
// desc (docs/texture-atlas.md), material records by the table's lookup
// rule, and 2D texture data in the atlas's format from the manager's
// cache. The renderer set makes one beside its texture manager and hands
// it to the TextureAtlasManager.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"

namespace zun::graphics {

class TextureManagerAtlasOwner final : public TextureAtlasOwner {
public:
    // Cell size 16, 128 cells per side, border 1 (both sets), mip limit 5
    // (both sets), no dropped mips.
    static graphicutils::TextureAtlasDesc GetProjectAtlasDesc()
    {
        graphicutils::TextureAtlasDesc desc;
        desc.m_values = {16, 128, 1, 1, 5, 5, 0, 0, 0};
        return desc;
    }

    explicit TextureManagerAtlasOwner(TextureManager& textureManager,
                                      const graphicutils::TextureAtlasDesc& desc = GetProjectAtlasDesc())
        : m_textureManager(textureManager)
        , m_desc(desc)
    {
    }

    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_textureManager.GetMaterialTable().Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t usageFlags) override
    {
        return m_textureManager.GetTextureData(TEXTURE_KIND_2D, textureId, usageFlags);
    }

private:
    TextureManager& m_textureManager;
    graphicutils::TextureAtlasDesc m_desc;
};

} // namespace zun::graphics
