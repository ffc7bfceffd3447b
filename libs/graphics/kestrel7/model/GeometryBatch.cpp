// Construction, copying, reservation, appending and part extraction of
// geometry batches. Decoding, edits and upload live in their own files.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

// Local index 0 means "no bone" / "no label", so a batch holds one fewer id
// than the limits count.
constexpr uint32_t MAX_BONE_IDS = AnimationConstants::MAX_BONES_IN_BATCH - 1;
constexpr uint32_t MAX_LABEL_IDS = AnimationConstants::MAX_LABELS_IN_BATCH - 1;

const GeometryBatch::IdMapEntry* FindGeometryId(std::span<const GeometryBatch::IdMapEntry> map, uint16_t id)
{
    const auto it = std::lower_bound(map.begin(), map.end(), id,
                                     [](const GeometryBatch::IdMapEntry& entry, uint16_t key) { return entry.id < key; });
    return (it != map.end() && it->id == id) ? &*it : nullptr;
}

// local index -> id, for the ids of a map.
std::array<uint16_t, 256> ReverseGeometryIdMap(std::span<const GeometryBatch::IdMapEntry> map)
{
    std::array<uint16_t, 256> reverse;
    reverse.fill(GeometryBatch::NO_ID);
    for (const GeometryBatch::IdMapEntry& entry : map) {
        reverse[entry.local & 0xFF] = entry.id;
    }
    return reverse;
}

// How many ids, used by the local indices flagged in `used`, `into` lacks.
uint32_t CountNewGeometryIds(std::span<const GeometryBatch::IdMapEntry> into, const std::array<uint16_t, 256>& reverse,
                     const std::array<bool, 256>& used)
{
    uint32_t count = 0;
    for (uint32_t local = 1; local < 256; ++local) {
        if (used[local] && reverse[local] != GeometryBatch::NO_ID && FindGeometryId(into, reverse[local]) == nullptr) {
            ++count;
        }
    }
    return count;
}

// The last `count` elements of `to` after growing it by that many. The
// arrays are of plain records, and growing zeroes them with memset.
template <class T>
T* GrowBy(ModelArray<T>& to, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t first = to.size();
    to.resize(first + count);
    return to.data() + first;
}

// Reserves room for `count` in `array`; an array that must grow for it
// and takes its memory from an arena moves to the heap with a heap
// allocator, so that it no longer needs the arena.
template <class T>
void ReserveLeavingArena(ModelArray<T>& array, size_t count)
{
    if (count <= array.capacity()) {
        return;
    }
    if (array.get_allocator().GetArena() == nullptr) {
        array.reserve(count);
        return;
    }
    ModelArray<T> grown;
    grown.reserve(count);
    if (!array.empty()) {
        std::memcpy(GrowBy(grown, array.size()), array.data(), array.size() * sizeof(T));
    }
    array = std::move(grown);
}

// Appends `from` to `to` with one memcpy. Inserting the range copied one
// element at a time: with the arena allocator the compiler does not turn
// that loop into a block copy, and the merge bench spent a fifth of its
// time in it.
template <class T>
void AppendCopy(ModelArray<T>& to, const ModelArray<T>& from)
{
    if (!from.empty()) {
        std::memcpy(GrowBy(to, from.size()), from.data(), from.size() * sizeof(T));
    }
}

// Writes `count` indices plus `shift` (wrapping as uint16_t does) to `pTo`.
// A merge moves every appended index list this way (five lists of every
// source); eight at a time it runs at copying speed.
void CopyShiftedIndices(uint16_t* pTo, const uint16_t* pFrom, size_t count, uint16_t shift)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi16(static_cast<int16_t>(shift));
    for (; i + 8 <= count; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo + i), _mm_add_epi16(block, add));
    }
#endif
    for (; i < count; ++i) {
        pTo[i] = static_cast<uint16_t>(pFrom[i] + shift);
    }
}

