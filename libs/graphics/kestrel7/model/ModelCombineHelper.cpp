#include "libs/graphics/kestrel7/model/ModelCombineHelper.h"

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPositionTables.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

// Whether every entry of the local transform is the identity's.
bool IsIdentity(const Matrix4x4& matrix)
{
    const Matrix4x4 identity = Matrix4x4::Identity();
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            if (matrix.m[row][column] != identity.m[row][column]) {
                return false;
            }
        }
    }
    return true;
}

// The construction state of the merge: the source's into an empty
// destination, else the lesser of the two that are set.
ModelConstructedState MergedState(ModelConstructedState destination, ModelConstructedState source)
{
    if (destination == ModelConstructedState::NONE) {
        return source;
    }
    if (source == ModelConstructedState::NONE) {
        return destination;
    }
    return std::min(destination, source);
}

// Whether the destination's record can take `batch` within the limits.
bool FitsRecord(const GeometryBatchCombineHelper& record, const GeometryBatch& batch, bool keepAnimation)
{
    if (record.m_combinedIndexCount + batch.GetIndexCount(0) > ModelCombineHelper::MAX_COMBINED_INDICES) {
        return false;
    }
    // The batch refuses an append past its vertex range; leaving such a
    // source out of the record keeps its geometry.
    if (record.m_combinedVertexCount + batch.GetVertexCount() > ModelCombineHelper::MAX_GEOMETRY_VERTICES) {
        return false;
    }
    if (!keepAnimation) {
        return true;
    }
    return record.m_combinedBoneCount + batch.GetBoneIDMap().size() <= size_t(AnimationConstants::MAX_BONES_IN_BATCH) &&
           record.m_combinedLabelCount + batch.GetLabelIDMap().size() <= size_t(AnimationConstants::MAX_LABELS_IN_BATCH);
}

bool FitsRecord(const BillboardBatchCombineHelper& record, const BillboardBatch& batch, bool keepAnimation)
{
    if (record.m_combinedIndexCount + batch.GetIndexData().size() > ModelCombineHelper::MAX_COMBINED_INDICES) {
        return false;
    }
    if (!keepAnimation) {
        return true;
    }
    return record.m_combinedBoneCount + batch.GetBoneIDMap().size() <= size_t(AnimationConstants::MAX_BONES_IN_BATCH) &&
           record.m_combinedFaceLabelCount + batch.GetFaceLabelIDMap().size() <=
               size_t(AnimationConstants::MAX_LABELS_IN_BATCH) &&
           record.m_combinedBillboardLabelCount + batch.GetBillboardLabelIDMap().size() <=
               size_t(AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH);
}

// A geometry batch that holds CPU vertex data (a hidden batch has freed
// it): only such batches take appends or are appended.
bool HasVertexData(const GeometryBatch& batch)
{
    return !batch.IsHidden() && !batch.GetVertices().empty() && !batch.GetPositions().empty();
}

// A normal byte over 127, looked up: the same quotients as dividing, without
// three divisions per vertex of the merge.
constexpr std::array<float, 256> NORMAL_BYTE_UNITS = [] {
    std::array<float, 256> units{};
    for (int32_t value = -128; value < 128; ++value) {
        units[size_t(value + 128)] = float(value) / 127.0f;
    }
    return units;
}();

// The unit of each normal byte, indexed by the signed byte itself. None is
// -0, so adding one to a zero sum leaves its bits: a new position's sum is
// its first vertex's units, as adding them to zeros would give.
const float* const NORMAL_UNIT_OF_BYTE = NORMAL_BYTE_UNITS.data() + 128;

// Room for `count` plain records, taken once and not filled first: each
// record is written before it is read. (A vector's push_back per vertex, or
// its zeroing resize, was a tenth of a merge's instructions.)
template <class T>
class RecordRoom {
public:
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    explicit RecordRoom(size_t count)
        : m_pRecords(count != 0 ? vmk::allocator<T>().allocate(count) : nullptr)
        , m_count(count)
    {
    }
    ~RecordRoom()
    {
        if (m_pRecords != nullptr) {
            vmk::allocator<T>().deallocate(m_pRecords, m_count);
        }
    }
    RecordRoom(const RecordRoom&) = delete;
    RecordRoom& operator=(const RecordRoom&) = delete;

    // The records' room; a record's life starts where it is first written.
    T* Data() { return m_pRecords; }
    T& operator[](size_t index) { return m_pRecords[index]; }
    const T& operator[](size_t index) const { return m_pRecords[index]; }
    // The first `count` records, all of them set.
    std::span<T> First(size_t count) { return {m_pRecords, count}; }

private:
    T* m_pRecords = nullptr;
    size_t m_count = 0;
};

