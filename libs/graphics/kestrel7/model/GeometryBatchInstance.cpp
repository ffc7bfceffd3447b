#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <utility>

namespace zun::graphics {

namespace {

int32_t WidenMaterialID(uint16_t id)
{
    return id == 0xFFFF ? -1 : static_cast<int32_t>(id);
}

// Each thread's generator gets its own seed from this sequence.
std::atomic<uint32_t> g_debugColourSeed{0x2545F491u};

uint32_t CountSharedIds(std::span<const GeometryBatch::IdMapEntry> a, std::span<const GeometryBatch::IdMapEntry> b)
{
    uint32_t shared = 0;
    for (const auto& entry : a) {
        for (const auto& other : b) {
            if (other.id == entry.id) {
                ++shared;
                break;
            }
        }
    }
    return shared;
}

} // namespace

std::array<float, 4> RandomDebugColour()
{
    thread_local std::minstd_rand generator(g_debugColourSeed.fetch_add(0x9E3779B9u, std::memory_order_relaxed));
    // minstd_rand gives 1 .. 2^31 - 2; scaled to 24 bits as rand() would be.
    const uint32_t bits = static_cast<uint32_t>(std::floor(static_cast<double>(generator()) * 0.0078124995));
    return {static_cast<float>((bits >> 16) & 0xFF) / 255.0f, static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
            static_cast<float>(bits & 0xFF) / 255.0f, 1.0f};
}

GeometryRenderMaterial::GeometryRenderMaterial()
{
    SetMaterialFlags(GeometryBatchInstance::MATERIAL_CASTS_SHADOWS);
    SetBlendMode(&MaterialBlendMode::Get(0));
}

GeometryRenderMaterial::~GeometryRenderMaterial() = default;

void GeometryRenderMaterial::ResetShaders()
{
    RenderMaterial::ResetShaders();
}

void GeometryRenderMaterial::Set(const MaterialSettings& definition, bool forceBlendMode2)
{
    const uint8_t mode = forceBlendMode2 ? uint8_t(2) : definition.m_blendMode;
    SetBlendMode(&MaterialBlendMode::Get(mode));
    uint64_t fromDefinition = definition.m_switches & GeometryBatchInstance::MATERIAL_DEFINITION_BITS &
                              ~GeometryBatchInstance::MATERIAL_KS7;
    if (definition.IsKS7()) {
        fromDefinition |= GeometryBatchInstance::MATERIAL_KS7;
        fromDefinition &= ~(GeometryBatchInstance::MATERIAL_BATCH_FLAG_4 | GeometryBatchInstance::MATERIAL_BATCH_FLAG_5);
    }
    SetMaterialFlags((GetMaterialFlags() & ~GeometryBatchInstance::MATERIAL_DEFINITION_BITS) | fromDefinition);
    m_definitionId = definition.m_definitionId;
    SetAlphaTestThreshold(GetBlendModeIndex() == 1 ? definition.m_alphaTestThreshold : uint8_t(0));
    SetEnvironmentTextureId(definition.m_environmentTextureId);
    SetViewportMapMode(definition.m_viewportMapMode);
    m_refractionStrength = definition.m_refractionStrength;
    m_refractionIndexRatio = definition.m_refractionIndexRatio;
    m_refractionOffset = definition.m_refractionOffset;
    m_visibility = definition.m_visibilityCondition <= 2 ? static_cast<MaterialVisibility>(definition.m_visibilityCondition)
                                                         : MaterialVisibility::ALWAYS;
    if (IsRefracting()) {
        SetBlendMode(&MaterialBlendMode::Get(0));
        SetAlphaTestThreshold(0);
    }
}

GeometryBatchInstance::GeometryBatchInstance(Model* pOwner, uint32_t partCapacity)
    : Drawable(3)
    , m_batch(ModelPools::CreateShared<GeometryBatch>())
    , m_pOwner(pOwner)
    , m_debugColour(RandomDebugColour())
{
    m_parts.reserve(partCapacity);
    // Ranges exist only for batches with hideable parts; they take memory
    // when the parts are sorted, not for every decoded batch.
}

GeometryBatchInstance::GeometryBatchInstance(const GeometryBatchInstance& source, Model* pOwner, bool shareBatch,
                                             const vmk::shared_ptr<ModelArena>& arena)
    : Drawable(source)
    , m_batch(shareBatch ? source.m_batch : ModelPools::CreateShared<GeometryBatch>(source.GetBatch(), arena))
    , m_pOwner(pOwner)
    , m_material(source.m_material)
    , m_textureList(source.m_textureList)
    , m_parts(source.m_parts)
    , m_partRanges(source.m_partRanges)
    , m_debugColour(RandomDebugColour())
{
    RefreshDrawFlags();
}

GeometryBatchInstance::GeometryBatchInstance(GeometryBatchInstance&& source, Model* pOwner)
    : Drawable(source)
    , m_batch(std::move(source.m_batch))
    , m_pOwner(pOwner)
    , m_material(source.m_material)
    , m_textureList(std::move(source.m_textureList))
    , m_parts(std::move(source.m_parts))
    , m_pAnimationState(std::exchange(source.m_pAnimationState, nullptr))
    , m_partRanges(std::move(source.m_partRanges))
    , m_debugColour(RandomDebugColour())
{
    RefreshDrawFlags();
}

GeometryBatchInstance::~GeometryBatchInstance()
{
    m_material.ResetShaders();
}

void GeometryBatchInstance::AddToRenderPass(SceneRenderQueues&, RendererSet&, const SceneViewData&, SceneEffects&) {}

void GeometryBatchInstance::SetMaterialFlag(uint64_t flag, bool on)
{
    const uint64_t flags = m_material.GetMaterialFlags();
    m_material.SetMaterialFlags(on ? (flags | flag) : (flags & ~flag));
    RefreshDrawFlags();
}

void GeometryBatchInstance::RefreshDrawFlags()
{
    const uint64_t material = m_material.GetMaterialFlags();
    uint32_t flags = GetDrawFlags() & ~(DRAW_CASTS_SHADOWS | DRAW_RECEIVES_SHADOWS);
    if ((material & MATERIAL_CASTS_SHADOWS) != 0) {
        flags |= DRAW_CASTS_SHADOWS;
    }
    if ((material & MATERIAL_RECEIVES_SHADOWS) != 0) {
        flags |= DRAW_RECEIVES_SHADOWS;
    }
    SetDrawFlags(static_cast<int32_t>(flags));
}

void GeometryBatchInstance::ApplyMaterial(const MaterialSettings* pDefinition, bool forceBlendMode2)
{
    if (pDefinition == nullptr || !pDefinition->IsValid()) {
        SetBlendMode(BLEND_MODE_ALPHA);
        return;
    }
    m_material.Set(*pDefinition, forceBlendMode2);
    m_textureList.push_back(TextureAtlasMaterialEntry::Make(*pDefinition, 0));
    RefreshDrawFlags();

    const uint64_t material = m_material.GetMaterialFlags();
    uint8_t batchFlags = 0;
    if ((material & MATERIAL_BATCH_FLAG_9) != 0 || GetBlendMode() != 0) {
        batchFlags |= 1u << 3;
    }
    batchFlags |= static_cast<uint8_t>(material & (MATERIAL_BATCH_FLAG_4 | MATERIAL_BATCH_FLAG_5));
    batchFlags |= static_cast<uint8_t>((material & MATERIAL_TEXTURE_ALPHA_MASK) >> 1);
    if (batchFlags == 0) {
        return;
    }
    for (GeometryBatch::VertexRecord& vertex : GetBatch().GetVertices()) {
        vertex.batchFlags = batchFlags;
    }
}

int32_t GeometryBatchInstance::MaterialColourAmount(const MaterialSettings& record)
{
    if (!record.IsKS7()) {
        return record.m_colourAmount;
    }
    // The fraction comes from content: anything outside 0..1 (or not a
    // number) is held to the byte's range.
    const float amount = 255.0f - 255.0f * record.m_ks7ColourAmount;
    if (!(amount > 0.0f)) {
        return 0;
    }
    return amount >= 255.0f ? 255 : static_cast<int32_t>(amount);
}

void GeometryBatchInstance::ApplyColours(const MaterialSettingsTable& materials)
{
    GeometryBatch& batch = GetBatch();
    if (m_parts.empty()) {
        batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
        return;
    }
    for (const BatchPartRecord& part : m_parts) {
        int32_t amount = 0;
        int32_t brightness = 0;
        const MaterialSettings& record = materials.Lookup(part.m_materialID);
        if (&record != &materials.m_default) {
            amount = MaterialColourAmount(record);
            brightness = record.m_brightness;
        }
        batch.ApplyColours(static_cast<uint32_t>(part.m_lodRanges[0].m_start),
                           static_cast<uint32_t>(part.m_lodRanges[0].m_end), part.m_lightness, amount, brightness);
    }
}

void GeometryBatchInstance::ApplyMaterialSlots(const MaterialSettingsTable& materials,
                                               const vmk::unordered_map<int32_t, uint16_t>& slots)
{
    uint64_t material = m_material.GetMaterialFlags() &
                        ~(MATERIAL_BATCH_FLAG_4 | MATERIAL_BATCH_FLAG_5 | MATERIAL_BATCH_FLAG_9);
    GeometryBatch& batch = GetBatch();
    std::span<GeometryBatch::VertexRecord> vertices = batch.GetVertices();
    const std::span<const uint16_t> indices = batch.GetNumLods() > 0 ? batch.GetIndices(0) : std::span<const uint16_t>();
    for (const BatchPartRecord& part : m_parts) {
        const MaterialSettings& record = materials.Lookup(part.m_materialID);
        if (&record != &materials.m_default) {
            material |= record.m_switches & MATERIAL_BATCH_FLAG_9;
            if (!record.IsKS7()) {
                material |= record.m_switches & (MATERIAL_BATCH_FLAG_4 | MATERIAL_BATCH_FLAG_5);
            }
        }
        const auto found = slots.find(part.m_materialID);
        const uint16_t slot = found != slots.end() ? found->second : uint16_t(0);
        const auto& range = part.m_lodRanges[0];
        ZUN_ASSERT(range.m_start >= 0 && range.m_start <= range.m_end && size_t(range.m_end) <= indices.size());
        for (int32_t i = range.m_start; i < range.m_end; ++i) {
            const uint16_t vertex = indices[size_t(i)];
            ZUN_ASSERT(vertex < vertices.size());
            vertices[vertex].materialSlotX = static_cast<uint8_t>(slot & 0xFF);
            vertices[vertex].materialSlotY = static_cast<uint8_t>(slot >> 8);
        }
    }
    m_material.SetMaterialFlags(material);
    RefreshDrawFlags();
}

bool GeometryBatchInstance::Append(const GeometryBatchInstance& other, bool keepAnimationMaps)
{
    if (!AppendKeepingRanges(other, keepAnimationMaps)) {
        return false;
    }
    // The hideable ranges follow the parts, so a merged model can still hide
    // its sources before it is sorted again.
    RebuildPartRanges();
    return true;
}

bool GeometryBatchInstance::AppendKeepingRanges(const GeometryBatchInstance& other, bool keepAnimationMaps)
{
    GeometryBatch& batch = GetBatch();
    const GeometryBatch& otherBatch = other.GetBatch();
    const uint32_t vertexOffset = batch.GetVertexCount();
    ZUN_ASSERT_MSG(vertexOffset > 0, "vertexOffset > 0");
    const int32_t lodCount = std::max(batch.GetNumLods(), 1);
    std::array<int32_t, BatchPartRecord::NUM_LODS> indexOffsets{};
    for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
        indexOffsets[size_t(lod)] = static_cast<int32_t>(batch.GetIndexCount(std::min(lod, lodCount - 1)));
    }
    if (!batch.Append(otherBatch, keepAnimationMaps)) {
        return false;
    }
    m_material.ResetShaders();

