#include "libs/graphics/kestrel7/terrain/TerrainPatchRenderer.h"

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/effects/lighting/PointLightIndicesEffect.h"
#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

namespace {

using D = EffectDefine;

RenderItemPool<TerrainRenderItem>& ItemPool()
{
    static RenderItemPool<TerrainRenderItem> s_pool(TerrainRenderItem::POOL_CAPACITY);
    return s_pool;
}

RasterStateDesc Raster(uint32_t fillMode, uint32_t cullMode)
{
    RasterStateDesc desc;
    desc.m_FillMode = fillMode;
    desc.m_CullMode = cullMode;
    return desc;
}

} // namespace

TerrainRenderItem::TerrainRenderItem(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                     const Matrix4x4& modelMatrix, float fade, TerrainPatch* pPatch,
                                     InputAssemblerState* pInputAssemblerState, std::span<const uint8_t> chunkIds)
    : m_worldBox(worldBox)
    , m_drawFlags(drawFlags)
    , m_viewDepth(viewDepth)
    , m_modelMatrix(modelMatrix)
    , m_fade(fade)
    , m_pPatch(pPatch)
    , m_pInputAssemblerState(pInputAssemblerState)
    , m_chunkIds(chunkIds.begin(), chunkIds.end())
{
    m_drawCallState.SetInputAssemblerState(pInputAssemblerState);
}

TerrainRenderItem* TerrainRenderItem::Create(const OrientedBox& worldBox, int32_t drawFlags, float viewDepth,
                                             const Matrix4x4& modelMatrix, float fade, TerrainPatch* pPatch,
                                             InputAssemblerState* pInputAssemblerState,
                                             std::span<const uint8_t> chunkIds)
{
    return ItemPool().Create(worldBox, drawFlags, viewDepth, modelMatrix, fade, pPatch, pInputAssemblerState,
                             chunkIds);
}

int32_t TerrainRenderItem::GetNumPooled()
{
    return ItemPool().GetNumPooled();
}

void TerrainRenderItem::Release()
{
    ItemPool().Release(this);
}

void TerrainRenderItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                             uint32_t renderPassType, SceneEffects& effects)
{
    TerrainPatchRenderer* pRenderer = static_cast<TerrainPatchRenderer*>(GetRenderer(renderers));
    ZUN_ASSERT_MSG(pRenderer != nullptr, "the terrain patch has no renderer");
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    pRenderer->Render(*this, *pContext, drawCallState, view, renderPassType, effects);
}

KindRenderer* TerrainRenderItem::GetRenderer(RendererSet& renderers)
{
    (void)renderers;
    return m_pPatch != nullptr ? m_pPatch->GetRenderer() : nullptr;
}

TerrainPatchRenderer::TerrainPatchRenderer()
    : m_cullBack(Raster(2, CULL_BACK)), m_cullFront(Raster(2, CULL_FRONT)), m_wireframe(Raster(1, CULL_FRONT))
{
}

TerrainPatchRenderer::~TerrainPatchRenderer() = default;

const RasterState* TerrainPatchRenderer::SelectRasterState(uint32_t renderPassType, int32_t level,
                                                           bool wireframe) const
{
    if (wireframe) {
        return &m_wireframe;
    }
    if (renderPassType == RENDER_PASS_SHADOW_MAP) {
        return level == 0 ? &m_cullBack : &m_cullFront;
    }
    return nullptr;
}

float TerrainPatchRenderer::WrapAnimationTime(float seconds)
{
    if (!(seconds == seconds)) {
        return 0.0f;
    }
    float wrapped = std::fmod(seconds, 65535.0f);
    if (wrapped < 0.0f) {
        wrapped += 65535.0f;
    }
    return wrapped >= 65535.0f ? 0.0f : wrapped;
}

void TerrainPatchRenderer::CollectChunkRanges(const TerrainPatch& patch, std::span<const uint8_t> chunkIds,
                                              vmk::small_vector<uint32_t, 256>& firsts,
                                              vmk::small_vector<uint32_t, 256>& counts)
{
    const auto& chunks = patch.GetChunks();
    for (const uint8_t id : chunkIds) {
        const auto found = chunks.find(id);
        if (found == chunks.end() || found->second.triangleCount <= 0) {
            continue;
        }
        firsts.push_back(static_cast<uint32_t>(found->second.firstVertex));
        counts.push_back(static_cast<uint32_t>(found->second.triangleCount) * 3u);
    }
}

