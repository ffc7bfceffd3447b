#pragma once
// Draws the items water patches queue: one indexed triangle draw per item
// with the material's shader for the pass, the scene's effects, the water
// parameters and textures, the caustics texture in the water-only pass and
// the blend and raster states the pass needs. Main thread only.

#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/hal/render/RasterState.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/primitives/OrientedBox.h"

#include <array>
#include <cstdint>

namespace zun {
class DrawCallState;
class InputAssemblerState;
class RenderContext;
namespace render {
class Texture;
}
} // namespace zun

namespace zun::graphics {

class SceneEffects;
class SceneViewData;
class WaterMaterial;
class WaterPatch;

// One queued draw of a water patch.
class WaterRenderItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 256;

    WaterRenderItem(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth, const Matrix4x4& modelMatrix,
                    WaterMaterial* pMaterial, WaterPatch* pPatch, InputAssemblerState* pInputAssemblerState);

    // From the pool (beyond it from the heap).
    static WaterRenderItem* Create(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                   const Matrix4x4& modelMatrix, WaterMaterial* pMaterial, WaterPatch* pPatch,
                                   InputAssemblerState* pInputAssemblerState);
    static int32_t GetNumPooled();

    void Release() override;
    // Draws through the patch's renderer with the render device's context.
    void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
              uint32_t renderPassType, SceneEffects& effects) override;
    KindRenderer* GetRenderer(RendererSet& renderers) override;

    const OrientedBox& GetWorldBox() const { return m_worldBox; }
    int32_t GetDrawFlags() const { return m_drawFlags; }
    float GetViewDepth() const { return m_viewDepth; }
    const Matrix4x4& GetModelMatrix() const { return m_modelMatrix; }
    WaterMaterial* GetMaterial() const { return m_pMaterial; }
    WaterPatch* GetPatch() const { return m_pPatch; }
    InputAssemblerState* GetInputAssemblerState() const { return m_pInputAssemblerState; }

private:
    OrientedBox m_worldBox;
    int32_t m_drawFlags;
    float m_viewDepth;
    Matrix4x4 m_modelMatrix;
    WaterMaterial* m_pMaterial;
    WaterPatch* m_pPatch;
    InputAssemblerState* m_pInputAssemblerState;
};

class WaterPatchRenderer final : public KindRenderer {
public:
    // The units of the textures, in order: flow 1, flow 2, foam, mask,
    // caustics.
    enum Unit : uint32_t { UNIT_FLOW_1, UNIT_FLOW_2, UNIT_FOAM, UNIT_MASK, UNIT_CAUSTICS, UNIT_COUNT };

    WaterPatchRenderer();
    ~WaterPatchRenderer() override;

    void SetTextureUnits(const std::array<int32_t, UNIT_COUNT>& units) { m_units = units; }
    const std::array<int32_t, UNIT_COUNT>& GetTextureUnits() const { return m_units; }
    // The caustics texture the water-only pass binds (the scene's caustics),
    // owned by the caller; null: none.
    void SetCausticsTexture(const render::Texture* pTexture) { m_pCaustics = pTexture; }

    // Draws the item for the pass; nothing while the slot's shader is not
    // ready.
    void Render(const WaterRenderItem& item, RenderContext& context, const DrawCallState& drawCallState,
                const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects);

    // Whether a draw of the pass takes the opaque blend state: in the
    // minimap pass, and under REFRACTION, but never in the water reflection
    // pass.
    static bool DrawsOpaque(uint32_t renderPassType, bool refraction);

private:
    std::array<int32_t, UNIT_COUNT> m_units{0, 1, 2, 3, 4};
    const render::Texture* m_pCaustics = nullptr;
    RasterState m_wireframe;
};

} // namespace zun::graphics
