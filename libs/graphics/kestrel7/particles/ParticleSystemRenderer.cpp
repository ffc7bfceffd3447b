#include "libs/graphics/kestrel7/particles/ParticleSystemRenderer.h"

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapEffect.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/particles/ParticleRenderItem.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/VertexElementDesc.h"
#include "libs/vmk/Assert.h"

#include <cmath>
#include <vector>

namespace zun::graphics {

namespace {

constexpr VertexElementDesc PARTICLE_ELEMENTS[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aParticleSize", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 0},
    {0, "aMaterialSettingsSlotXY_Rotation", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 1, 0},
    {0, "aParticleUV", SHADER_INPUT_FORMAT_USHORT2, 0, VERTEX_USAGE_TEXCOORD, 2, 0},
};

constexpr int32_t INDICES_PER_PARTICLE = 6;

// The animation clock wrapped into [0, 65535).
float WrapAnimationTime(float time)
{
    constexpr float PERIOD = 65535.0f;
    if (!std::isfinite(time)) {
        return 0.0f;
    }
    time = std::fmod(time, PERIOD);
    if (time < 0.0f) {
        time += PERIOD;
    }
    return time >= PERIOD ? 0.0f : time;
}

} // namespace

ParticleSystemRenderer::ParticleSystemRenderer() = default;

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

const VertexDeclaration& ParticleSystemRenderer::GetVertexDeclaration()
{
    struct Declaration {
        Declaration() { m_declaration.Init(PARTICLE_ELEMENTS, 5); }
        VertexDeclaration m_declaration;
    };
    static const Declaration s_declaration;
    return s_declaration.m_declaration;
}

std::span<const VertexElementDesc> ParticleSystemRenderer::GetVertexElements()
{
    return PARTICLE_ELEMENTS;
}

bool ParticleSystemRenderer::CreateIndexBuffer()
{
    if (m_indexBuffer.IsCreated()) {
        return true;
    }
    // Two triangles over each particle's four corners (0 1 2, 0 2 3).
    std::vector<uint16_t> indices;
    indices.reserve(size_t(ParticleVertexFill::MAX_BATCH_PARTICLES) * INDICES_PER_PARTICLE);
    for (int32_t particle = 0; particle < ParticleVertexFill::MAX_BATCH_PARTICLES; ++particle) {
        const auto base = uint16_t(particle * ParticleVertexFill::VERTICES_PER_PARTICLE);
        for (const uint16_t corner : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(uint16_t(base + corner));
        }
    }
    if (!m_indexBuffer.Create(uint32_t(indices.size() * sizeof(uint16_t)), 0, indices.data(),
                              int32_t(INDEX_TYPE_U16))) {
        return false;
    }
    m_inputAssemblerState.SetIndexBuffer(&m_indexBuffer);
    return true;
}

int32_t ParticleSystemRenderer::Render(const ParticleRenderItem& item, RenderContext& context,
                                       const DrawCallState& drawCallState, const SceneViewData& view,
                                       uint32_t renderPassType, SceneEffects& effects)
{
    using D = EffectDefine;
    // 1. The item and the pass.
    const ParticleSystem* pSystem = item.GetSystem();
    ZUN_ASSERT_MSG(pSystem != nullptr, "pParticleSystem != nullptr");
    ZUN_ASSERT_MSG(renderPassType < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
    const ParticleSystem& system = *pSystem;
    const ShaderSlot& slot = system.GetRenderMaterial().GetShaderSlot(renderPassType);

    // 2. The slot's shader, once it has compiled.
    const std::shared_ptr<Shader>& pShader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(pShader != nullptr, "No shader program available for this render pass");
    if (!pShader->IsReady()) {
        return 0;
    }
    Shader& shader = *pShader;
    ShaderProgram& program = shader.GetProgram();

    // 3. A copy of the caller's state with the program.
    DrawCallState state(drawCallState);
    RenderPipelineState& pipeline = state.GetRenderPipelineState();
    pipeline.m_pShaderProgram = &program;
    const EffectDefines& defines = slot.GetEffectiveDefines();

    // 4. Texture animation and the system's viewport map.
    if (defines.Test(D::VIEWPORTMAP)) {
        program.SetFloat("uTextureAnimationTime", WrapAnimationTime(effects.GetAnimationTime()));
        auto* pViewportMap = static_cast<ViewportMapEffect*>(effects.GetEffect(D::VIEWPORTMAP));
        if (pViewportMap != nullptr) {
            ViewportMapEffect::SetViewportMapID(*pViewportMap, system.GetViewportMapID());
        }
    }
    // 5. The scene's effects.
    effects.ApplyEffects(state, context, program, defines);
    // 6. The atlas. A system whose material was refreshed without an atlas
    // manager has none, and draws without it.
    TextureAtlasing::Bind(state, context, shader, system.GetTextureAtlasReference().get(), m_atlasTextureUnit,
                          m_settingsTextureUnit);
    // 7. Soft particles fade out over this depth.
    if (defines.Test(D::SOFT_PARTICLES)) {
        program.SetFloat("uParticleInvSoftScale", 1.0f / system.GetSoftParticleScale());
    }
    // 8. The pass's pipeline states.
    const CommonRenderStates& states = CommonRenderStates::Instance();
    switch (renderPassType) {
        case RENDER_PASS_SHADOW_MAP:
            if (effects.GetEnabledDefines().Test(D::TRANSLUCENT_SHADOWS)) {
                pipeline.m_pBlendState = &states.GetBlendState(CommonRenderStates::BLEND_MULTIPLY_RED);
                pipeline.m_pDepthStencilState =
                    &states.GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_LEQUAL_NO_WRITE);
            }
            break;
        case RENDER_PASS_REFLECTION:
        case RENDER_PASS_MAIN:
            pipeline.m_pDepthStencilState =
                &states.GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_LESS_NO_WRITE);
            break;
        default:
            ZUN_FAIL("Unsupported render pass type");
    }
    // 9-10. The batches.
    return m_fill.Fill(system, [&](int32_t count, const ParticleVertex* vertices) {
        DrawBatch(context, state, count, vertices);
    });
}