// Whether every one of `count` indices lies in [first, end). Counted from
// `first` in 16-bit wrapping steps, an index in the range stays below the
// range's size and every other index lands at or past it (an index under
// `first` wraps past 65535 - first): one saturating test per eight
// indices, sixteen a step.
bool IndicesWithin(const uint16_t* pIndices, size_t count, uint32_t first, uint32_t end)
{
    if (count == 0) {
        return true;
    }
    // No 16-bit index reaches 65536 or past it.
    end = std::min<uint32_t>(end, 0x10000);
    if (first >= end) {
        return false;
    }
    const uint32_t span = end - first;
    if (span == 0x10000) {
        return true;
    }
    size_t i = 0;
#if defined(__SSE2__)
    // The saturating difference of an index and span - 1 is 0 only for an
    // index below the span.
    const __m128i start = _mm_set1_epi16(static_cast<int16_t>(first));
    const __m128i last = _mm_set1_epi16(static_cast<int16_t>(span - 1));
    const auto past = [&](size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIndices + at));
        return _mm_subs_epu16(_mm_sub_epi16(block, start), last);
    };
    __m128i outside = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        outside = _mm_or_si128(outside, _mm_or_si128(past(i), past(i + 8)));
    }
    if (i + 8 <= count) {
        outside = _mm_or_si128(outside, past(i));
        i += 8;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
#endif
    for (; i < count; ++i) {
        if (static_cast<uint16_t>(pIndices[i] - first) >= span) {
            return false;
        }
    }
    return true;
}

} // namespace

GeometryBatch::GeometryBatch() = default;

GeometryBatch::GeometryBatch(const GeometryBatch& other)
    : GeometryBatch(other, vmk::shared_ptr<ModelArena>())
{
}

uint64_t GeometryBatch::CopyArenaBytes() const
{
    uint64_t bytes = 0;
    const auto measure = [&bytes](const auto& array) { bytes += ModelArena::RoundUp(array.size() * sizeof(array[0])); };
    for (const auto& list : m_vertexIndexBuffers) {
        measure(list);
    }
    measure(m_faceColours);
    measure(m_faceAlphas);
    measure(m_vertexDataBuffer);
    measure(m_vertexDataBufferPos);
    return bytes;
}

GeometryBatch::GeometryBatch(const GeometryBatch& other, const vmk::shared_ptr<ModelArena>& arena)
    : m_aabb(other.m_aabb.GetMin(), other.m_aabb.GetMax())
    , m_boneCount(other.m_boneCount)
    , m_dirty(other.m_dirty)
    , m_hasFaceColours(other.m_hasFaceColours)
    , m_hasFaceAlphas(other.m_hasFaceAlphas)
    , m_smoothNormals(other.m_smoothNormals)
    , m_hidden(other.m_hidden)
    // The packed positions are copied as they are, so their scale must
    // come along or the copy would draw at the wrong size.
    , m_dequantisationScale(other.m_dequantisationScale)
    , m_labelCount(other.m_labelCount)
    , m_labelIDMap(other.m_labelIDMap)
    , m_boneIDMap(other.m_boneIDMap)
    , m_boneVertexLists(other.m_boneVertexLists)
    , m_numLods(other.m_numLods)
    , m_vertexDataBufferPosLP(other.m_vertexDataBufferPosLP)
    , m_coveredIndexCount(other.m_coveredIndexCount)
    , m_coveredVertexCount(other.m_coveredVertexCount)
    , m_unusedPackedPositions(other.m_unusedPackedPositions)
{
    // The plain arrays go in one memcpy each (copying them as vectors moved
    // one element at a time, and the combined-location worker, which copies
    // every member before placing it, spent a sixth of its time there), all
    // into one arena: a heap block per array made copying and freeing the
    // members about a fifth of that worker's instructions.
    const uint64_t arenaBytes = other.CopyArenaBytes();
    if (arenaBytes != 0) {
        if (arena != nullptr && arena->GetCapacity() - arena->GetUsed() >= arenaBytes) {
            m_arena = arena;
        } else {
            m_arena = vmk::make_shared<ModelArena>(arenaBytes);
        }
    }
    // Only the arrays that take room have the arena's allocator. Each is
    // made unwritten and copied whole (growing it first zeroed every
    // element, a pass as long as the copy: a twentieth of the worker).
    const ModelArenaAllocator<uint8_t> allocator(m_arena.get());
    const auto copy = [&allocator](auto& array, const auto& from) {
        if (!from.empty()) {
            using Array = std::remove_reference_t<decltype(array)>;
            array = MakeForOverwrite(from.size(), typename Array::allocator_type(allocator));
            std::memcpy(array.data(), from.data(), from.size() * sizeof(from[0]));
        }
    };
    for (int32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        copy(m_vertexIndexBuffers[lod], other.m_vertexIndexBuffers[lod]);
    }
    copy(m_faceColours, other.m_faceColours);
    copy(m_faceAlphas, other.m_faceAlphas);
    copy(m_vertexDataBuffer, other.m_vertexDataBuffer);
    copy(m_vertexDataBufferPos, other.m_vertexDataBufferPos);
}