// The slots of a thread's merges, kept from one merge to the next so that
// a merge does not fill its table first (filling 64 K slots was a twentieth
// of a merge's instructions). A slot holds `base + entry` for an entry of
// the merge that set `base`; every merge takes a base past all values the
// earlier ones wrote, so a slot holding less than its own base (or past
// its entries) is empty without being cleared.
struct NormalSlotTable {
    vmk::vector<uint32_t> slots;
    // The base of the next merge; 0 never is one, so the zeros of a new
    // table read as empty.
    uint32_t nextBase = 1;
};

// Tables up to this many slots (1 MB) stay with their thread; a larger merge
// fills a table of its own.
constexpr size_t KEPT_SLOTS = size_t(1) << 18;

thread_local NormalSlotTable t_normalSlots;

// The summed normal of each distinct position of a merge, in one
// open-addressed table. Positions match as the model's position tables
// match them: by exact coordinates (so -0 and 0 are one position and a
// coordinate that is not a number matches nothing).
class NormalSums {
public:
    // Room for `vertexCount` vertices at most half filling the slots.
    explicit NormalSums(size_t vertexCount)
        : m_keys(vertexCount)
        , m_sums(vertexCount)
    {
        size_t capacity = 16;
        m_shift = 60;
        while (capacity < vertexCount * 2) {
            capacity *= 2;
            --m_shift;
        }
        m_mask = capacity - 1;
        NormalSlotTable* pTable = capacity <= KEPT_SLOTS ? &t_normalSlots : &m_ownTable;
        // The values of this merge run from its base to base + vertexCount;
        // starting again at 1 needs the table cleared.
        if (pTable->slots.size() < capacity || vertexCount >= UINT32_MAX - pTable->nextBase) {
            pTable->slots.assign(std::max(capacity, pTable->slots.size()), 0);
            pTable->nextBase = 1;
        }
        m_pSlots = pTable->slots.data();
        m_base = pTable->nextBase;
        pTable->nextBase += static_cast<uint32_t>(vertexCount);
    }

    // Adds the normal units of the first `count` vertices to the sums of
    // their positions, in vertex order, and writes each vertex's entry to
    // `pEntries`. The loop works on copies of the table's fields: written
    // through the slot and record pointers, the fields themselves would be
    // read back from memory at every vertex.
    void AddVertices(const GeometryBatch::PositionRecord* pPositions, const GeometryBatch::VertexRecord* pVertices,
                     size_t count, uint32_t* pEntries)
    {
        uint32_t* const pSlots = m_pSlots;
        const GeometryBatch::PositionRecord** const pKeys = m_keys.Data();
        WeldedNormal* const pSums = m_sums.Data();
        const uint32_t base = m_base;
        const size_t mask = m_mask;
        const int32_t shift = m_shift;
        uint32_t added = m_count;
        // The table is far larger than the first cache level and a
        // position's slot is random, so each search waited for memory: the
        // slot of the vertex PREFETCH_AHEAD places on is asked for first
        // (the merge bench spent 40% of its time in this loop before). The
        // slots worked out ahead wait in a ring, so each position is hashed
        // once.
        constexpr size_t PREFETCH_AHEAD = 8;
        static_assert((PREFETCH_AHEAD & (PREFETCH_AHEAD - 1)) == 0);
        std::array<size_t, PREFETCH_AHEAD> homes{};
        for (size_t v = 0; v < std::min(count, PREFETCH_AHEAD); ++v) {
            homes[v] = Hash(pPositions[v]) >> shift;
            __builtin_prefetch(pSlots + homes[v]);
        }
        // Adds vertex v, whose search starts at slot i.
        const auto add = [&](size_t v, size_t i) __attribute__((always_inline)) {
            const GeometryBatch::PositionRecord& position = pPositions[v];
            const int8_t* normal = pVertices[v].normal;
            const float x = NORMAL_UNIT_OF_BYTE[normal[0]];
            const float y = NORMAL_UNIT_OF_BYTE[normal[1]];
            const float z = NORMAL_UNIT_OF_BYTE[normal[2]];
            for (;; i = (i + 1) & mask) {
                const uint32_t entry = pSlots[i] - base;
                if (entry >= added) {
                    pSlots[i] = base + added;
                    pKeys[added] = &position;
                    ::new (static_cast<void*>(pSums + added)) WeldedNormal{1, x, y, z};
                    pEntries[v] = added++;
                    return;
                }
                const GeometryBatch::PositionRecord& at = *pKeys[entry];
                if (at.x == position.x && at.y == position.y && at.z == position.z) {
                    WeldedNormal& sum = pSums[entry];
                    ++sum.count;
                    sum.x += x;
                    sum.y += y;
                    sum.z += z;
                    pEntries[v] = entry;
                    return;
                }
            }
        };
        // The vertices with one PREFETCH_AHEAD places on, then the last ones.
        size_t v = 0;
        for (; v + PREFETCH_AHEAD < count; ++v) {
            size_t& ring = homes[v & (PREFETCH_AHEAD - 1)];
            const size_t home = ring;
            ring = Hash(pPositions[v + PREFETCH_AHEAD]) >> shift;
            __builtin_prefetch(pSlots + ring);
            add(v, home);
        }
        for (; v < count; ++v) {
            add(v, homes[v & (PREFETCH_AHEAD - 1)]);
        }
        m_count = added;
    }
    std::span<WeldedNormal> Sums() { return m_sums.First(m_count); }

private:
    // Mixed so that the top bits, which pick the slot, depend on every bit
    // of the coordinates (round coordinates have many low zero bits).
    static uint64_t Mix(uint64_t xy, uint64_t z)
    {
        uint64_t key = xy ^ z * 0x9E3779B97F4A7C15ull;
        key ^= key >> 31;
        return key * 0xC2B2AE3D27D4EB4Full;
    }
#if defined(__SSE2__) && defined(__x86_64__)
    // Equal coordinates hash alike: adding zero makes -0 the bits of 0 and
    // keeps every other number's bits (a NaN matches nothing, so its bits
    // do not matter). The record's last four bytes are loaded and dropped.
    static uint64_t Hash(const GeometryBatch::PositionRecord& position)
    {
        static_assert(sizeof(GeometryBatch::PositionRecord) == 4 * sizeof(float) &&
                      offsetof(GeometryBatch::PositionRecord, x) == 0);
        const __m128i bits =
            _mm_castps_si128(_mm_add_ps(_mm_loadu_ps(&position.x), _mm_setzero_ps()));
        return Mix(static_cast<uint64_t>(_mm_cvtsi128_si64(bits)),
                   static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bits, 8))));
    }