int32_t ParticleSystemRenderer::DrawParticles(RenderContext& context, const DrawCallState& drawCallState,
                                              const ParticleSystem& system)
{
    DrawCallState state(drawCallState);
    return m_fill.Fill(system, [&](int32_t count, const ParticleVertex* vertices) {
        DrawBatch(context, state, count, vertices);
    });
}

bool ParticleSystemRenderer::DrawBatch(RenderContext& context, DrawCallState& drawCallState, int32_t particleCount,
                                       const ParticleVertex* vertices)
{
    const uint32_t dataSize = uint32_t(particleCount) * ParticleVertexFill::VERTICES_PER_PARTICLE *
                              uint32_t(sizeof(ParticleVertex));
    ZUN_ASSERT(dataSize > 0);
    ZUN_ASSERT(vertices != nullptr);
    ZUN_ASSERT(particleCount <= ParticleVertexFill::MAX_BATCH_PARTICLES);
    if (!CreateIndexBuffer()) {
        return false;
    }
    if (!m_dynamicBuffer) {
        m_dynamicBuffer = std::make_unique<DynamicBuffer>();
    }
    m_dynamicBuffer->Next(context);
    if (!m_dynamicBuffer->SetData(vertices, dataSize)) {
        return false;
    }
    m_inputAssemblerState.SetFlags(InputAssemblerState::Flags::DYNAMIC);
    m_inputAssemblerState.SetVertexBuffer(&GetVertexDeclaration(), &m_dynamicBuffer->GetCurrent());
    drawCallState.SetInputAssemblerState(&m_inputAssemblerState);
    return context.DrawIndexed(drawCallState, PRIMITIVE_TRIANGLES, uint32_t(particleCount) * INDICES_PER_PARTICLE,
                               0);
}

void ParticleSystemRenderer::ReleaseDeviceResources()
{
    m_inputAssemblerState.Clear();
    m_dynamicBuffer.reset();
    m_indexBuffer.Destroy();
}

} // namespace zun::graphics