GeometryBatch::~GeometryBatch()
{
    ReleaseGPUResources();
}

void GeometryBatch::Clear()
{
    ReleaseGPUResources();
    m_coveredIndexCount = 0;
    m_coveredVertexCount = 0;
    m_aabb.Reset();
    m_boneCount = 1;
    m_dirty = 0;
    m_hasFaceColours = 0;
    m_hasFaceAlphas = 0;
    m_smoothNormals = 0;
    m_hidden = 0;
    m_dequantisationScale = 1.0f;
    m_labelCount = 1;
    m_labelIDMap.clear();
    m_boneIDMap.clear();
    m_boneVertexLists.clear();
    m_numLods = 0;
    for (auto& list : m_vertexIndexBuffers) {
        list.clear();
    }
    m_faceColours.clear();
    m_faceAlphas.clear();
    m_vertexDataBuffer.clear();
    m_vertexDataBufferPos.clear();
    m_vertexDataBufferPosLP.clear();
}

uint32_t GeometryBatch::GetIndexCount(int32_t lod) const
{
    if (lod < 0 || lod >= MAX_LOD_LEVELS) {
        return 0;
    }
    if (lod < m_uploadedLods) {
        return m_pGPU->indexBuffers[lod].GetCount();
    }
    return static_cast<uint32_t>(m_vertexIndexBuffers[lod].size());
}

uint32_t GeometryBatch::GetVertexCount() const
{
    return static_cast<uint32_t>(
        std::max({m_vertexDataBuffer.size(), m_vertexDataBufferPos.size(), m_vertexDataBufferPosLP.size()}));
}

InputAssemblerState* GeometryBatch::GetInputAssemblerState(int32_t lod)
{
    return (lod >= 0 && lod < m_uploadedLods) ? &m_pGPU->inputAssemblerStates[lod] : nullptr;
}

GeometryBatch::GPUObjects& GeometryBatch::GPU()
{
    if (m_pGPU == nullptr) {
        m_pGPU = std::make_unique<GPUObjects>();
    }
    return *m_pGPU;
}

int32_t GeometryBatch::LocalBone(uint16_t id)
{
    if (id == NO_ID) {
        return 0;
    }
    const auto it = std::lower_bound(m_boneIDMap.begin(), m_boneIDMap.end(), id,
                                     [](const IdMapEntry& entry, uint16_t key) { return entry.id < key; });
    if (it != m_boneIDMap.end() && it->id == id) {
        return it->local;
    }
    if (m_boneIDMap.size() >= MAX_BONE_IDS) {
        return -1;
    }
    const uint16_t local = m_boneCount++;
    m_boneIDMap.insert(it, IdMapEntry{id, local});
    return local;
}

int32_t GeometryBatch::LocalLabel(uint16_t id)
{
    if (id == NO_ID) {
        return 0;
    }
    const auto it = std::lower_bound(m_labelIDMap.begin(), m_labelIDMap.end(), id,
                                     [](const IdMapEntry& entry, uint16_t key) { return entry.id < key; });
    if (it != m_labelIDMap.end() && it->id == id) {
        return it->local;
    }
    if (m_labelIDMap.size() >= MAX_LABEL_IDS) {
        return -1;
    }
    const uint16_t local = m_labelCount++;
    m_labelIDMap.insert(it, IdMapEntry{id, local});
    return local;
}

