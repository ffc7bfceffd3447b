#include "libs/graphics/kestrel7/model/BillboardBatchRenderer.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

constexpr uint32_t BILLBOARD_INDEX_SIZE = sizeof(uint16_t);

void AddBillboardRange(vmk::vector<BillboardDrawRange>& out, int32_t start, int32_t end, uint32_t indexCount)
{
    ZUN_ASSERT_MSG(start >= 0 && start <= end && static_cast<uint32_t>(end) <= indexCount,
                   "(currentIndexStart + (indexRange.m_indexEnd - currentIndexStart)) <= "
                   "billboardBatch.GetIndexBuffer().GetIndexCount()");
    // An empty run draws nothing; the driver layer refuses empty ranges.
    if (end > start) {
        out.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    }
}

} // namespace

void BuildBillboardDrawRanges(std::span<const BatchPartRecord> parts, const ModelVisibilityList* pVisibility,
                              uint32_t indexCount, vmk::vector<BillboardDrawRange>& out)
{
    out.clear();
    if (pVisibility == nullptr || parts.empty()) {
        if (indexCount > 0) {
            out.push_back({0, indexCount});
        }
        return;
    }
    int32_t runStart = 0;
    uint32_t pending = 0;
    const size_t last = parts.size() - 1;
    for (size_t j = 0; j < parts.size(); ++j) {
        const BatchPartRecord& part = parts[j];
        if (pVisibility->IsHidden(part.m_modelID)) {
            if (pending > 0) {
                AddBillboardRange(out, runStart, part.GetIndexStart(), indexCount);
            }
            pending = 0;
            runStart = part.GetIndexEnd();
        } else if (j == last) {
            AddBillboardRange(out, runStart, part.GetIndexEnd(), indexCount);
        } else {
            ++pending;
        }
    }
}

BillboardBatchRenderer::BillboardBatchRenderer()
{
    m_ranges.reserve(INLINE_DRAWS);
    m_counts.reserve(INLINE_DRAWS);
    m_offsets.reserve(INLINE_DRAWS);
}

bool BillboardBatchRenderer::DrawParts(BillboardBatch& batch, RenderContext& context, DrawCallState& state,
                                       std::span<const BatchPartRecord> parts,
                                       const ModelVisibilityList* pVisibility)
{
    BuildBillboardDrawRanges(parts, pVisibility, batch.GetIndexBuffer().GetCount(), m_ranges);
    if (m_ranges.empty()) {
        return true;
    }
    m_counts.clear();
    m_offsets.clear();
    for (const BillboardDrawRange& range : m_ranges) {
        m_counts.push_back(range.count);
        m_offsets.push_back(uint64_t(range.first) * BILLBOARD_INDEX_SIZE);
    }
    state.SetInputAssemblerState(&batch.GetInputAssemblerState());
    const bool drawn = context.MultiDrawIndexed(state, PRIMITIVE_TRIANGLES, static_cast<uint32_t>(m_counts.size()),
                                                m_counts.data(), m_offsets.data());
    state.SetInputAssemblerState(nullptr);
    return drawn;
}

namespace {

void ToBillboardBoneMap(const BillboardBatch::IDMap& ids, vmk::vector<BoneMapEntry>& out)
{
    out.clear();
    for (const auto& [id, index] : ids) {
        out.push_back(BoneMapEntry{id, index});
    }
}

} // namespace

void BillboardBatchRenderer::UploadVertexTransforms(BillboardBatchInstance& instance, const BillboardBatch& batch,
                                                    RenderContext& context, Shader& shader)
{
    VertexTransformData& data = instance.GetVertexTransforms();
    data.Reserve(batch.GetBoneCount(), uint64_t(batch.GetFaceLabelCount()) * 4,
                 uint64_t(batch.GetBillboardLabelCount()) * 8);
    data.SetAnimationState(instance.GetAnimationState());
    ToBillboardBoneMap(batch.GetBoneIDMap(), m_boneMap);
    ToBillboardBoneMap(batch.GetFaceLabelIDMap(), m_labelMap);
    ToBillboardBoneMap(batch.GetBillboardLabelIDMap(), m_billboardLabelMap);
    const std::span<const BoneMapEntry> labels(m_labelMap);
    const std::span<const BoneMapEntry> billboardLabels(m_billboardLabelMap);
    data.SetNeedsRefresh(true);
    data.Fetch(m_boneMap, &labels, &billboardLabels);
    data.Upload(context, shader);
}

bool BillboardBatchRenderer::Render(const BillboardBatchRenderItem& item, RenderContext& context,
                                    const DrawCallState& drawCallState, const SceneViewData& view,
                                    uint32_t renderPassType, EffectManager& effects)
{
    BillboardBatchInstance* pInstance = item.GetInstance();
    ZUN_ASSERT_MSG(pInstance != nullptr, "pBillboardBatchInstance != nullptr");
    BillboardBatchInstance& instance = *pInstance;
    BillboardBatch& batch = instance.GetBatch();
    ZUN_ASSERT_MSG(renderPassType < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
    ZUN_ASSERT(instance.GetOwner() != nullptr);
    const Model& model = *instance.GetOwner();
    const ShaderSlot& slot = instance.GetRenderMaterial().GetShaderSlot(renderPassType);
    const std::shared_ptr<Shader>& pShader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(pShader != nullptr, "renderPassEffect.GetShader(viewData) != nullptr");
    if (!pShader->IsReady()) {
        return false;
    }
    Shader& shader = *pShader;
    ShaderProgram& program = shader.GetProgram();

    DrawCallState state(drawCallState);
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    const EffectDefines& defines = slot.GetEffectiveDefines();
    effects.ApplyEffects(state, context, program, defines);
    program.SetFloat("uFade", model.GetFade());
    if (batch.GetBoneCount() >= 2) {
        UploadVertexTransforms(instance, batch, context, shader);
    }
    if (instance.GetTextureAtlasReference() != nullptr) {
        TextureAtlasing::Bind(state, context, shader, instance.GetTextureAtlasReference(), m_atlasTextureUnit,
                              m_settingsTextureUnit);
    }
    EffectManager::SetAlphaTestThreshold(program,
                                         instance.GetBlendMode() == 0 ? -1 : instance.GetAlphaTestThreshold());
    if (defines.Test(EffectDefine::IRRADIANCE_LIGHTING)) {
        if (effects.GetEnabledDefines().Test(EffectDefine::SOFT_DISABLE_IRRADIANCE)) {
            IrradianceEffect::SetNeutralCoefficients(shader);
        } else {
            IrradianceEffect::SetCoefficients(model.GetIrradiance(), shader);
        }
    }
    program.SetMatrices("uModelMatrix", 1, &model.GetWorldTransform().m[0][0]);
    // Depth-tested, no depth writes.
    state.GetRenderPipelineState().m_pDepthStencilState =
        &CommonRenderStates::Instance().GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_LESS_NO_WRITE);
    return DrawParts(batch, context, state, instance.GetParts(), item.GetVisibility());
}

} // namespace zun::graphics
