// How a billboard batch instance takes its material, orders and stamps its
// parts, asks for its shaders and queues itself into the passes of a view,
// and the render item it queues.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/BillboardBatchRenderer.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zun::graphics {

namespace {

using D = EffectDefine;

// Threaded and asynchronous fetches.
constexpr uint8_t BILLBOARD_COMPILE_FLAGS = 3;
// The render-pass tag the billboard shaders are fetched with.
constexpr int32_t BILLBOARD_SHADER_TAG = 4;
// The key tag of billboard items.
constexpr uint8_t BILLBOARD_KEY_TAG = 2;

void SetBillboardDefine(EffectDefines& defines, EffectDefine define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

RenderItemPool<BillboardBatchRenderItem>& BillboardItemPool()
{
    static RenderItemPool<BillboardBatchRenderItem> s_pool(BillboardBatchRenderItem::POOL_CAPACITY);
    return s_pool;
}

} // namespace

void BillboardBatchInstance::ApplyMaterial(const MaterialSettings& record)
{
    // Billboards blend: an opaque material draws in mode 2, and so does a
    // mode from content past the three, which stands for the default.
    const uint8_t recordMode = record.m_blendMode < MaterialBlendMode::COUNT ? record.m_blendMode : uint8_t(0);
    const uint8_t mode = record.IsValid() && recordMode != 0 ? recordMode : uint8_t(2);
    SetBlendMode(mode);
    m_renderMaterial.m_definitionId = record.IsValid() ? record.m_definitionId : 0;
    m_renderMaterial.SetAlphaTestThreshold(record.IsValid() && GetBlendMode() == 1 ? record.m_alphaTestThreshold
                                                                              : uint8_t(0));
    SetupShaderSlots();
    SetMaterialFlags(GetMaterialFlags() & ~MATERIAL_KS7);
    if (record.IsValid()) {
        m_textureList.push_back(TextureAtlasMaterialEntry::Make(record, 0));
    }
}

void BillboardBatchInstance::SetupShaderSlots()
{
    EffectDefines main{D::SUNLIGHT_DIRECT_LIGHTING, D::LIGHT_SCATTERING, D::FOG_DISTANCE,
                       D::HDR_SCALE,                D::ETC_CHANNEL_SWIZZLE, D::VIEW_TRANSFORMS};
    SetBillboardDefine(main, D::KS7_MATERIAL, (GetMaterialFlags() & MATERIAL_KS7) != 0);
    const bool bones = m_batch != nullptr && m_batch->GetBoneCount() > 1;
    SetBillboardDefine(main, D::ANIMATION_VERTEX, bones);
    SetBillboardDefine(main, D::ANIMATION_BILLBOARD, bones);
    SetBillboardDefine(main, D::LOW_PRECISION, m_lowPrecision);
    m_renderMaterial.GetShaderSlot(RENDER_PASS_MAIN).SetRequestedDefines(main);
    SetViewMask(GetViewMask() | VIEW_MASK_BILLBOARDS);
}

void BillboardBatchInstance::SetLowPrecision(bool on)
{
    m_lowPrecision = on;
    for (uint32_t pass = 0; pass < SCENE_RENDER_PASS_NTYPES; ++pass) {
        ShaderSlot& slot = m_renderMaterial.GetShaderSlot(pass);
        EffectDefines requested = slot.GetRequestedDefines();
        SetBillboardDefine(requested, D::LOW_PRECISION, on);
        slot.SetRequestedDefines(requested);
    }
}

void BillboardBatchInstance::ApplyMaterialSlots(const vmk::unordered_map<int32_t, uint16_t>& slots)
{
    BillboardBatch& batch = GetBatch();
    const vmk::vector<uint16_t>& indices = batch.GetIndexData();
    vmk::vector<BillboardVertex>& vertices = batch.GetVertexData();
    for (const BatchPartRecord& part : m_parts) {
        const auto found = slots.find(part.m_materialID);
        const uint16_t value = found != slots.end() ? found->second : uint16_t(0);
        // Part ranges come from the model's own steps; positions outside
        // the batch are skipped rather than written.
        const size_t start = static_cast<size_t>(std::max(part.GetIndexStart(), 0));
        const size_t end = std::min(static_cast<size_t>(std::max(part.GetIndexEnd(), 0)), indices.size());
        for (size_t i = start; i < end; ++i) {
            const uint16_t vertex = indices[i];
            if (vertex < vertices.size()) {
                vertices[vertex].m_slotX = static_cast<uint8_t>(value & 0xFF);
                vertices[vertex].m_slotY = static_cast<uint8_t>(value >> 8);
            }
        }
    }
}

bool BillboardBatchInstance::SortParts()
{
    if (m_parts.empty()) {
        return true;
    }
    vmk::vector<int32_t> order(m_parts.size());
    for (size_t p = 0; p < order.size(); ++p) {
        order[p] = static_cast<int32_t>(p);
    }
    std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        return (m_parts[size_t(a)].m_partTag & 0xFF) < (m_parts[size_t(b)].m_partTag & 0xFF);
    });
    vmk::vector<BatchPartRecord> sorted;
    sorted.reserve(m_parts.size());
    int32_t nextIndex = 0;
    int32_t nextVertex = 0;
    for (const int32_t from : order) {
        BatchPartRecord part = m_parts[size_t(from)];
        const int32_t indexCount = part.GetIndexCount();
        const int32_t vertexCount = part.GetVertexCount();
        part.m_lodRanges[0].m_start = nextIndex;
        part.m_lodRanges[0].m_end = nextIndex + indexCount;
        part.m_firstVertex = nextVertex;
        part.m_vertexEnd = nextVertex + vertexCount;
        nextIndex += indexCount;
        nextVertex += vertexCount;
        sorted.push_back(part);
    }
    if (!GetBatch().ReorderByParts(m_parts, sorted, order)) {
        return false;
    }
    m_parts = std::move(sorted);
    return true;
}