void GeometryBatch::AddToBoneList(uint8_t bone, uint16_t vertex)
{
    const auto it = std::lower_bound(m_boneVertexLists.begin(), m_boneVertexLists.end(), bone,
                                     [](const BoneVertexList& list, uint8_t key) { return list.bone < key; });
    if (it != m_boneVertexLists.end() && it->bone == bone) {
        it->vertices.push_back(vertex);
        return;
    }
    BoneVertexList list;
    list.bone = bone;
    list.vertices.push_back(vertex);
    m_boneVertexLists.insert(it, std::move(list));
}

void GeometryBatch::RebuildBoneVertexLists()
{
    m_boneVertexLists.clear();
    for (size_t i = 0; i < m_vertexDataBufferPos.size(); ++i) {
        AddToBoneList(m_vertexDataBufferPos[i].bone, static_cast<uint16_t>(i));
    }
}

void GeometryBatch::Reserve(uint32_t indexCount, uint32_t vertexCount)
{
    for (auto& list : m_vertexIndexBuffers) {
        ReserveLeavingArena(list, indexCount);
    }
    ReserveLeavingArena(m_faceColours, indexCount / 3);
    ReserveLeavingArena(m_faceAlphas, indexCount / 3);
    ReserveLeavingArena(m_vertexDataBuffer, vertexCount);
    ReserveLeavingArena(m_vertexDataBufferPos, vertexCount);
    // A merge's destination is often a copy whose arrays all lay in an arena
    // of their own: once none is left there, the arena goes (else the merged
    // model would keep its first member's bytes).
    if (m_arena != nullptr && !ArraysUseArena()) {
        m_arena.reset();
    }
}

bool GeometryBatch::ArraysUseArena() const
{
    const auto uses = [](const auto& array) { return array.get_allocator().GetArena() != nullptr; };
    for (const auto& list : m_vertexIndexBuffers) {
        if (uses(list)) {
            return true;
        }
    }
    for (const BoneVertexList& list : m_boneVertexLists) {
        if (uses(list.vertices)) {
            return true;
        }
    }
    return uses(m_faceColours) || uses(m_faceAlphas) || uses(m_vertexDataBuffer) || uses(m_vertexDataBufferPos) ||
           uses(m_labelIDMap) || uses(m_boneIDMap) || uses(m_boneVertexLists);
}