#else
    static uint64_t Bits(float value)
    {
        // Equal coordinates hash alike: -0 as 0.
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        return (bits & 0x7FFFFFFFu) == 0 ? 0 : bits;
    }
    static uint64_t Hash(const GeometryBatch::PositionRecord& position)
    {
        return Mix(Bits(position.y) << 32 | Bits(position.x), Bits(position.z));
    }
#endif

    NormalSlotTable m_ownTable;
    uint32_t* m_pSlots = nullptr;
    uint32_t m_base = 1;
    uint32_t m_count = 0;
    // Each entry's first position (the batches outlive the table).
    RecordRoom<const GeometryBatch::PositionRecord*> m_keys;
    RecordRoom<WeldedNormal> m_sums;
    size_t m_mask = 0;
    int32_t m_shift = 60;
};

} // namespace

void ModelCombineHelper::Begin(Model& destination, bool keepAnimation)
{
    Reset();
    m_destinationModel = &destination;
    m_keepAnimation = keepAnimation;
}

void ModelCombineHelper::Reset()
{
    m_destinationModel = nullptr;
    m_keepAnimation = false;
    m_geometryRecords.clear();
    m_billboardRecords.clear();
}

void ModelCombineHelper::AddModel(const Model* source, TextureAtlasManager& manager, int32_t compressedTextures)
{
    ZUN_ASSERT_MSG(m_destinationModel != nullptr, "m_destinationModel != nullptr");
    if (source == nullptr) {
        return;
    }
    ZUN_ASSERT_MSG(IsIdentity(source->GetLocalTransform()),
                   "model->GetLocalTransform() == math::Matrix44::IDENTITY");
    Model& destination = *m_destinationModel;
    ZUN_ASSERT_MSG(source != &destination, "source != m_destinationModel");

    destination.m_constructedState = MergedState(destination.m_constructedState, source->m_constructedState);

    const AABB previousBox = destination.m_aabb;
    destination.m_aabb = source->m_aabb;
    if (previousBox.IsValid()) {
        destination.m_aabb.Merge(previousBox);
    }

    destination.m_combinedModelHashes.push_back(source->m_modelHash);
    destination.m_particleEmitters.insert(destination.m_particleEmitters.end(), source->m_particleEmitters.begin(),
                                          source->m_particleEmitters.end());
    destination.m_particleEffectors.insert(destination.m_particleEffectors.end(),
                                           source->m_particleEffectors.begin(), source->m_particleEffectors.end());

    const graphicutils::TextureAtlasUsage usage =
        destination.m_useUncompressedAtlas != 0 || source->m_useUncompressedAtlas != 0
            ? graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED
            : graphicutils::TextureAtlasUsage::USAGE_COMPRESSED;
    TextureAtlas& atlas =
        TextureAtlas::GetThreadTestAtlas(manager.GetOwner().GetAtlasDesc(), usage, compressedTextures != 0);

    const int32_t destinationID = static_cast<int32_t>(destination.m_modelID);
    const int32_t sourceID = static_cast<int32_t>(source->m_modelID);

    m_geometryRecords.reserve(destination.m_geometryBatchInstances.size());
    for (const Model::GeometryInstanceHandle& handle : source->m_geometryBatchInstances) {
        GeometryBatchInstance& instance = *handle;
        const GeometryBatch& batch = instance.GetBatch();
        bool queued = false;
        for (size_t i = 0; i < destination.m_geometryBatchInstances.size() && HasVertexData(batch); ++i) {
            GeometryBatchInstance& into = *destination.m_geometryBatchInstances[i];
            if (i == m_geometryRecords.size()) {
                m_geometryRecords.emplace_back(&into, destinationID, m_keepAnimation);
            }
            GeometryBatchCombineHelper& record = m_geometryRecords[i];
            if (!HasVertexData(into.GetBatch()) ||
                into.CanCombine(instance, false, true, m_keepAnimation) != GeometryBatchInstance::COMBINE_OK ||
                !FitsRecord(record, batch, m_keepAnimation)) {
                continue;
            }
            TextureAtlas::EntryList& entries = m_atlasTrial;
            entries.assign(into.GetTextureList().begin(), into.GetTextureList().end());
            entries.insert(entries.end(), instance.GetTextureList().begin(), instance.GetTextureList().end());
            if (!atlas.CanFit(entries) && !atlas.AddMaterials(nullptr, entries)) {
                continue;
            }
            record.Add(instance);
            queued = true;
            break;
        }
        if (queued) {
            continue;
        }
        // Records exist for every earlier instance once the scan has passed
        // them all; the new instance's record follows.
        while (m_geometryRecords.size() < destination.m_geometryBatchInstances.size()) {
            const size_t i = m_geometryRecords.size();
            m_geometryRecords.emplace_back(destination.m_geometryBatchInstances[i].get(), destinationID,
                                           m_keepAnimation);
        }
        destination.m_geometryBatchInstances.push_back(GeometryBatchInstance::CreateCopy(instance, &destination, false));
        m_geometryRecords.emplace_back(destination.m_geometryBatchInstances.back().get(), sourceID, m_keepAnimation);
    }

    m_billboardRecords.reserve(destination.m_billboardBatchInstances.size());
    for (const Model::BillboardInstanceHandle& handle : source->m_billboardBatchInstances) {
        BillboardBatchInstance& instance = *handle;
        bool queued = false;
        for (size_t i = 0; i < destination.m_billboardBatchInstances.size(); ++i) {
            BillboardBatchInstance& into = *destination.m_billboardBatchInstances[i];
            if (i == m_billboardRecords.size()) {
                m_billboardRecords.emplace_back(&into, m_keepAnimation);
            }
            BillboardBatchCombineHelper& record = m_billboardRecords[i];
            if (into.CanCombine(instance, false, true, m_keepAnimation, &atlas) != 0 ||
                !FitsRecord(record, instance.GetBatch(), m_keepAnimation)) {
                continue;
            }
            record.Add(instance);
            queued = true;
            break;
        }
        if (queued) {
            continue;
        }
        while (m_billboardRecords.size() < destination.m_billboardBatchInstances.size()) {
            const size_t i = m_billboardRecords.size();
            m_billboardRecords.emplace_back(destination.m_billboardBatchInstances[i].get(), m_keepAnimation);
        }
        destination.m_billboardBatchInstances.push_back(
            BillboardBatchInstance::CreateCopy(instance, &destination, false));
        m_billboardRecords.emplace_back(destination.m_billboardBatchInstances.back().get(), m_keepAnimation);
    }
}