    for (const BatchPartRecord& part : other.m_parts) {
        if (!m_parts.empty()) {
            BatchPartRecord& last = m_parts.back();
            if (last.m_modelID == part.m_modelID && last.m_partTag == part.m_partTag &&
                last.m_materialID == part.m_materialID && last.m_lightness == part.m_lightness) {
                for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
                    const auto& range = part.m_lodRanges[size_t(lod)];
                    last.m_lodRanges[size_t(lod)].m_end += range.m_end - range.m_start;
                }
                last.m_vertexEnd += part.GetVertexCount();
                continue;
            }
        }
        BatchPartRecord moved = part;
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            moved.m_lodRanges[size_t(lod)].m_start += indexOffsets[size_t(lod)];
            moved.m_lodRanges[size_t(lod)].m_end += indexOffsets[size_t(lod)];
        }
        moved.m_firstVertex += static_cast<int32_t>(vertexOffset);
        moved.m_vertexEnd += static_cast<int32_t>(vertexOffset);
        m_parts.push_back(moved);
    }
    m_material.SetMaterialFlags(m_material.GetMaterialFlags() | other.m_material.GetMaterialFlags());
    m_textureList.insert(m_textureList.end(), other.m_textureList.begin(), other.m_textureList.end());
    RefreshDrawFlags();
    return true;
}

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::Create(Model* pOwner, uint32_t partCapacity)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(pOwner, partCapacity);
}

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::CreateCopy(const GeometryBatchInstance& source,
                                                                         Model* pOwner, bool shareBatch,
                                                                         const vmk::shared_ptr<ModelArena>& arena)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(source, pOwner, shareBatch, arena);
}

