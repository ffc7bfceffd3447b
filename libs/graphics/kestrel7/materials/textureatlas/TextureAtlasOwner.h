#pragma once
// What a managed texture atlas asks of its owner (the material texture
// manager): the atlas desc, a material's settings record and a texture's
// texel data. Kept to these three calls so that the atlas builds and tests
// without the archives behind the manager.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialEntry.h"
#include "libs/hal/render/TextureAtlasSlotPacker.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {

class TextureAtlasMaterialSettings;

// Decoded texels of one texture: its mip levels one after the other, each
// half the size of the one before.
struct AtlasTextureData {
    vmk::vector<uint8_t> m_bytes;
    uint32_t m_mipLevels = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class TextureAtlasOwner {
public:
    virtual ~TextureAtlasOwner() = default;

    virtual const graphicutils::TextureAtlasDesc& GetAtlasDesc() const = 0;
    // The material's record built from its settings (texture slots not yet
    // set); false when the material has no valid record.
    virtual bool GetAtlasMaterialSettings(int32_t materialId, TextureAtlasMaterialSettings& settingsOut) = 0;
    // The material's current atlas entry (its record's texture ids and
    // sizes); false when the material has no valid record.
    virtual bool GetAtlasMaterialEntry(int32_t materialId, uint8_t uploadMode, TextureAtlasMaterialEntry& entryOut) = 0;
    // A 2D texture's data in the format of `usageFlags`; empty while it is
    // not available.
    virtual vmk::shared_ptr<const AtlasTextureData> GetAtlasTextureData(int32_t textureId, uint32_t usageFlags) = 0;
};

} // namespace zun::graphics
