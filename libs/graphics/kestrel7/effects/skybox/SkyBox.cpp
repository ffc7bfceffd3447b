#include "libs/graphics/kestrel7/effects/skybox/SkyBox.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBoxRenderer.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <atomic>

namespace zun::graphics {

namespace {

using enum EffectDefine;

// Draw flags of a new sky box.
constexpr int32_t SKY_BOX_DRAW_FLAGS = 4;
// Queue of the passes the sky box draws into.
constexpr uint32_t SKY_BOX_QUEUE = 3;
// Compile flags of its shaders.
constexpr uint8_t SKY_BOX_COMPILE_FLAGS = 3;

constexpr EffectDefines REQUESTED_DEFINES = {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING,
                                             FOG_DISTANCE, SKYBOX_TRANSITION};

std::atomic<bool> s_skyBoxEnabled{true};

RenderItemPool<SkyBoxItem>& ItemPool()
{
    static RenderItemPool<SkyBoxItem> s_pool(SkyBoxItem::POOL_CAPACITY);
    return s_pool;
}

constexpr VertexElementDesc SKY_QUAD_ELEMENTS[] = {
    {0, "aVertexPosition2D", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aVertexNormal", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_NORMAL, 0, 0},
    {0, "aScatteringViewDirection", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
};

} // namespace

SkyBoxItem* SkyBoxItem::Create(int32_t drawFlags, SkyBox* pSkyBox, float interpolant, SkyBoxRenderer* pRenderer,
                               const EffectManager* pEffectManager)
{
    return ItemPool().Create(drawFlags, pSkyBox, interpolant, pRenderer, pEffectManager);
}

int32_t SkyBoxItem::GetNumPooled()
{
    return ItemPool().GetNumPooled();
}

void SkyBoxItem::Release()
{
    ItemPool().Release(this);
}

void SkyBoxItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                      uint32_t renderPassType, SceneEffects& effects)
{
    (void)renderers;
    (void)effects;
    ZUN_ASSERT(m_pRenderer != nullptr && m_pEffectManager != nullptr);
    DrawCallState state(drawCallState);
    state.GetRenderPipelineState().m_pDepthStencilState = &m_pRenderer->GetDepthStencilState();
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    m_pRenderer->Render(*this, *pContext, state, view, renderPassType, *m_pEffectManager);
}

KindRenderer* SkyBoxItem::GetRenderer(RendererSet& renderers)
{
    (void)renderers;
    return m_pRenderer;
}

SkyBox::SkyBox() : Drawable(SKY_BOX_DRAW_FLAGS)
{
    m_material.GetShaderSlot(RENDER_PASS_REFLECTION).SetRequestedDefines(REQUESTED_DEFINES);
    m_material.GetShaderSlot(RENDER_PASS_MAIN).SetRequestedDefines(REQUESTED_DEFINES);
}

SkyBox::~SkyBox()
{
    Reset();
}

vmk::shared_ptr<SkyBox> SkyBox::Create()
{
    return MakeSharedPool<SkyBox, POOL_CAPACITY>::Create();
}

void SkyBox::SetEnabled(bool enabled)
{
    s_skyBoxEnabled.store(enabled, std::memory_order_relaxed);
}

bool SkyBox::IsEnabled()
{
    return s_skyBoxEnabled.load(std::memory_order_relaxed);
}

const VertexDeclaration& SkyBox::GetVertexDeclaration()
{
    struct Declaration {
        Declaration() { m_declaration.Init(SKY_QUAD_ELEMENTS, 3); }
        VertexDeclaration m_declaration;
    };
    static const Declaration s_declaration;
    return s_declaration.m_declaration;
}

void SkyBox::Reset()
{
    m_material.ResetShaders();
    m_currentMap = nullptr;
    m_targetMap = nullptr;
}

float SkyBox::GetInterpolant(uint64_t nowMs, bool transitionsEnabled) const
{
    if (m_transitionStart == m_transitionEnd) {
        return 0.0f;
    }
    if (nowMs >= m_transitionEnd || !transitionsEnabled) {
        return 1.0f;
    }
    // A clock before the start (a transition set ahead of the frame time)
    // has not begun: the unsigned difference would wrap.
    if (nowMs <= m_transitionStart) {
        return 0.0f;
    }
    return static_cast<float>(nowMs - m_transitionStart) / static_cast<float>(m_transitionEnd - m_transitionStart);
}

void SkyBox::AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                             SceneEffects& effects)
{
    (void)renderers;
    (void)effects;
    if (m_pSceneInputs != nullptr) {
        Queue(queues, *m_pSceneInputs, view, false);
    }
}

void SkyBox::Queue(SceneRenderQueues& queues, const SkyBoxSceneInputs& inputs, const SceneViewData& view,
                   bool drawInMainPass)
{
    ZUN_ASSERT(inputs.pEffectManager != nullptr && inputs.pShaderCache != nullptr && inputs.pRenderer != nullptr);
    const EffectDefines& sceneDefines = inputs.pEffectManager->GetEnabledDefines();
    if (!IsEnabled() || !view.MatchesViewMask(m_material.GetViewMask()) ||
        !sceneDefines.Test(TEXTURE_ALBEDO_GLOBAL)) {
        return;
    }
    // Both maps are held for the call.
    const vmk::shared_ptr<render::TextureCube> currentMap = m_currentMap;
    const vmk::shared_ptr<render::TextureCube> targetMap = m_targetMap;
    if (currentMap == nullptr && targetMap == nullptr) {
        return;
    }
    const float interpolant = GetInterpolant(inputs.frameTimeMs, sceneDefines.Test(TRANSITIONS));
    const bool blending = interpolant > 0.0f && (currentMap == nullptr || targetMap == nullptr);
    const uint8_t tag = blending ? TAG_BLENDING : TAG_MAPS;
    const bool transition = interpolant < 1.0f;

    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t type = pPass->type;
        if (type == RENDER_PASS_OPAQUE || type == RENDER_PASS_QUERY_DEPTH) {
            continue;
        }
        ZUN_ASSERT_MSG(type == RENDER_PASS_REFLECTION || type == RENDER_PASS_MAIN, "Unsupported render pass");
        if (type == RENDER_PASS_MAIN && !drawInMainPass) {
            continue;
        }
        ShaderSlot& slot = m_material.GetShaderSlot(type);
        EffectDefines requested = slot.GetRequestedDefines();
        if (sceneDefines.Test(LIGHT_SCATTERING)) {
            requested.Set(SUNLIGHT_DIRECT_LIGHTING);
        } else {
            requested.Reset(SUNLIGHT_DIRECT_LIGHTING);
        }
        if (transition) {
            requested.Set(SKYBOX_TRANSITION);
        } else {
            requested.Reset(SKYBOX_TRANSITION);
        }
        slot.SetRequestedDefines(requested);
        slot.SetEffectiveDefines(sceneDefines & requested);
        slot.GetReadyShader(*inputs.pEffectManager, *inputs.pShaderCache, ShaderType::SKY_BOX, GetVertexDeclaration(),
                            -1, SKY_BOX_COMPILE_FLAGS);
        const uint16_t shaderId = slot.GetShader()->GetId();
        const DrawableSortKey key = MakeDrawableSortKey(SORT_KEY_TAG_DEPTH_NEAR_FIRST, tag, 0.0f, 0, shaderId);
        SkyBoxItem* pItem =
            SkyBoxItem::Create(GetDrawFlags(), this, interpolant, inputs.pRenderer, inputs.pEffectManager);
        queues.GetQueue(type, SKY_BOX_QUEUE).Append(key, pItem, this);
    }
}

} // namespace zun::graphics
