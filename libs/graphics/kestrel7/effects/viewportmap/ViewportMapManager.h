#pragma once
// The viewport maps materials name by id, made on first request and kept in
// a small cache stamped with the time of last use (the owner evicts by it).
// Ids: -1 is invalid, -2 means no map, -3 and below name the sky box of key
// -id - 3, and 0 and above are texture ids of the texture manager. Drawing
// thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace zun::render {
class Texture2D;
}

namespace zun::graphics {

class SkyBoxCache;
class TextureManager;

class ViewportMapManager {
public:
    static constexpr int32_t INVALID_ID = -1;
    static constexpr int32_t NO_MAP_ID = -2;

    struct Entry {
        int32_t id = 0;
        vmk::shared_ptr<render::Texture2D> texture;
        uint64_t lastUseMs = 0;
    };

    ViewportMapManager(TextureManager& textureManager, SkyBoxCache& skyBoxes, uint32_t quality)
        : m_pTextureManager(&textureManager)
        , m_pSkyBoxes(&skyBoxes)
        , m_quality(quality)
    {
    }
    ViewportMapManager(const ViewportMapManager&) = delete;
    ViewportMapManager& operator=(const ViewportMapManager&) = delete;

    // Has the map of `id` ready: re-stamps a cached entry, or makes the
    // texture from the texture manager's data (nothing, and again on the
    // next request, while the data is missing). Sky-box ids ask the sky-box
    // cache for their sky box. -1 is a fault of the caller.
    void RequestMap(int32_t viewportMapId);

    // The cached entry of the id, or null.
    const Entry* Find(int32_t viewportMapId) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    TextureManager* m_pTextureManager;
    SkyBoxCache* m_pSkyBoxes;
    uint32_t m_quality;
    std::vector<Entry> m_entries;
};

} // namespace zun::graphics
