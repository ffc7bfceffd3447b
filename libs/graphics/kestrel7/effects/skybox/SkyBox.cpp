#include "libs/graphics/kestrel7/effects/skybox/SkyBox.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBoxRenderer.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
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

#include <algorithm>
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

// The shader tag and compile flags the sky models' instances fetch with.
constexpr int32_t SKY_MODEL_SHADER_TAG = 4;
constexpr uint8_t SKY_MODEL_COMPILE_FLAGS = 3;

void SetIf(EffectDefines& defines, EffectDefine define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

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
    ZUN_ASSERT(m_pRenderer != nullptr && m_pEffectManager != nullptr && m_pSkyBox != nullptr);
    DrawCallState state(drawCallState);
    state.GetRenderPipelineState().m_pDepthStencilState = &m_pRenderer->GetDepthStencilState();
    // Model A fades out over the transition, model B in.
    const float fades[SkyBox::NUM_SKY_MODELS] = {-m_interpolant, m_interpolant - 1.0f};
    for (uint32_t which = 0; which < SkyBox::NUM_SKY_MODELS; ++which) {
        Model* pModel = m_pSkyBox->GetSkyModel(which).get();
        if (pModel == nullptr) {
            continue;
        }
        Model::FadeRecord& fade = pModel->GetFadeRecord();
        fade.endTime = 0;
        fade.endValue = fades[which];
        pModel->SetFade(fades[which]);
        m_pSkyBox->DrawSkyModel(which, renderers, state, view, renderPassType, effects);
    }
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
    m_skyModels[0] = nullptr;
}

void SkyBox::SetSkyModel(uint32_t which, const vmk::shared_ptr<Model>& model, std::span<const SkyModelPart> parts)
{
    ZUN_ASSERT(which < NUM_SKY_MODELS);
    m_skyModels[which] = model;
    const size_t count = std::min<size_t>(parts.size(), MAX_SKY_MODEL_PARTS);
    std::copy_n(parts.begin(), count, m_skyModelParts[which].begin());
    std::fill(m_skyModelParts[which].begin() + static_cast<ptrdiff_t>(count), m_skyModelParts[which].end(),
              SkyModelPart{});
    m_numSkyModelParts[which] = static_cast<uint32_t>(count);
}

const vmk::shared_ptr<Model>& SkyBox::GetSkyModel(uint32_t which) const
{
    ZUN_ASSERT(which < NUM_SKY_MODELS);
    return m_skyModels[which];
}

std::span<const SkyModelPart> SkyBox::GetSkyModelParts(uint32_t which) const
{
    ZUN_ASSERT(which < NUM_SKY_MODELS);
    return {m_skyModelParts[which].data(), m_numSkyModelParts[which]};
}

void SkyBox::PrepareSkyModel(Model& model, const SkyBoxSceneInputs& inputs, const SceneViewData& view,
                             bool drawInMainPass)
{
    if (model.GetConstructedState() != ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED) {
        return;
    }
    model.SetTintFallbackColour(Vector4(m_exposure, m_exposure, m_exposure, m_exposure));
    const EffectManager& effects = *inputs.pEffectManager;
    const EffectDefines& scene = effects.GetEnabledDefines();

    for (const Model::GeometryInstanceHandle& pInstance : model.GetGeometryInstances()) {
        if (pInstance == nullptr || pInstance->GetBatch().IsHidden()) {
            continue;
        }
        GeometryBatchInstance& instance = *pInstance;
        const uint64_t material = instance.GetMaterialFlags();
        for (const SceneRenderPass* pPass : view.renderPasses) {
            ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
            const uint32_t type = pPass->type;
            if (type == RENDER_PASS_OPAQUE || type == RENDER_PASS_QUERY_DEPTH ||
                (type == RENDER_PASS_MAIN && !drawInMainPass)) {
                continue;
            }
            ZUN_ASSERT_MSG(type == RENDER_PASS_REFLECTION || type == RENDER_PASS_MAIN, "Unsupported render pass");
            // The colour passes' defines of the instance's own queueing: the
            // tint while the fallback colour (the exposure) is not zero.
            ShaderSlot& slot = instance.GetRenderMaterial().GetShaderSlot(type);
            EffectDefines requested = slot.GetRequestedDefines();
            SetIf(requested, TINT, m_exposure != 0.0f);
            slot.SetRequestedDefines(requested);
            EffectDefines current = scene & requested;
            SetIf(current, TEXTURE_ATLAS, instance.GetTextureAtlasReference() != nullptr);
            SetIf(current, ALPHA_ENABLED, instance.GetBlendMode() != 0);
            SetIf(current, TEXTURE_ALPHA_USAGE,
                  instance.GetBlendMode() == 1 ||
                      (material & GeometryBatchInstance::MATERIAL_TEXTURE_ALPHA_MASK) != 0);
            SetIf(current, HDR_SCALE,
                  (material & GeometryBatchInstance::MATERIAL_BATCH_FLAG_4) != 0 && inputs.hdrScale);
            slot.SetEffectiveDefines(current);
            slot.GetReadyShader(effects, *inputs.pShaderCache, ShaderType::MODEL_GEOMETRY,
                                GeometryBatch::GetVertexDeclaration(), SKY_MODEL_SHADER_TAG, SKY_MODEL_COMPILE_FLAGS);
        }
    }

    for (const Model::BillboardInstanceHandle& pInstance : model.GetBillboardInstances()) {
        if (pInstance == nullptr) {
            continue;
        }
        for (const SceneRenderPass* pPass : view.renderPasses) {
            ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
            const uint32_t type = pPass->type;
            ZUN_ASSERT_MSG(type == RENDER_PASS_OPAQUE || type == RENDER_PASS_QUERY_DEPTH ||
                               type == RENDER_PASS_REFLECTION || type == RENDER_PASS_MAIN,
                           "Unsupported render pass");
            // Billboards of sky models draw in the main pass only, pushed
            // to the far plane.
            if (type != RENDER_PASS_MAIN || !drawInMainPass) {
                continue;
            }
            ShaderSlot& slot = pInstance->GetRenderMaterial().GetShaderSlot(type);
            EffectDefines requested = slot.GetRequestedDefines();
            requested.Set(PUSH_TO_FARPLANE);
            SetIf(requested, LOW_PRECISION, pInstance->GetBatch().IsLowPrecision());
            SetIf(requested, SUNLIGHT_DIRECT_LIGHTING, scene.Test(LIGHT_SCATTERING));
            slot.SetRequestedDefines(requested);
            EffectDefines current = scene & requested;
            if (!inputs.hdrScale) {
                current.Reset(HDR_SCALE);
            }
            slot.SetEffectiveDefines(current);
            slot.GetReadyShader(effects, *inputs.pShaderCache, ShaderType::BILLBOARD,
                                BillboardBatch::GetVertexDeclaration(), SKY_MODEL_SHADER_TAG,
                                SKY_MODEL_COMPILE_FLAGS);
        }
    }
}

