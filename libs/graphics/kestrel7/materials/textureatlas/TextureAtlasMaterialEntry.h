#pragma once
// The unit of atlas placement: one material with its upload mode and the
// ids and sizes (texels) of its three textures. A position without a
// texture has id -1 and size 0.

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