vmk::unique_ptr<GeometryBatchInstance> GeometryBatchInstance::CreateMoved(GeometryBatchInstance&& source,
                                                                          Model* pOwner)
{
    return ModelPools::CreateUnique<GeometryBatchInstance>(std::move(source), pOwner);
}

GeometryBatch& GeometryBatchInstance::GetBatch() const
{
    ZUN_ASSERT(m_batch.get() != nullptr);
    return *m_batch;
}

void GeometryBatchInstance::InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID)
{
    const GeometryBatch& batch = GetBatch();
    BatchPartRecord part;
    part.m_modelID = modelID;
    part.m_partTag = partTag;
    part.m_materialID = materialID;
    part.m_lightness = 64;
    const int32_t lodCount = std::max(batch.GetNumLods(), 1);
    for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
        const int32_t source = std::min(lod, lodCount - 1);
        part.m_lodRanges[lod].m_start = 0;
        part.m_lodRanges[lod].m_end = static_cast<int32_t>(batch.GetIndexCount(source));
    }
    part.m_firstVertex = 0;
    part.m_vertexEnd = static_cast<int32_t>(batch.GetVertexCount());
    m_parts.clear();
    m_parts.push_back(part);
}

void GeometryBatchInstance::RemapMaterialIds(std::span<const uint16_t> oldIDs, std::span<const uint16_t> newIDs)
{
    const size_t pairs = std::min(oldIDs.size(), newIDs.size());
    for (size_t i = 0; i < pairs; ++i) {
        const int32_t from = WidenMaterialID(oldIDs[i]);
        const int32_t to = WidenMaterialID(newIDs[i]);
        for (BatchPartRecord& part : m_parts) {
            if (part.m_materialID == from) {
                part.m_materialID = to;
            }
        }
    }
}