void ModelCombineHelper::Finish()
{
    ZUN_ASSERT_MSG(m_destinationModel != nullptr, "m_destinationModel != nullptr");
    Model& destination = *m_destinationModel;

    // Appends the limits admitted can still be refused by the batch (ids
    // that the summed counts did not foresee); such a source keeps its
    // geometry as an instance of its own rather than being lost.
    vmk::vector<Model::GeometryInstanceHandle> refusedGeometry;
    for (GeometryBatchCombineHelper& record : m_geometryRecords) {
        if (record.m_destGeometryBatchInstance != nullptr && !record.m_sourceInstances.empty()) {
            GeometryBatchInstance& into = *record.m_destGeometryBatchInstance;
            into.GetBatch().Reserve(record.m_combinedIndexCount, record.m_combinedVertexCount);
            // The part index ranges are rebuilt once, after the last append
            // (as each append would leave them).
            bool appended = false;
            for (GeometryBatchInstance* pSource : record.m_sourceInstances) {
                if (into.AppendKeepingRanges(*pSource, record.m_keepAnimationMaps)) {
                    appended = true;
                } else {
                    refusedGeometry.push_back(GeometryBatchInstance::CreateCopy(*pSource, &destination, false));
                }
            }
            if (appended) {
                into.RebuildPartRanges();
            }
        }
        record.Reset();
    }
    vmk::vector<Model::BillboardInstanceHandle> refusedBillboards;
    for (BillboardBatchCombineHelper& record : m_billboardRecords) {
        if (record.m_destBillboardBatchInstance != nullptr && !record.m_sourceInstances.empty()) {
            BillboardBatchInstance& into = *record.m_destBillboardBatchInstance;
            into.GetBatch().Reserve(record.m_combinedIndexCount, record.m_combinedVertexCount);
            for (BillboardBatchInstance* pSource : record.m_sourceInstances) {
                if (!into.Combine(*pSource, record.m_keepAnimation)) {
                    refusedBillboards.push_back(BillboardBatchInstance::CreateCopy(*pSource, &destination, false));
                }
            }
        }
        record.Reset();
    }
    for (Model::GeometryInstanceHandle& handle : refusedGeometry) {
        destination.m_geometryBatchInstances.push_back(std::move(handle));
    }
    for (Model::BillboardInstanceHandle& handle : refusedBillboards) {
        destination.m_billboardBatchInstances.push_back(std::move(handle));
    }

    AverageNormals(destination);

    for (const Model::GeometryInstanceHandle& instance : destination.m_geometryBatchInstances) {
        instance->SortParts();
    }
    for (const Model::BillboardInstanceHandle& instance : destination.m_billboardBatchInstances) {
        instance->SortParts();
    }
    for (const Model::GeometryInstanceHandle& instance : destination.m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        if (HasVertexData(batch)) {
            batch.CreateSecondaryVertexBuffers();
        }
    }
    Reset();
}

