#pragma once
// The scene's renderers and what they share: the render context they draw
// with, the shader cache their drawables fetch from, and the scene's
// per-renderer settings. The scene owns the set and hands it to every
// drawable it queues and every item it draws. Drawing thread only.

#include "libs/graphics/kestrel7/model/BillboardBatchRenderer.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"

#include <array>
#include <cstdint>

namespace zun {
class RenderContext;
}

namespace zun::graphics {

class ShaderCache;

// Renderers of kinds whose libraries build on this one, so that the set
// cannot hold them by type: the scene's owner registers each, and its items
// find it through the set.
enum class RendererKind : uint32_t {
    PARTICLES = 0,
    COUNT
};

class RendererSet {
public:
    RendererSet(RenderContext& context, ShaderCache& shaderCache) : m_context(context), m_shaderCache(shaderCache) {}
    RendererSet(const RendererSet&) = delete;
    RendererSet& operator=(const RendererSet&) = delete;

    RenderContext& GetContext() const { return m_context; }
    ShaderCache& GetShaderCache() const { return m_shaderCache; }
    GeometryBatchRenderer& GetGeometryRenderer() { return m_geometryRenderer; }
    BillboardBatchRenderer& GetBillboardRenderer() { return m_billboardRenderer; }

    // The renderer registered for the kind, or null.
    KindRenderer* GetKindRenderer(RendererKind kind) const { return m_kindRenderers.at(size_t(kind)); }
    void SetKindRenderer(RendererKind kind, KindRenderer* pRenderer) { m_kindRenderers.at(size_t(kind)) = pRenderer; }

    // Depth beyond which the query depth pass draws nothing without queries;
    // negative: no limit.
    float GetQueryPassDistanceLimit() const { return m_queryPassDistanceLimit; }
    void SetQueryPassDistanceLimit(float limit) { m_queryPassDistanceLimit = limit; }
    // Whether materials that ask for it draw with the HDR scale.
    bool IsHdrScaleEnabled() const { return m_hdrScale; }
    void SetHdrScaleEnabled(bool enabled) { m_hdrScale = enabled; }

private:
    RenderContext& m_context;
    ShaderCache& m_shaderCache;
    GeometryBatchRenderer m_geometryRenderer;
    BillboardBatchRenderer m_billboardRenderer;
    float m_queryPassDistanceLimit = -1.0f;
    bool m_hdrScale = false;
    std::array<KindRenderer*, size_t(RendererKind::COUNT)> m_kindRenderers{};
};

} // namespace zun::graphics