bool GeometryBatchInstance::SortParts()
{
    for (BatchPartRecord& part : m_parts) {
        if ((part.m_partTag & 0xFF) > MAX_SORTED_PART_TAG) {
            g_modelWarnings.Warn("part tag %d of model %d lowered to %d", part.m_partTag & 0xFF, part.m_modelID,
                                 MAX_SORTED_PART_TAG);
            part.m_partTag = MAX_SORTED_PART_TAG;
        }
    }
    if (m_parts.empty()) {
        m_partRanges.clear();
        return true;
    }
    GeometryBatch& batch = GetBatch();
    vmk::vector<BatchPartRecord> sorted(m_parts.begin(), m_parts.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const BatchPartRecord& a, const BatchPartRecord& b) {
        return (a.m_partTag & 0xFF) < (b.m_partTag & 0xFF);
    });
    vmk::vector<GeometryBatch::PartRange> ranges(sorted.size());
    for (size_t p = 0; p < sorted.size(); ++p) {
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            ranges[p].indexStart[size_t(lod)] = static_cast<uint32_t>(sorted[p].m_lodRanges[size_t(lod)].m_start);
            ranges[p].indexEnd[size_t(lod)] = static_cast<uint32_t>(sorted[p].m_lodRanges[size_t(lod)].m_end);
        }
        ranges[p].vertexStart = static_cast<uint32_t>(sorted[p].m_firstVertex);
        ranges[p].vertexEnd = static_cast<uint32_t>(sorted[p].m_vertexEnd);
    }
    vmk::vector<uint32_t> firstVertices(sorted.size());
    if (!batch.ExtractParts(ranges, firstVertices)) {
        return false;
    }
    // The parts now lie one after the other in their new order.
    std::array<int32_t, BatchPartRecord::NUM_LODS> next{};
    for (size_t p = 0; p < sorted.size(); ++p) {
        BatchPartRecord& part = sorted[p];
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            auto& range = part.m_lodRanges[size_t(lod)];
            const int32_t length = range.m_end - range.m_start;
            range.m_start = next[size_t(lod)];
            range.m_end = range.m_start + length;
            next[size_t(lod)] = range.m_end;
        }
        const int32_t vertexCount = part.GetVertexCount();
        part.m_firstVertex = static_cast<int32_t>(firstVertices[p]);
        part.m_vertexEnd = part.m_firstVertex + vertexCount;
    }
    m_parts = std::move(sorted);
    RebuildPartRanges();
    return true;
}