void ModelCombineHelper::AverageNormals(Model& destination)
{
    // The smooth, shown batches that hold vertex data, each once (copies
    // may share a batch).
    vmk::vector<GeometryBatch*> batches;
    size_t vertexCount = 0;
    for (const Model::GeometryInstanceHandle& instance : destination.m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        if (batch.IsHidden() || !batch.HasSmoothNormals() || !HasVertexData(batch) ||
            std::find(batches.begin(), batches.end(), &batch) != batches.end()) {
            continue;
        }
        batches.push_back(&batch);
        vertexCount += batch.GetPositions().size();
    }
    if (batches.empty()) {
        return;
    }

    // One flat table for the whole merge (a bucket list per position would
    // make an allocation per vertex). Each position sums its vertices in
    // vertex order.
    NormalSums sums(vertexCount);
    RecordRoom<uint32_t> entryOfVertex(vertexCount);
    size_t placed = 0;
    for (const GeometryBatch* pBatch : batches) {
        const auto positions = pBatch->GetPositions();
        const auto vertices = pBatch->GetVertices();
        const size_t count = std::min(positions.size(), vertices.size());
        sums.AddVertices(positions.data(), vertices.data(), count, entryOfVertex.Data() + placed);
        placed += count;
    }
    for (WeldedNormal& normal : sums.Sums()) {
        if (normal.count <= 1) {
            continue;
        }
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (length > 0.0f) {
            normal.x /= length;
            normal.y /= length;
            normal.z /= length;
        }
    }
    // Each batch looks its vertices' entries up by index (a pointer per
    // vertex was another array to fill).
    const std::span<const uint32_t> entries = entryOfVertex.First(placed);
    size_t firstVertex = 0;
    for (GeometryBatch* pBatch : batches) {
        const size_t count = std::min(pBatch->GetPositions().size(), pBatch->GetVertices().size());
        pBatch->WeldNormals(sums.Sums(), entries.subspan(firstVertex, count));
        firstVertex += count;
    }
}

} // namespace zun::graphics
