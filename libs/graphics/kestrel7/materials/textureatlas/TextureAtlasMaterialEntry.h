#pragma once
// The unit of atlas placement: one material with its upload mode and the
// ids and sizes (texels) of its three textures. A position without a
// texture has id -1 and size 0.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

struct TextureAtlasMaterialEntry {
    int32_t m_materialId = -1;
    // 0 deferred, 1 immediate, 2 deferred without dropping older updates.
    uint8_t m_uploadMode = 0;
    std::array<int32_t, 3> m_textureIds{-1, -1, -1};
    std::array<int32_t, 3> m_textureSizes{0, 0, 0};

    // The default material's entry {-1, 0, -1, -1, -1, 0, 0, 0}.
    static TextureAtlasMaterialEntry Default() { return {}; }
    // The entry of a material record: a KS7 record's three textures, or a
    // KS5 record's texture 0 and texture 1 (one size for both) where its
    // flags have them.
    static TextureAtlasMaterialEntry Make(const MaterialSettings& material, uint8_t uploadMode)
    {
        TextureAtlasMaterialEntry entry;
        entry.m_materialId = material.m_materialId;
        entry.m_uploadMode = uploadMode;
        if (material.IsKS7()) {
            for (int i = 0; i < 3; ++i) {
                entry.m_textureIds[i] = material.m_ks7TextureIds[i];
                entry.m_textureSizes[i] = material.m_ks7TextureSizes[i];
            }
            return entry;
        }
        if (material.m_hasTexture0) {
            entry.m_textureIds[0] = material.m_texture0Id;
            entry.m_textureSizes[0] = material.m_textureSize;
        }
        if (material.HasTexture1()) {
            entry.m_textureIds[1] = material.m_texture1Id;
            entry.m_textureSizes[1] = material.m_textureSize;
        }
        return entry;
    }
    // The sort key of the manager: the sum of the squared sizes.
    int64_t GetAreaKey() const
    {
        int64_t sum = 0;
        for (const int32_t size : m_textureSizes) {
            sum += int64_t(size) * size;
        }
        return sum;
    }
};

} // namespace zun::graphics