void TerrainPatchRenderer::Render(const TerrainRenderItem& item, RenderContext& context,
                                  const DrawCallState& drawCallState, const SceneViewData& view,
                                  uint32_t renderPassType, SceneEffects& effects)
{
    TerrainPatch* pPatch = item.GetPatch();
    ZUN_ASSERT_MSG(pPatch != nullptr, "pTerrainPatch != nullptr");
    ZUN_ASSERT_MSG(renderPassType < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
    TerrainPatch& patch = *pPatch;
    const TerrainPatchMaterial& material = patch.GetMaterial();
    const ShaderSlot& slot = material.GetShaderSlot(renderPassType);
    const std::shared_ptr<Shader>& pShader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(pShader != nullptr, "No shader program available for this render pass");
    if (!pShader->IsReady()) {
        return;
    }
    Shader& shader = *pShader;
    ShaderProgram& program = shader.GetProgram();

    DrawCallState state(drawCallState);
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    const EffectDefines& defines = slot.GetEffectiveDefines();
    const EffectDefines& scene = effects.GetEnabledDefines();

    if (defines.Test(D::VIEWPORTMAP)) {
        program.SetFloat("uTextureAnimationTime", WrapAnimationTime(effects.GetAnimationTime()));
        if (auto* pViewportMap = static_cast<ViewportMapEffect*>(effects.GetEffect(D::VIEWPORTMAP))) {
            ViewportMapEffect::SetViewportMapID(*pViewportMap, material.GetViewportMapMode());
        }
    }
    effects.ApplyEffects(state, context, program, defines);

    const TextureAtlasReference* pAtlas = material.GetTextureAtlasReference().get();
    if (pAtlas != nullptr && defines.Test(D::TEXTURE_ATLAS) && scene.Test(D::TEXTURE_ALBEDO_GLOBAL)) {
        TextureAtlasing::Bind(state, context, shader, pAtlas, m_atlasTextureUnit, m_settingsTextureUnit);
        program.SetFloat("uGridSize", static_cast<float>(patch.GetTileSize()));
    }
    program.SetFloat("uFade", scene.Test(D::TRANSITIONS) ? item.GetFade() : 0.0f);

    if (defines.Test(D::IRRADIANCE_LIGHTING)) {
        if (scene.Test(D::SOFT_DISABLE_IRRADIANCE)) {
            IrradianceEffect::SetNeutralCoefficients(shader);
        } else {
            IrradianceEffect::SetCoefficients(patch.GetIrradiance(), shader);
        }
    }
    if (defines.Test(D::POINT_LIGHTING)) {
        PointLightIndicesEffect* pLights = patch.GetPointLightEffect().get();
        if (pLights != nullptr && pLights->GetLightDataCount() > 0) {
            pLights->SetLevel(patch.GetLevel());
            // Lookups clamped to the whole square again: another drawable
            // may have narrowed them.
            const std::array<float, 4>& limits = pLights->GetFullLimits();
            pLights->SetClampRect(limits[0], limits[1], limits[2], limits[3]);
            pLights->Apply(state, context, program);
        }
    }
    if (defines.Test(D::SUNLIGHT_DIRECT_LIGHTING)) {
        program.SetFloat("uObjectShadowAtten", 1.0f);
    }

    // The shadow pass draws straight into the light's clip space: the
    // view's transforms are folded into the model matrix.
    Matrix4x4 modelMatrix = item.GetModelMatrix();
    if (renderPassType == RENDER_PASS_SHADOW_MAP) {
        modelMatrix = modelMatrix * view.viewMatrix * view.projectionMatrix;
    }
    program.SetMatrices("uModelMatrix", 1, &modelMatrix.m[0][0]);

    if (defines.Test(D::STIPPLE_CLIP_PLANE_FADE)) {
        program.SetVector4Components("uStippleTransparencyClipNearParams", view.stippleClipNearParams[0],
                                     view.stippleClipNearParams[1], 0.0f, 0.0f);
        program.SetVector4Components("uStippleTransparencyClipFarParams", view.stippleClipFarParams[0],
                                     view.stippleClipFarParams[1], 0.0f, 0.0f);
    }

    if (const RasterState* pRaster =
            SelectRasterState(renderPassType, patch.GetLevel(), defines.Test(D::DEBUG_WIREFRAME))) {
        state.GetRenderPipelineState().m_pRasterState = pRaster;
    }

    state.SetInputAssemblerState(item.GetInputAssemblerState());

    const TerrainRenderItem::ChunkIdList& chunkIds = item.GetChunkIds();
    if (chunkIds.empty()) {
        context.Draw(state, PRIMITIVE_TRIANGLES, 0, static_cast<uint32_t>(patch.GetTriangleCount()) * 3u);
    } else {
        ZUN_ASSERT_MSG(chunkIds.back() == 0 || chunkIds.front() == 0, "chunkIDList.back() == 0 || chunkIDList.front() == 0");
        vmk::small_vector<uint32_t, 256> firsts;
        vmk::small_vector<uint32_t, 256> counts;
        CollectChunkRanges(patch, std::span<const uint8_t>(chunkIds.data(), chunkIds.size()), firsts, counts);
        if (!firsts.empty()) {
            context.MultiDraw(state, PRIMITIVE_TRIANGLES, static_cast<uint32_t>(firsts.size()), firsts.data(),
                              counts.data());
        }
    }
    state.SetInputAssemblerState(nullptr);
}

} // namespace zun::graphics
