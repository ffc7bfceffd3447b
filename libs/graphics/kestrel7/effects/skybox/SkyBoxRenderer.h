#pragma once
// Draws a sky box's cube maps as a quad over the whole viewport on the far
// plane. Each corner carries its direction in the sky frustum (the view's
// rotation with the renderer's sky projection) and the vector from the
// camera to that corner of the view's far plane, for the scattering terms.
// Drawing thread only.

#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/hal/render/DepthStencilState.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/math/Matrix4x4.h"

#include <array>
#include <cstdint>

namespace zun {
class DrawCallState;
class RenderContext;
} // namespace zun

namespace zun::graphics {

class EffectManager;
class SceneViewData;
class SkyBoxItem;

// One corner of the sky quad, 32 bytes.
struct SkyQuadVertex {
    float position[2];
    float normal[3];
    float scatteringViewDirection[3];
};
static_assert(sizeof(SkyQuadVertex) == 32);

class SkyBoxRenderer final : public KindRenderer {
public:
    SkyBoxRenderer();
    ~SkyBoxRenderer() override;

    // The projection of the sky's directions (set by the owner).
    void SetSkyProjection(const Matrix4x4& projection) { m_skyProjection = projection; }
    const DepthStencilState& GetDepthStencilState() const { return m_depthStencilState; }

    // Draws the item's sky box for the pass with the slot's shader; nothing
    // when the sky box has no map or the shader is not ready.
    void Render(const SkyBoxItem& item, RenderContext& context, const DrawCallState& drawCallState,
                const SceneViewData& view, uint32_t renderPassType, const EffectManager& effects);

    // The quad of a w x h viewport and the orthographic projection that
    // maps its pixels to clip space.
    void UpdateQuad(uint32_t width, uint32_t height, const SceneViewData& view);
    const std::array<SkyQuadVertex, 4>& GetQuad() const { return m_quad; }
    const Matrix4x4& GetOrthoProjection() const { return m_orthoProjection; }

private:
    Matrix4x4 m_orthoProjection = Matrix4x4::Identity();
    Matrix4x4 m_skyProjection = Matrix4x4::Identity();
    DepthStencilState m_depthStencilState;
    std::array<SkyQuadVertex, 4> m_quad{};
    VertexBuffer m_vertexBuffer;
    InputAssemblerState m_inputAssemblerState;
};

} // namespace zun::graphics
