#pragma once
// Draws the items terrain patches queue: binds the patch's shader for the
// pass, lets the scene's effects set their uniforms, sets the terrain's own
// (atlas, fade, irradiance, point lights, model matrix), picks the raster
// state of the shadow pass and issues one draw over the patch's stream, or
// one multi-draw over the listed chunks. Main thread only.

#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/primitives/OrientedBox.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>
#include <span>

namespace zun {
class RenderContext;
}

namespace zun::graphics {

class SceneEffects;
class SceneViewData;
class TerrainPatch;
class TerrainPatchRenderer;

// One queued draw of a terrain patch.
class TerrainRenderItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 256;
    static constexpr uint32_t INLINE_CHUNK_IDS = 256;
    using ChunkIdList = vmk::small_vector<uint8_t, INLINE_CHUNK_IDS>;

    TerrainRenderItem(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth, const Matrix4x4& modelMatrix,
                      float fade, TerrainPatch* pPatch, InputAssemblerState* pInputAssemblerState,
                      std::span<const uint8_t> chunkIds);

    // From the pool (beyond it from the heap).
    static TerrainRenderItem* Create(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                     const Matrix4x4& modelMatrix, float fade, TerrainPatch* pPatch,
                                     InputAssemblerState* pInputAssemblerState, std::span<const uint8_t> chunkIds);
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
    float GetFade() const { return m_fade; }
    TerrainPatch* GetPatch() const { return m_pPatch; }
    const DrawCallState& GetDrawCallState() const { return m_drawCallState; }
    // The patch's full stream, or its position-only stream in the shadow pass.
    InputAssemblerState* GetInputAssemblerState() const { return m_pInputAssemblerState; }
    const ChunkIdList& GetChunkIds() const { return m_chunkIds; }

private:
    OrientedBox m_worldBox;
    int32_t m_drawFlags;
    float m_viewDepth;
    Matrix4x4 m_modelMatrix;
    float m_fade;
    TerrainPatch* m_pPatch;
    DrawCallState m_drawCallState;
    InputAssemblerState* m_pInputAssemblerState;
    ChunkIdList m_chunkIds;
};

class TerrainPatchRenderer final : public KindRenderer {
public:
    TerrainPatchRenderer();
    ~TerrainPatchRenderer() override;

    // The texture units the atlas binding uses (-1: no atlas is bound).
    void SetTextureUnits(int32_t atlasUnit, int32_t settingsUnit)
    {
        m_atlasTextureUnit = atlasUnit;
        m_settingsTextureUnit = settingsUnit;
    }

    // Draws the item for the pass; nothing while the slot's shader is not
    // ready. A chunk list must start or end with chunk 0.
    void Render(const TerrainRenderItem& item, RenderContext& context, const DrawCallState& drawCallState,
                const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects);

    // The raster state a draw of the pass takes for a patch of the level:
    // wireframe under DEBUG_WIREFRAME; in the shadow pass back faces culled
    // for the ground level and front faces for the levels above; null (keep
    // the given state) otherwise.
    const RasterState* SelectRasterState(uint32_t renderPassType, int32_t level, bool wireframe) const;

    // The animation clock wrapped into [0, 65535).
    static float WrapAnimationTime(float seconds);

    // The vertex ranges (first, count) the chunk list draws, in list order;
    // chunks that are missing or have no triangles give none.
    static void CollectChunkRanges(const TerrainPatch& patch, std::span<const uint8_t> chunkIds,
                                   vmk::small_vector<uint32_t, 256>& firsts, vmk::small_vector<uint32_t, 256>& counts);

private:
    int32_t m_atlasTextureUnit = -1;
    int32_t m_settingsTextureUnit = -1;
    RasterState m_cullBack;
    RasterState m_cullFront;
    RasterState m_wireframe;
};

} // namespace zun::graphics
