#pragma once
// The effect of VIEWPORTMAP: before each draw whose program samples a
// viewport map, the renderer hands it the instance's viewport-map id; the
// effect records it and has its manager make the map ready, then binds the
// map of that id when the effect manager applies it. Drawing thread only.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapManager.h"

#include <cstdint>

namespace zun::graphics {

class ViewportMapEffect final : public Effect {
public:
    // The texture unit the map is bound at.
    static constexpr uint32_t TEXTURE_UNIT = 6;

    ViewportMapEffect(TextureManager& textureManager, SkyBoxCache& skyBoxes, uint32_t quality)
        : m_manager(textureManager, skyBoxes, quality)
    {
    }

    // Stores the id as the current one and requests its map (one of the
    // per-draw bindings of the batch renderers).
    static void SetViewportMapID(ViewportMapEffect& effect, int32_t viewportMapId);

    int32_t GetViewportMapID() const { return m_viewportMapId; }
    ViewportMapManager& GetManager() { return m_manager; }

    // Binds the current id's cached map at TEXTURE_UNIT ("uViewportMap")
    // with its size ("uViewportMapTextureSize"); nothing while the id has
    // no texture.
    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override;
    bool IsEnabled() const override { return true; }

private:
    int32_t m_viewportMapId = ViewportMapManager::NO_MAP_ID;
    ViewportMapManager m_manager;
};

} // namespace zun::graphics
