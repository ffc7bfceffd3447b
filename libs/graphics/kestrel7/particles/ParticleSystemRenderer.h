#pragma once
// Draws particle systems: Render sets up the pass's program, effects, atlas
// and pipeline states for a queued particle item, then the vertex fill writes each drawn particle as a
// quad of four vertices, and every batch of at most 2048 particles goes into
// a fresh streaming vertex buffer of the dynamic buffer and is drawn as
// indexed triangles (six indices per particle over its four vertices).
//
// The caller's draw-call state carries the program and the pipeline states;
// this class sets the input assembler. GPU resources are made on first draw
// and released by ReleaseDeviceResources, which the owner calls while the
// device still lives (destruction itself makes no GL call when they were
// released). Drawing thread only.

#include "libs/graphics/kestrel7/particles/ParticleVertexFill.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/PooledBuffer.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zun {
class DrawCallState;
class RenderContext;
class VertexDeclaration;
struct VertexElementDesc;
} // namespace zun

namespace zun::graphics {

class ParticleRenderItem;
class ParticleSystem;
class SceneEffects;
class SceneViewData;

// The scene's owner registers one in the renderer set under
// RendererKind::PARTICLES; particle items draw through it.
class ParticleSystemRenderer final : public KindRenderer {
public:
    ParticleSystemRenderer();
    ~ParticleSystemRenderer() override;
    ParticleSystemRenderer(const ParticleSystemRenderer&) = delete;
    ParticleSystemRenderer& operator=(const ParticleSystemRenderer&) = delete;

    // The particle vertex layout, with the particle shader's attribute names.
    static const VertexDeclaration& GetVertexDeclaration();
    static std::span<const VertexElementDesc> GetVertexElements();

    // Draws a queued item in its pass (shadow map, reflection or main):
    // the program of the system's slot for the pass, the texture animation
    // time and viewport map, the scene's effects, the atlas, the soft
    // particle scale and the pass's depth and blend states, then the
    // batches. Returns the batches drawn; none while the program compiles.
    // Another pass type, or a slot without a shader, is a fault of the
    // caller and stops the program.
    int32_t Render(const ParticleRenderItem& item, RenderContext& context, const DrawCallState& drawCallState,
                   const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects);

    // The texture units the atlas and its settings texture are bound at
    // (-1: no atlas binding).
    void SetTextureUnits(int32_t atlasUnit, int32_t settingsUnit)
    {
        m_atlasTextureUnit = atlasUnit;
        m_settingsTextureUnit = settingsUnit;
    }

    // Fills and draws the system's drawn emitters; returns the number of
    // batches drawn (none takes no buffer).
    int32_t DrawParticles(RenderContext& context, const DrawCallState& drawCallState, const ParticleSystem& system);
    // Uploads and draws one batch of `particleCount` particles (1 to 2048).
    bool DrawBatch(RenderContext& context, DrawCallState& drawCallState, int32_t particleCount,
                   const ParticleVertex* vertices);

    uint32_t GetDynamicBufferCount() const { return m_dynamicBuffer ? m_dynamicBuffer->GetBufferCount() : 0; }
    void ReleaseDeviceResources();

private:
    bool CreateIndexBuffer();

    ParticleVertexFill m_fill;
    int32_t m_atlasTextureUnit = -1;
    int32_t m_settingsTextureUnit = -1;
    IndexBuffer m_indexBuffer;
    std::unique_ptr<DynamicBuffer> m_dynamicBuffer;
    InputAssemblerState m_inputAssemblerState;
};

} // namespace zun::graphics
