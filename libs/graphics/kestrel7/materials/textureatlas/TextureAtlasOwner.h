#pragma once
// What a managed texture atlas asks of its owner (the material texture
// manager): the atlas desc, a material's settings record and a texture's
// texel data. Kept to these three calls so that the atlas builds and tests
// without the archives behind the manager.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/hal/render/TextureAtlasSlotPacker.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {


class TextureAtlasOwner {
public:
    virtual ~TextureAtlasOwner() = default;

    virtual const graphicutils::TextureAtlasDesc& GetAtlasDesc() const = 0;
    // The material's record by the table's lookup rule (may be invalid).
    virtual const MaterialSettings& GetMaterialSettings(int32_t materialId) const = 0;
    // A 2D texture's data in the format of `usageFlags`; empty while it is
    // not available.
    virtual vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t usageFlags) = 0;
};

} // namespace zun::graphics
