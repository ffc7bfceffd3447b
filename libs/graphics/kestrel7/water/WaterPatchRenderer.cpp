#include "libs/graphics/kestrel7/water/WaterPatchRenderer.h"

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/water/WaterMaterial.h"
#include "libs/graphics/kestrel7/water/WaterPatch.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

using D = EffectDefine;

RenderItemPool<WaterRenderItem>& ItemPool()
{
    static RenderItemPool<WaterRenderItem> s_pool(WaterRenderItem::POOL_CAPACITY);
    return s_pool;
}

RasterStateDesc WireframeRaster()
{
    RasterStateDesc desc;
    desc.m_FillMode = 1;
    desc.m_CullMode = CULL_FRONT;
    return desc;
}

} // namespace

WaterRenderItem::WaterRenderItem(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                 const Matrix4x4& modelMatrix, WaterMaterial* pMaterial, WaterPatch* pPatch,
                                 InputAssemblerState* pInputAssemblerState)
    : m_worldBox(worldBox)
    , m_drawFlags(drawFlags)
    , m_viewDepth(viewDepth)
    , m_modelMatrix(modelMatrix)
    , m_pMaterial(pMaterial)
    , m_pPatch(pPatch)
    , m_pInputAssemblerState(pInputAssemblerState)
{
}

WaterRenderItem* WaterRenderItem::Create(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                         const Matrix4x4& modelMatrix, WaterMaterial* pMaterial, WaterPatch* pPatch,
                                         InputAssemblerState* pInputAssemblerState)
{
    return ItemPool().Create(worldBox, drawFlags, viewDepth, modelMatrix, pMaterial, pPatch, pInputAssemblerState);
}

int32_t WaterRenderItem::GetNumPooled()
{
    return ItemPool().GetNumPooled();
}

void WaterRenderItem::Release()
{
    ItemPool().Release(this);
}

void WaterRenderItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                           uint32_t renderPassType, SceneEffects& effects)
{
    WaterPatchRenderer* pRenderer = static_cast<WaterPatchRenderer*>(GetRenderer(renderers));
    ZUN_ASSERT_MSG(pRenderer != nullptr, "the water patch has no renderer");
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    pRenderer->Render(*this, *pContext, drawCallState, view, renderPassType, effects);
}

KindRenderer* WaterRenderItem::GetRenderer(RendererSet& renderers)
{
    (void)renderers;
    return m_pPatch != nullptr ? m_pPatch->GetRenderer() : nullptr;
}

WaterPatchRenderer::WaterPatchRenderer() : m_wireframe(WireframeRaster()) {}

WaterPatchRenderer::~WaterPatchRenderer() = default;

bool WaterPatchRenderer::DrawsOpaque(uint32_t renderPassType, bool refraction)
{
    return renderPassType != RENDER_PASS_WATER_REFLECTION && (refraction || renderPassType == RENDER_PASS_MINIMAP);
}

void WaterPatchRenderer::Render(const WaterRenderItem& item, RenderContext& context,
                                const DrawCallState& drawCallState, const SceneViewData& view,
                                uint32_t renderPassType, SceneEffects& effects)
{
    ZUN_ASSERT_MSG(renderPassType < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
    ZUN_ASSERT_MSG(item.GetMaterial() != nullptr, "the water item has no material");
    const WaterMaterial& material = *item.GetMaterial();
    const ShaderSlot& slot = material.GetShaderSlot(renderPassType);
    const std::shared_ptr<Shader>& pShader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(pShader != nullptr, "No shader program available for this render pass");
    if (!pShader->IsReady()) {
        return;
    }
    ShaderProgram& program = pShader->GetProgram();

    DrawCallState state(drawCallState);
    RenderPipelineState& pipeline = state.GetRenderPipelineState();
    pipeline.m_pShaderProgram = &program;
    const EffectDefines& defines = slot.GetEffectiveDefines();
    const EffectDefines& scene = effects.GetEnabledDefines();

    effects.ApplyEffects(state, context, program, defines);
    if (defines.Test(D::WATER_PARAMETERS)) {
        material.SetShaderParameters(state, view, program, effects,
                                     {m_units[UNIT_FLOW_1], m_units[UNIT_FLOW_2], m_units[UNIT_FOAM],
                                      m_units[UNIT_MASK]});
    }
    if (defines.Test(D::SUNLIGHT_DIRECT_LIGHTING)) {
        program.SetFloat("uObjectShadowAtten", 1.0f);
    }
    if (renderPassType == RENDER_PASS_WATER_ONLY && m_pCaustics != nullptr) {
        if (defines.Test(D::CAUSTICS_STENCIL)) {
            pipeline.AddTextureSampler(static_cast<uint32_t>(m_units[UNIT_CAUSTICS]), m_pCaustics,
                                       program.GetUniformLocation("uCausticsMap"), nullptr);
        } else {
            // Bound on unit 0 for the pass's own use, without a sampler of
            // the program.
            pipeline.AddTextureSampler(0, m_pCaustics, -1, nullptr);
        }
    }
    const Matrix4x4& model = item.GetModelMatrix();
    program.SetMatrices("uModelMatrix", 1, &model.m[0][0]);

    if (defines.Test(D::DEBUG_WIREFRAME)) {
        pipeline.m_pRasterState = &m_wireframe;
    }
    if (DrawsOpaque(renderPassType, scene.Test(D::REFRACTION))) {
        pipeline.m_pBlendState = &CommonRenderStates::Instance().GetDefaultBlendState();
    }

    state.SetInputAssemblerState(item.GetInputAssemblerState());
    const IndexBuffer* pIndexBuffer =
        item.GetInputAssemblerState() != nullptr ? item.GetInputAssemblerState()->GetIndexBuffer() : nullptr;
    ZUN_ASSERT_MSG(pIndexBuffer != nullptr, "pIndexBuffer != nullptr");
    context.DrawIndexed(state, PRIMITIVE_TRIANGLES, pIndexBuffer->GetCount(), 0);
    state.SetInputAssemblerState(nullptr);
}

} // namespace zun::graphics