uint8_t BillboardBatchInstance::CanCombine(const BillboardBatchInstance& other, bool checkCapacity, bool ignorePartTag,
                                           bool checkAnimation, TextureAtlas* pAtlas) const
{
    if (m_renderMaterial.GetBlendMode() != other.m_renderMaterial.GetBlendMode() ||
        m_renderMaterial.m_definitionId != other.m_renderMaterial.m_definitionId ||
        m_renderMaterial.GetAlphaTestThreshold() != other.m_renderMaterial.GetAlphaTestThreshold() ||
        ((GetMaterialFlags() ^ other.GetMaterialFlags()) & MATERIAL_KS7) != 0) {
        return COMBINE_MATERIALS_DIFFER;
    }
    if (!ignorePartTag && !m_parts.empty() && !other.m_parts.empty() &&
        m_parts.front().m_partTag != other.m_parts.front().m_partTag) {
        return COMBINE_PART_TAGS_DIFFER;
    }
    const BillboardBatch& batch = GetBatch();
    const BillboardBatch& otherBatch = other.GetBatch();
    if (checkCapacity) {
        if (batch.GetIndexData().size() + otherBatch.GetIndexData().size() > MAX_COMBINED_INDICES) {
            return COMBINE_TOO_MANY_INDICES;
        }
        if (checkAnimation) {
            if (uint32_t(batch.GetBoneCount()) + otherBatch.GetBoneCount() >
                uint32_t(AnimationConstants::MAX_BONES_IN_BATCH)) {
                return COMBINE_TOO_MANY_BONES;
            }
            if (uint32_t(batch.GetFaceLabelCount()) + otherBatch.GetFaceLabelCount() >
                uint32_t(AnimationConstants::MAX_LABELS_IN_BATCH)) {
                return COMBINE_TOO_MANY_FACE_LABELS;
            }
            if (uint32_t(batch.GetBillboardLabelCount()) + otherBatch.GetBillboardLabelCount() >
                uint32_t(AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH)) {
                return COMBINE_TOO_MANY_BILLBOARD_LABELS;
            }
        }
    }
    if (pAtlas != nullptr) {
        TextureAtlas::EntryList entries;
        entries.reserve(m_textureList.size() + other.m_textureList.size());
        entries.insert(entries.end(), m_textureList.begin(), m_textureList.end());
        entries.insert(entries.end(), other.m_textureList.begin(), other.m_textureList.end());
        if (!pAtlas->CanFit(entries) && !pAtlas->AddMaterials(nullptr, entries)) {
            return COMBINE_ATLAS_FULL;
        }
    }
    return COMBINE_OK;
}

