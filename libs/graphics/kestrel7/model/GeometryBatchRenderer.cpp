#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstanceDrawing.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>

namespace zun::graphics {

namespace {

constexpr uint32_t INDEX_SIZE = sizeof(uint16_t);

bool IsRangeDrawn(const ModelVisibilityList& visibility, int32_t modelID, uint32_t stageFilter)
{
    const ModelVisibilityList::Entry* pEntry = visibility.Find(modelID);
    if (stageFilter == 0) {
        return pEntry == nullptr || pEntry->hidden == 0;
    }
    return pEntry != nullptr && pEntry->hidden == 0 && (pEntry->stageMask & stageFilter) != 0;
}

void Emit(vmk::vector<GeometryDrawRange>& out, int32_t start, int32_t end, uint32_t indexCount)
{
    ZUN_ASSERT_MSG(start >= 0 && start <= end && static_cast<uint32_t>(end) <= indexCount,
                   "(currentIndexStart + (indexRange.m_indexEnd - currentIndexStart)) <= indexBuffer.GetIndexCount()");
    if (end > start) {
        out.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    }
}

} // namespace

void BuildDrawRanges(std::span<const PartIndexRange> ranges, int32_t lod, const ModelVisibilityList& visibility,
                     uint32_t stageFilter, uint32_t indexCount, vmk::vector<GeometryDrawRange>& out)
{
    ZUN_ASSERT_MSG(lod >= 0 && lod < BatchPartRecord::NUM_LODS, "lodLevel < MAX_LOD_LEVELS");
    out.clear();
    int32_t pendingStart = 0;
    uint32_t pending = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const auto& range = ranges[r].m_lodRanges[size_t(lod)];
        const bool drawn = IsRangeDrawn(visibility, ranges[r].m_modelID, stageFilter);
        if (drawn) {
            if (r + 1 == ranges.size()) {
                Emit(out, pendingStart, range.m_end, indexCount);
            } else {
                ++pending;
            }
        } else {
            if (pending > 0) {
                Emit(out, pendingStart, range.m_start, indexCount);
            }
            pending = 0;
            pendingStart = range.m_end;
        }
    }
}

void BuildQueryChunks(uint32_t indexCount, uint32_t queryCount, vmk::vector<GeometryDrawRange>& out)
{
    out.clear();
    if (queryCount == 0) {
        return;
    }
    const uint32_t triangles = indexCount / 3;
    const uint32_t chunk = (triangles + queryCount - 1) / queryCount;
    for (uint32_t i = 0; i < queryCount; ++i) {
        const uint32_t first = std::min(triangles, i * chunk);
        const uint32_t end = std::min(triangles, first + chunk);
        out.push_back({first * 3, (end - first) * 3});
    }
}

GeometryBatchRenderer::GeometryBatchRenderer()
{
    m_ranges.reserve(INLINE_RANGES);
    m_counts.reserve(INLINE_RANGES);
    m_offsets.reserve(INLINE_RANGES);
}

bool GeometryBatchRenderer::DrawParts(RenderContext& context, DrawCallState& state, GeometryBatch& batch, int32_t lod,
                                      PrimitiveType mode, std::span<const PartIndexRange> ranges,
                                      const ModelVisibilityList* pVisibility, uint32_t stageFilter,
                                      std::span<GeometryQuerySlot* const> queries)
{
    ZUN_ASSERT_MSG(lod >= 0 && lod < MAX_LOD_LEVELS, "lodLevel < MAX_LOD_LEVELS");
    ZUN_ASSERT_MSG(batch.VertexBuffersInitialised(), "geometryBatch.VertexBuffersInitialised()");
    const int32_t usedLod = std::min(lod, std::max(batch.GetNumLods(), 1) - 1);
    const uint32_t indexCount = batch.GetIndexCount(usedLod);
    state.SetInputAssemblerState(batch.GetInputAssemblerState(usedLod));
    bool drawn = true;
    if (pVisibility != nullptr && !ranges.empty()) {
        BuildDrawRanges(ranges, usedLod, *pVisibility, stageFilter, indexCount, m_ranges);
        if (!m_ranges.empty()) {
            m_counts.clear();
            m_offsets.clear();
            for (const GeometryDrawRange& range : m_ranges) {
                m_counts.push_back(range.count);
                m_offsets.push_back(uint64_t(range.first) * INDEX_SIZE);
            }
            drawn = context.MultiDrawIndexed(state, mode, static_cast<uint32_t>(m_counts.size()), m_counts.data(),
                                             m_offsets.data());
        }
    } else if (indexCount > 0) {
        if (queries.empty()) {
            drawn = context.DrawIndexed(state, mode, indexCount, 0);
        } else if (mode != PRIMITIVE_TRIANGLES || queries.size() == 1) {
            queries[0]->Begin();
            drawn = context.DrawIndexed(state, mode, indexCount, 0);
            queries[0]->End();
        } else {
            BuildQueryChunks(indexCount, static_cast<uint32_t>(queries.size()), m_ranges);
            for (size_t i = 0; i < m_ranges.size(); ++i) {
                if (m_ranges[i].count == 0) {
                    continue;
                }
                queries[i]->Begin();
                drawn = context.DrawIndexed(state, mode, m_ranges[i].count, m_ranges[i].first) && drawn;
                queries[i]->End();
            }
        }
    }
    state.SetInputAssemblerState(nullptr);
    return drawn;
}

