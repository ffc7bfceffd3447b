#pragma once
// The environment texture that reflective materials sample, registered for
// GLOBAL_ENVIRONMENTMAPPING. Three sources compete: an explicit map that the
// geometry renderer sets per instance, a static texture, and a map rendered
// into a render-target set, which is preferred while its progress value has
// not reached its target value. Drawing thread only.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun {
class RenderTargets;
namespace render {
class Texture;
}
} // namespace zun

namespace zun::graphics {

class GlobalEnvironmentMapping final : public Effect {
public:
    // The texture unit the chosen map is bound at.
    static constexpr uint32_t TEXTURE_UNIT = 7;

    GlobalEnvironmentMapping() = default;

    // The texture to sample, null when there is none: the explicit map; the
    // static texture unless the rendered map is wanted and still in
    // progress (or the set's preference flag is clear); else the first
    // colour texture of the rendered map's targets, kept alive for the
    // frame being recorded.
    render::Texture* GetCurrentTexture(bool preferRenderedMap) const;

    // Stores `texture` as the explicit map (dropping the previous one) and
    // sets the map parameters from the current texture, which must exist.
    void SetEnvironmentMap(const vmk::shared_ptr<render::Texture>& texture);

    // (mip levels of the current texture, 8192, 0, 0).
    const std::array<float, 4>& GetMapParameters() const { return m_mapParameters; }

    void SetStaticTexture(const vmk::shared_ptr<render::Texture>& texture) { m_staticTexture = texture; }
    void SetRenderedMap(const vmk::shared_ptr<RenderTargets>& targets) { m_renderTargets = targets; }
    void SetRenderedMapProgress(uint64_t progress, uint64_t target)
    {
        m_renderedProgress = progress;
        m_renderedTarget = target;
    }
    void SetPreferRenderedMap(bool prefer) { m_preferRenderedMap = prefer; }

    // Binds the current texture at TEXTURE_UNIT ("uGlobalEnvironmentMap")
    // and sets "uGlobalEnvironmentMappingParams". Nothing without a texture.
    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override;
    bool HasDrawResources() const override { return GetCurrentTexture(true) != nullptr; }
    void ReleaseResources() override;

private:
    std::array<float, 4> m_mapParameters{0.0f, 8192.0f, 0.0f, 0.0f};
    uint64_t m_renderedProgress = 0;
    uint64_t m_renderedTarget = 0;
    vmk::shared_ptr<RenderTargets> m_renderTargets;
    vmk::shared_ptr<render::Texture> m_staticTexture;
    bool m_preferRenderedMap = true;
    vmk::shared_ptr<render::Texture> m_explicitMap;
};

} // namespace zun::graphics