bool GeometryBatch::Append(const GeometryBatch& other, bool keepAnimationMaps)
{
    ZUN_ASSERT(!m_vertexDataBuffer.empty() && !m_vertexDataBufferPos.empty());
    ZUN_ASSERT(other.m_vertexDataBuffer.size() == other.m_vertexDataBufferPos.size());
    ZUN_ASSERT(m_numLods > 0 && other.m_numLods > 0);
    m_coveredIndexCount = 0;
    m_coveredVertexCount = 0;

    // Everything that could refuse is decided before anything changes.
    const size_t offset = m_vertexDataBuffer.size();
    const size_t appended = other.m_vertexDataBuffer.size();
    if (offset + appended > MAX_VERTICES) {
        return false;
    }
    const std::array<uint16_t, 256> otherLabels = ReverseGeometryIdMap(other.m_labelIDMap);
    const std::array<uint16_t, 256> otherBones = ReverseGeometryIdMap(other.m_boneIDMap);
    if (keepAnimationMaps) {
        std::array<bool, 256> usedLabels{};
        std::array<bool, 256> usedBones{};
        for (const PositionRecord& position : other.m_vertexDataBufferPos) {
            usedLabels[position.label] = true;
            usedBones[position.bone] = true;
        }
        if (m_labelIDMap.size() + CountNewGeometryIds(m_labelIDMap, otherLabels, usedLabels) > MAX_LABEL_IDS ||
            m_boneIDMap.size() + CountNewGeometryIds(m_boneIDMap, otherBones, usedBones) > MAX_BONE_IDS) {
            return false;
        }
    }

    ReleaseGPUResources();
    if (other.m_aabb.IsValid()) {
        m_aabb.Merge(other.m_aabb);
    }
    m_dirty |= other.m_dirty;

    m_numLods = std::min(m_numLods, other.m_numLods);
    for (int32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        auto& list = m_vertexIndexBuffers[lod];
        if (lod >= m_numLods) {
            // Lists past the shared count no longer describe the batch.
            list.clear();
            continue;
        }
        // Moved past this batch's vertices as they are copied.
        const auto& from = other.m_vertexIndexBuffers[lod];
        CopyShiftedIndices(GrowBy(list, from.size()), from.data(), from.size(), static_cast<uint16_t>(offset));
    }

    AppendCopy(m_faceColours, other.m_faceColours);
    AppendCopy(m_faceAlphas, other.m_faceAlphas);
    m_hasFaceColours |= other.m_hasFaceColours;
    m_hasFaceAlphas |= other.m_hasFaceAlphas;
    m_smoothNormals |= other.m_smoothNormals;
    AppendCopy(m_vertexDataBuffer, other.m_vertexDataBuffer);
    AppendCopy(m_vertexDataBufferPos, other.m_vertexDataBufferPos);

    if (keepAnimationMaps) {
        const bool listBones = !m_boneVertexLists.empty() || !other.m_boneVertexLists.empty();
        for (size_t i = offset; i < m_vertexDataBufferPos.size(); ++i) {
            PositionRecord& position = m_vertexDataBufferPos[i];
            if (position.label != 0) {
                const int32_t local =
                    otherLabels[position.label] == NO_ID ? 0 : LocalLabel(otherLabels[position.label]);
                position.label = static_cast<uint8_t>(std::max(local, 0));
            }
            if (position.bone != 0) {
                const int32_t local = otherBones[position.bone] == NO_ID ? 0 : LocalBone(otherBones[position.bone]);
                position.bone = static_cast<uint8_t>(std::max(local, 0));
            }
            if (listBones) {
                AddToBoneList(position.bone, static_cast<uint16_t>(i));
            }
        }
    } else {
        // Without maps no vertex may keep a local index that names nothing.
        // A local index other than 0 always has its map entry, so a batch
        // whose maps are already empty only needs the appended vertices
        // cleared (appending many batches stays linear).
        const bool hadMaps = !m_labelIDMap.empty() || !m_boneIDMap.empty();
        m_labelIDMap.clear();
        m_boneIDMap.clear();
        m_boneVertexLists.clear();
        m_labelCount = 1;
        m_boneCount = 1;
        for (size_t i = hadMaps ? 0 : offset; i < m_vertexDataBufferPos.size(); ++i) {
            m_vertexDataBufferPos[i].bone = 0;
            m_vertexDataBufferPos[i].label = 0;
        }
    }
    return true;
}

bool GeometryBatch::PartsLieInOrder(std::span<const PartRange> parts) const
{
    // Each part starts where the one before ended, in the vertices and in
    // every index list (LOD 0 always, as it also places the face arrays),
    // and together they end where the arrays end.
    const int32_t lodCount = std::max(m_numLods, 1);
    std::array<uint32_t, MAX_LOD_LEVELS> nextIndex{};
    uint32_t nextVertex = 0;
    for (const PartRange& part : parts) {
        if (part.vertexStart != nextVertex) {
            return false;
        }
        nextVertex = part.vertexEnd;
        for (int32_t lod = 0; lod < lodCount; ++lod) {
            if (part.indexStart[lod] != nextIndex[lod]) {
                return false;
            }
            nextIndex[lod] = part.indexEnd[lod];
        }
    }
    if (nextVertex != m_vertexDataBufferPos.size() || nextVertex != m_vertexDataBuffer.size()) {
        return false;
    }
    for (int32_t lod = 0; lod < lodCount; ++lod) {
        if (nextIndex[lod] != m_vertexIndexBuffers[lod].size()) {
            return false;
        }
    }
    const size_t faceCount = nextIndex[0] / 3;
    return m_faceColours.size() == faceCount && m_faceAlphas.size() == faceCount;
}