namespace {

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

// Faces of both windings: the shadow map of a light inside a model sees its
// inner faces.
const RasterState& NoCullingRasterState()
{
    // Made on first use on the drawing thread and kept to the end: render
    // resources must not be destroyed after the render layer at exit.
    static const RasterState* s_pState = [] {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return new RasterState(desc);
    }();
    return *s_pState;
}

void SetMatrix(ShaderProgram& program, const char* name, const Matrix4x4& matrix)
{
    program.SetMatrices(name, 1, &matrix.m[0][0]);
}

} // namespace

void GeometryBatchRenderer::UploadVertexTransforms(GeometryBatchInstance& instance, const GeometryBatch& batch,
                                                   RenderContext& context, Shader& shader)
{
    VertexTransformData& data = m_vertexTransforms;
    data.Reserve(batch.GetBoneCount(), uint64_t(batch.GetLabelCount()) * 4, 0);
    data.SetAnimationState(instance.GetAnimationState());
    m_boneMap.clear();
    for (const GeometryBatch::IdMapEntry& entry : batch.GetBoneIDMap()) {
        m_boneMap.push_back(BoneMapEntry{entry.id, entry.local});
    }
    m_labelMap.clear();
    for (const GeometryBatch::IdMapEntry& entry : batch.GetLabelIDMap()) {
        m_labelMap.push_back(BoneMapEntry{entry.id, entry.local});
    }
    const std::span<const BoneMapEntry> labels(m_labelMap);
    data.SetNeedsRefresh(true);
    data.Fetch(m_boneMap, &labels, nullptr);
    data.Upload(context, shader);
}