void GeometryBatchInstance::RebuildPartRanges()
{
    m_partRanges.clear();
    const bool anyHideable = std::any_of(m_parts.begin(), m_parts.end(),
                                         [](const BatchPartRecord& part) { return part.m_modelID >= 0; });
    if (!anyHideable) {
        return;
    }
    size_t runStart = 0;
    while (runStart < m_parts.size()) {
        size_t runEnd = runStart + 1;
        while (runEnd < m_parts.size() && m_parts[runEnd].m_modelID == m_parts[runStart].m_modelID) {
            ++runEnd;
        }
        PartIndexRange range;
        range.m_modelID = m_parts[runStart].m_modelID;
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            range.m_lodRanges[size_t(lod)].m_start = m_parts[runStart].m_lodRanges[size_t(lod)].m_start;
            range.m_lodRanges[size_t(lod)].m_end = runEnd < m_parts.size()
                                                       ? m_parts[runEnd].m_lodRanges[size_t(lod)].m_start
                                                       : m_parts[runEnd - 1].m_lodRanges[size_t(lod)].m_end;
        }
        m_partRanges.push_back(range);
        runStart = runEnd;
    }
}

bool GeometryBatchInstance::MaterialEquals(const GeometryBatchInstance& other) const
{
    const GeometryRenderMaterial& a = m_material;
    const GeometryRenderMaterial& b = other.m_material;
    if (((a.GetMaterialFlags() ^ b.GetMaterialFlags()) & MATERIAL_COMPARED_BITS) != 0 ||
        a.GetBlendMode() != b.GetBlendMode() || a.GetEnvironmentTextureId() != b.GetEnvironmentTextureId() ||
        a.GetViewportMapMode() != b.GetViewportMapMode() || a.m_definitionId != b.m_definitionId ||
        a.m_visibility != b.m_visibility || a.m_refractionStrength != b.m_refractionStrength ||
        a.m_refractionIndexRatio != b.m_refractionIndexRatio || a.m_refractionOffset != b.m_refractionOffset) {
        return false;
    }
    return GetBlendMode() != 1 || a.GetAlphaTestThreshold() == b.GetAlphaTestThreshold();
}

int32_t GeometryBatchInstance::CanCombine(const GeometryBatchInstance& other, bool checkSizes, bool ignorePartTags,
                                          bool keepAnimationMaps) const
{
    const GeometryBatch& batch = GetBatch();
    const GeometryBatch& otherBatch = other.GetBatch();
    if (batch.HasSmoothNormals() != otherBatch.HasSmoothNormals()) {
        return COMBINE_SMOOTH_NORMALS_DIFFER;
    }
    if (!MaterialEquals(other)) {
        return COMBINE_MATERIALS_DIFFER;
    }
    if (!ignorePartTags && !m_parts.empty() && !other.m_parts.empty() &&
        m_parts.front().m_partTag != other.m_parts.front().m_partTag) {
        return COMBINE_PART_TAGS_DIFFER;
    }
    if (checkSizes) {
        if (batch.GetIndexCount(0) + otherBatch.GetIndexCount(0) > MAX_COMBINED_INDICES) {
            return COMBINE_TOO_MANY_INDICES;
        }
        if (keepAnimationMaps) {
            if (uint32_t(batch.GetLabelCount()) + otherBatch.GetLabelCount() > MAX_COMBINED_LABELS) {
                return COMBINE_TOO_MANY_LABELS;
            }
            const uint32_t shared = CountSharedIds(batch.GetBoneIDMap(), otherBatch.GetBoneIDMap());
            if (uint32_t(batch.GetBoneCount()) + otherBatch.GetBoneCount() - shared > MAX_COMBINED_BONES) {
                return COMBINE_TOO_MANY_BONES;
            }
        }
    }
    return COMBINE_OK;
}

void GeometryBatchInstance::TransformByMatrix(const Matrix4x4& matrix)
{
    GetBatch().TransformByMatrix(matrix);
}

void GeometryBatchInstance::Translate(const Vector3& offset)
{
    GetBatch().Translate(offset);
}

void GeometryBatchInstance::RotateByQuaternion(const Quaternion& rotation, bool rotateNormals)
{
    GetBatch().RotateByQuaternion(rotation, rotateNormals);
}

void GeometryBatchInstance::RotateQuarterTurns(int32_t turns, bool rotateNormals)
{
    GetBatch().RotateQuarterTurns(turns, rotateNormals);
}

} // namespace zun::graphics