bool GeometryBatch::ExtractParts(std::span<const PartRange> parts, std::span<uint32_t> newFirstVertices)
{
    ZUN_ASSERT(newFirstVertices.size() >= parts.size());
    ZUN_ASSERT(!VertexBuffersInitialised());
    m_coveredIndexCount = 0;
    m_coveredVertexCount = 0;
    const size_t vertexCount = m_vertexDataBufferPos.size();
    ZUN_ASSERT(m_vertexDataBuffer.size() == vertexCount);

    // Part records come from the model's own bookkeeping, but their ranges
    // were built from packet counts: check them all before changing anything.
    size_t newVertexCount = 0;
    for (const PartRange& part : parts) {
        if (part.vertexStart > part.vertexEnd || part.vertexEnd > vertexCount) {
            return false;
        }
        for (int32_t lod = 0; lod < m_numLods; ++lod) {
            const auto& list = m_vertexIndexBuffers[lod];
            if (part.indexStart[lod] > part.indexEnd[lod] || part.indexEnd[lod] > list.size()) {
                return false;
            }
            if (!IndicesWithin(list.data() + part.indexStart[lod], part.indexEnd[lod] - part.indexStart[lod],
                               part.vertexStart, part.vertexEnd)) {
                return false;
            }
        }
        if (part.indexEnd[0] / 3 > m_faceColours.size() || part.indexEnd[0] / 3 > m_faceAlphas.size()) {
            return false;
        }
        newVertexCount += part.vertexEnd - part.vertexStart;
    }
    if (newVertexCount > MAX_VERTICES) {
        return false;
    }

    if (PartsLieInOrder(parts)) {
        // Rebuilding would copy every array into itself (the layout a merge
        // leaves): keep the arrays and only do what the rebuild does besides.
        for (size_t p = 0; p < parts.size(); ++p) {
            newFirstVertices[p] = parts[p].vertexStart;
        }
        ReleaseGPUResources();
        for (int32_t lod = std::max(m_numLods, 0); lod < MAX_LOD_LEVELS; ++lod) {
            m_vertexIndexBuffers[lod].clear();
        }
        if (!m_boneVertexLists.empty()) {
            RebuildBoneVertexLists();
        }
        m_dirty = 1;
        return true;
    }

    std::array<ModelArray<uint16_t>, MAX_LOD_LEVELS> lists;
    ModelArray<uint16_t> colours;
    ModelArray<uint8_t> alphas;
    ModelArray<VertexRecord> vertices;
    ModelArray<PositionRecord> positions;
    vertices.reserve(newVertexCount);
    positions.reserve(newVertexCount);
    uint32_t nextVertex = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const PartRange& part = parts[p];
        newFirstVertices[p] = nextVertex;
        for (int32_t lod = 0; lod < m_numLods; ++lod) {
            const auto& list = m_vertexIndexBuffers[lod];
            for (uint32_t i = part.indexStart[lod]; i < part.indexEnd[lod]; ++i) {
                lists[lod].push_back(static_cast<uint16_t>(list[i] - part.vertexStart + nextVertex));
            }
        }
        const uint32_t firstFace = part.indexStart[0] / 3;
        const uint32_t endFace = part.indexEnd[0] / 3;
        colours.insert(colours.end(), m_faceColours.begin() + firstFace, m_faceColours.begin() + endFace);
        alphas.insert(alphas.end(), m_faceAlphas.begin() + firstFace, m_faceAlphas.begin() + endFace);
        vertices.insert(vertices.end(), m_vertexDataBuffer.begin() + part.vertexStart,
                        m_vertexDataBuffer.begin() + part.vertexEnd);
        positions.insert(positions.end(), m_vertexDataBufferPos.begin() + part.vertexStart,
                         m_vertexDataBufferPos.begin() + part.vertexEnd);
        nextVertex += part.vertexEnd - part.vertexStart;
    }

    ReleaseGPUResources();
    m_vertexIndexBuffers = std::move(lists);
    m_faceColours = std::move(colours);
    m_faceAlphas = std::move(alphas);
    m_vertexDataBuffer = std::move(vertices);
    m_vertexDataBufferPos = std::move(positions);
    if (!m_boneVertexLists.empty()) {
        RebuildBoneVertexLists();
    }
    m_dirty = 1;
    return true;
}

} // namespace zun::graphics