bool GeometryBatchRenderer::Render(RenderContext& context, const GeometryBatchRenderItem& item,
                                   const DrawCallState& drawCallState, const SceneViewData& view,
                                   uint32_t renderPassType, SceneEffects& effects)
{
    GeometryBatchInstance* pInstance = item.GetInstance();
    ZUN_ASSERT_MSG(pInstance != nullptr, "pGeometryBatchInstance != nullptr");
    GeometryBatchInstance& instance = *pInstance;
    GeometryBatch& batch = instance.GetBatch();
    ZUN_ASSERT_MSG(renderPassType < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
    ZUN_ASSERT(instance.GetOwner() != nullptr);
    const Model& model = *instance.GetOwner();
    const GeometryRenderMaterial& material = instance.GetRenderMaterial();
    const ShaderSlot& slot = material.GetShaderSlot(renderPassType);
    const std::shared_ptr<Shader>& pShader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(pShader != nullptr, "No shader program available for this render pass");
    if (!pShader->IsReady()) {
        return false;
    }
    Shader& shader = *pShader;
    ShaderProgram& program = shader.GetProgram();

    DrawCallState state(drawCallState);
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    const EffectDefines& defines = slot.GetEffectiveDefines();
    const EffectDefines& scene = effects.GetEnabledDefines();
    const float animationTime = WrapAnimationTime(effects.GetAnimationTime());

    if (defines.Test(EffectDefine::VIEWPORTMAP)) {
        program.SetFloat("uTextureAnimationTime", animationTime);
    }
    effects.ApplyEffects(state, context, program, defines);

    const bool transitions = scene.Test(EffectDefine::TRANSITIONS);
    program.SetFloat("uFade", transitions ? model.GetFade() : 0.0f);
    program.SetFloat("uVertexScale", batch.GetDequantisationScale());

    if (defines.Test(EffectDefine::TEXTURE_ATLAS) && instance.GetTextureAtlasReference() != nullptr) {
        TextureAtlasing::Bind(state, context, shader, instance.GetTextureAtlasReference(), m_atlasTextureUnit,
                              m_settingsTextureUnit);
    }

    if (defines.Test(EffectDefine::TEXTURE_ALPHA_USAGE) || defines.Test(EffectDefine::VERTEX_COLOUR)) {
        const uint8_t blendMode = instance.GetBlendMode();
        const bool alpha = defines.Test(EffectDefine::ALPHA_ENABLED) || (model.GetFade() < 0.0f && transitions) ||
                           blendMode != 0;
        int32_t threshold = alpha ? instance.GetAlphaTestThreshold() : -1;
        if ((renderPassType == RENDER_PASS_SHADOW_MAP || renderPassType == RENDER_PASS_QUERY_DEPTH) &&
            blendMode == GeometryBatchInstance::BLEND_MODE_ALPHA) {
            threshold = 90;
        }
        if (GeometryDrawSettings::Get().alphaTestOverride && instance.GetAlphaTestThreshold() != 0) {
            threshold = GeometryDrawSettings::ALPHA_TEST_OVERRIDE_THRESHOLD;
        }
        EffectManager::SetAlphaTestThreshold(program, threshold);
    }

    const bool tintActive = model.GetTintColour().w > 0.0f;
    const bool tintDefine = defines.Test(EffectDefine::TINT);
    if (tintActive) {
        if (item.IsTintStage()) {
            SetTintAndHighlight(shader, model.GetTintColour(), model.GetTintAmount());
        } else if (tintDefine) {
            SetTintAndHighlight(shader, model.GetTintFallbackColour(), -0.5f);
        } else {
            SetTintAndHighlight(shader, Vector4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        }
    } else if (tintDefine) {
        SetTint(shader, model.GetTintFallbackColour());
    }

    // The model's ambient light, or light 1 from every side while the scene
    // turns irradiance off softly.
    if (defines.Test(EffectDefine::IRRADIANCE_LIGHTING)) {
        if (scene.Test(EffectDefine::SOFT_DISABLE_IRRADIANCE)) {
            IrradianceEffect::SetNeutralCoefficients(shader);
        } else {
            IrradianceEffect::SetCoefficients(model.GetIrradiance(), shader);
        }
    }
    // The pose: for a batch with bones besides 0, or an instance whose
    // animation state is active.
    const AnimationState* pAnimation = instance.GetAnimationState();
    if (batch.GetBoneCount() > 1 || (pAnimation != nullptr && pAnimation->IsActive())) {
        UploadVertexTransforms(instance, batch, context, shader);
    }
    if (defines.Test(EffectDefine::DEBUG_GEOMETRY_INSTANCE_COLOUR)) {
        const auto& colour = instance.GetDebugColour();
        EffectManager::SetDebugInstanceColour(program, colour[0], colour[1], colour[2], colour[3]);
    }
    program.SetFloat("uTextureAnimationTime", animationTime);
    SetMatrix(program, "uModelMatrix", model.GetWorldTransform());
    if (renderPassType == RENDER_PASS_SHADOW_MAP && scene.Test(EffectDefine::POINT_LIGHT_SHADOWS_PASS)) {
        SetMatrix(program, "uWorldMatrix", model.GetWorldTransform());
    }
    if (defines.Test(EffectDefine::REFRACTION)) {
        program.SetVector4Components("uRefractionParams", material.m_refractionStrength,
                                     material.m_refractionIndexRatio, material.m_refractionOffset, 0.0f);
    }
    if (defines.Test(EffectDefine::STIPPLE_CLIP_PLANE_FADE)) {
        program.SetVector4Components("uStippleTransparencyClipNearParams", view.stippleClipNearParams[0],
                                     view.stippleClipNearParams[1], 0.0f, 0.0f);
        program.SetVector4Components("uStippleTransparencyClipFarParams", view.stippleClipFarParams[0],
                                     view.stippleClipFarParams[1], 0.0f, 0.0f);
    }
    if (defines.Test(EffectDefine::SUNLIGHT_DIRECT_LIGHTING)) {
        program.SetFloat("uObjectShadowAtten", model.GetObjectShadowAttenuation());
    }

    const PrimitiveType mode = defines.Test(EffectDefine::DEBUG_WIREFRAME) ? PRIMITIVE_LINES : PRIMITIVE_TRIANGLES;
    if (renderPassType == RENDER_PASS_SHADOW_MAP && scene.Test(EffectDefine::POINT_LIGHT_SHADOWS_PASS) &&
        item.GetBox().Contains(view.cameraPosition)) {
        state.GetRenderPipelineState().m_pRasterState = &NoCullingRasterState();
    }
    if (renderPassType == RENDER_PASS_GEOMETRY_STAGES) {
        return DrawTintStages(context, state, item, shader, mode);
    }
    return DrawParts(context, state, batch, item.GetLodLevel(), mode, instance.GetPartRanges(), item.GetVisibility(),
                     0, item.GetQuerySlots());
}

bool GeometryBatchRenderer::DrawTintStages(RenderContext& context, DrawCallState& state,
                                           const GeometryBatchRenderItem& item, Shader& shader, PrimitiveType mode)
{
    GeometryBatchInstance& instance = *item.GetInstance();
    const Model& model = *instance.GetOwner();
    GeometryBatch& batch = instance.GetBatch();
    uint32_t filter = 3;
    bool drawn = true;
    if (model.GetSecondaryTintColour().w > 0.0f && !instance.GetPartRanges().empty() &&
        item.GetVisibility() != nullptr) {
        drawn = DrawParts(context, state, batch, item.GetLodLevel(), mode, instance.GetPartRanges(),
                          item.GetVisibility(), 1, {});
        if (item.IsTintStage()) {
            SetTintAndHighlight(shader, model.GetSecondaryTintColour(), model.GetSecondaryTintAmount());
        } else {
            SetTintAndHighlight(shader, Vector4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        }
        filter = 2;
    }
    return DrawParts(context, state, batch, item.GetLodLevel(), mode, instance.GetPartRanges(), item.GetVisibility(),
                     filter, {}) &&
           drawn;
}

} // namespace zun::graphics