bool BillboardBatchInstance::Combine(const BillboardBatchInstance& other, bool keepAnimation)
{
    if (&other == this) {
        return true;
    }
    BillboardBatch& batch = GetBatch();
    const int32_t firstIndex = static_cast<int32_t>(batch.GetIndexData().size());
    const int32_t firstVertex = static_cast<int32_t>(batch.GetVertexCount());
    if (!batch.Append(other.GetBatch(), keepAnimation)) {
        return false;
    }
    m_renderMaterial.ResetShaders();
    for (const BatchPartRecord& part : other.m_parts) {
        if (!m_parts.empty()) {
            BatchPartRecord& last = m_parts.back();
            if (last.m_modelID == part.m_modelID && last.m_partTag == part.m_partTag &&
                last.m_materialID == part.m_materialID && last.m_secondMaterialID == part.m_secondMaterialID &&
                last.m_lightness == part.m_lightness) {
                last.m_lodRanges[0].m_end += part.GetIndexCount();
                last.m_vertexEnd += part.GetVertexCount();
                continue;
            }
        }
        BatchPartRecord added;
        added.m_modelID = part.m_modelID;
        added.m_partTag = part.m_partTag;
        added.m_materialID = part.m_materialID;
        added.m_secondMaterialID = part.m_secondMaterialID;
        added.m_lightness = part.m_lightness;
        added.m_lodRanges[0] = {part.GetIndexStart() + firstIndex, part.GetIndexEnd() + firstIndex};
        added.m_firstVertex = part.m_firstVertex + firstVertex;
        added.m_vertexEnd = part.m_vertexEnd + firstVertex;
        m_parts.push_back(added);
    }
    m_textureList.insert(m_textureList.end(), other.m_textureList.begin(), other.m_textureList.end());
    return true;
}

DrawableSortKey BillboardBatchInstance::MakeSortKey(ShaderSlot& slot, int32_t keyType, float viewDepth,
                                                    const EffectManager& effects, RendererSet& renderers)
{
    const EffectDefines& scene = effects.GetEnabledDefines();
    EffectDefines requested = slot.GetRequestedDefines();
    SetBillboardDefine(requested, D::LOW_PRECISION, GetBatch().IsLowPrecision());
    SetBillboardDefine(requested, D::SUNLIGHT_DIRECT_LIGHTING, scene.Test(D::LIGHT_SCATTERING));
    slot.SetRequestedDefines(requested);
    EffectDefines current = scene & requested;
    if (!renderers.IsHdrScaleEnabled()) {
        current.Reset(D::HDR_SCALE);
    }
    slot.SetEffectiveDefines(current);
    slot.GetReadyShader(effects, renderers.GetShaderCache(), ShaderType::BILLBOARD,
                        BillboardBatch::GetVertexDeclaration(), BILLBOARD_SHADER_TAG, BILLBOARD_COMPILE_FLAGS);
    const uint8_t sequence =
        m_parts.empty() ? NO_PART_SEQUENCE : static_cast<uint8_t>(m_parts.front().m_partTag & 0xFF);
    const uint16_t shaderId = slot.GetShader() != nullptr ? slot.GetShader()->GetId() : uint16_t(0);
    return MakeDrawableSortKey(keyType, BILLBOARD_KEY_TAG, viewDepth, sequence, shaderId);
}