void SkyBox::DrawSkyModel(uint32_t which, RendererSet& renderers, DrawCallState& drawCallState,
                          const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects)
{
    Model* pModel = GetSkyModel(which).get();
    if (pModel == nullptr || pModel->GetConstructedState() != ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED) {
        return;
    }
    // Centred on the camera: the sky moves with it.
    Matrix4x4 parent = Matrix4x4::Identity();
    parent.m[3][0] = view.cameraPosition.x;
    parent.m[3][1] = view.cameraPosition.y;
    parent.m[3][2] = view.cameraPosition.z;
    pModel->SetParentTransform(parent);

    const auto instances = pModel->GetGeometryInstances();
    for (const SkyModelPart& part : GetSkyModelParts(which)) {
        if (part.instanceIndex >= instances.size() || instances[part.instanceIndex] == nullptr) {
            continue;
        }
        GeometryBatchInstance& instance = *instances[part.instanceIndex];
        const GeometryBatch& batch = instance.GetBatch();
        if (batch.IsHidden()) {
            continue;
        }
        OrientedBox box = batch.GetBounds().IsValid() ? batch.GetBounds().ToOrientedBox()
                                                      : OrientedBox(AABB(Vector3(), Vector3()));
        box.Transform(pModel->GetWorldTransform());
        const GeometryBatchRenderItem item(box, instance.GetDrawFlags(), 0.0f, nullptr, 0, &instance, {}, false);
        renderers.GetGeometryRenderer().Render(renderers.GetContext(), item, drawCallState, view, renderPassType,
                                               effects);
    }
    if (renderPassType != RENDER_PASS_MAIN) {
        return;
    }
    for (const Model::BillboardInstanceHandle& pInstance : pModel->GetBillboardInstances()) {
        if (pInstance == nullptr) {
            continue;
        }
        const BillboardBatchRenderItem item(pInstance->GetDrawFlags(), 0.0f, nullptr, pInstance.get());
        renderers.GetBillboardRenderer().Render(item, renderers.GetContext(), drawCallState, view, renderPassType,
                                                effects);
    }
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
    (void)effects;
    if (m_pSceneInputs != nullptr) {
        SkyBoxSceneInputs inputs = *m_pSceneInputs;
        inputs.hdrScale = renderers.IsHdrScaleEnabled();
        Queue(queues, inputs, view, false);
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
    const vmk::shared_ptr<Model> skyModels[NUM_SKY_MODELS] = {m_skyModels[0], m_skyModels[1]};
    if (currentMap == nullptr && targetMap == nullptr && skyModels[0] == nullptr && skyModels[1] == nullptr) {
        return;
    }
    const float interpolant = GetInterpolant(inputs.frameTimeMs, sceneDefines.Test(TRANSITIONS));
    bool blending = interpolant > 0.0f && (currentMap == nullptr || targetMap == nullptr);
    for (const vmk::shared_ptr<Model>& model : skyModels) {
        if (model != nullptr) {
            PrepareSkyModel(*model, inputs, view, drawInMainPass);
            blending = true;
        }
    }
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