void BillboardBatchInstance::AddToRenderPasses(SceneRenderQueues& queues, RendererSet& renderers,
                                               const SceneViewData& view, EffectManager& effects,
                                               const ModelVisibilityList* pVisibility)
{
    if (!view.MatchesViewMask(GetViewMask())) {
        return;
    }
    ZUN_ASSERT(m_pOwner != nullptr);
    const BillboardBatch& batch = GetBatch();

    // The depth of the box's centre in view space.
    float depth = 0.0f;
    if (batch.GetBoundingBox().IsValid()) {
        AABB box = batch.GetBoundingBox();
        box.Transform(m_pOwner->GetWorldTransform());
        const auto& m = view.viewMatrix.m;
        const Vector3& lo = box.GetMin();
        const Vector3& hi = box.GetMax();
        depth = (m[0][2] * (lo.x + hi.x) + m[1][2] * (lo.y + hi.y) + m[2][2] * (lo.z + hi.z)) * 0.5f + m[3][2];
        if (!(depth > 0.0f)) {
            depth = 0.0f;
        }
    }

    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t pass = pPass->type;
        ZUN_ASSERT_MSG(pass < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
        uint32_t queueIndex = 0;
        switch (pass) {
            case RENDER_PASS_OPAQUE:
            case RENDER_PASS_QUERY_DEPTH:
                if (GetBlendMode() != 0) {
                    continue;
                }
                break;
            case RENDER_PASS_MAIN:
                queueIndex = GetBlendMode() == 2 ? 2 : 0;
                break;
            default:
                ZUN_FAIL("Unsupported render pass : %d", static_cast<int32_t>(pass));
        }
        RenderQueue& target = queues.GetQueue(pass, queueIndex);
        const DrawableSortKey key =
            MakeSortKey(m_renderMaterial.GetShaderSlot(pass), target.GetKeyType(), depth, effects, renderers);
        target.Append(key, BillboardBatchRenderItem::Create(GetDrawFlags(), depth, pVisibility, this), this);
    }
}

void BillboardBatchInstance::AddToRenderPass(SceneRenderQueues&, RendererSet&, const SceneViewData&, SceneEffects&)
{
}

namespace {

std::atomic<bool> s_billboardBoundsDebugDraw{false};

} // namespace

void BillboardBatchInstance::SetBoundsDebugDraw(bool on)
{
    s_billboardBoundsDebugDraw.store(on, std::memory_order_relaxed);
}

bool BillboardBatchInstance::IsBoundsDebugDrawOn()
{
    return s_billboardBoundsDebugDraw.load(std::memory_order_relaxed);
}

void BillboardBatchInstance::DebugDraw(uint32_t renderPassType, const SceneViewData& /*view*/)
{
    if (renderPassType != RENDER_PASS_MAIN || !IsBoundsDebugDrawOn() || m_pOwner == nullptr) {
        return;
    }
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    AABB box = GetBatch().GetBoundingBox();
    if (!box.IsValid()) {
        return;
    }
    box.Transform(m_pOwner->GetWorldTransform());
    DebugPrimitiveStyle style;
    style.m_colour = BOUNDS_DEBUG_COLOUR;
    style.m_flags = BOUNDS_DEBUG_FLAGS;
    pCollector->AddAABB(box, style);
}

BillboardBatchRenderItem::BillboardBatchRenderItem(uint32_t drawFlags, float viewDepth,
                                                   const ModelVisibilityList* pVisibility,
                                                   BillboardBatchInstance* pInstance)
    : m_drawFlags(drawFlags)
    , m_viewDepth(viewDepth)
    , m_pVisibility(pVisibility)
    , m_pInstance(pInstance)
{
}

BillboardBatchRenderItem* BillboardBatchRenderItem::Create(uint32_t drawFlags, float viewDepth,
                                                           const ModelVisibilityList* pVisibility,
                                                           BillboardBatchInstance* pInstance)
{
    return BillboardItemPool().Create(drawFlags, viewDepth, pVisibility, pInstance);
}

int32_t BillboardBatchRenderItem::GetPooledCount()
{
    return BillboardItemPool().GetNumPooled();
}

bool BillboardBatchRenderItem::IsPooled() const
{
    return BillboardItemPool().IsPooled(this);
}

void BillboardBatchRenderItem::Release()
{
    BillboardItemPool().Release(this);
}

void BillboardBatchRenderItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                                    uint32_t renderPassType, SceneEffects& effects)
{
    renderers.GetBillboardRenderer().Render(*this, renderers.GetContext(), drawCallState, view, renderPassType,
                                            effects);
}

KindRenderer* BillboardBatchRenderItem::GetRenderer(RendererSet& renderers)
{
    return &renderers.GetBillboardRenderer();
}

} // namespace zun::graphics
