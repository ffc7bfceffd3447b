// Decoding one geometry section of a model packet.
//
// The section is outside data: every count is checked against the bytes
// left before anything is reserved, every index against the vertex count,
// and the animation maps against the batch limits. Any violation answers a
// status; nothing here stops the program.
//
// Layout (little-endian): u16 face count F; F u16 face colours (flag bit
// 0); F face alphas (bit 1); F u16 face label ids (bit 2, 0xFFFF none); u8
// LOD count L (1 to 5); per LOD u16 index count N and N u16 indices (LOD 0
// holds 3F); u16 vertex count V; V x 3 i16 positions, V x 3 i8 normals,
// V x 4 i8 tangents, V x 2 u16 texture coordinates, and V u16 bone ids
// (bit 3, 0xFFFF none).
//
// Every array is sized once from the counts (from the model's arena when
// it has one) and filled in one pass; the 16-bit arrays whose wire layout
// is their memory layout are copied whole.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

constexpr uint32_t SECTION_MAX_BONE_IDS = AnimationConstants::MAX_BONES_IN_BATCH - 1;
constexpr uint32_t SECTION_MAX_LABEL_IDS = AnimationConstants::MAX_LABELS_IN_BATCH - 1;

uint16_t GeometryLittle16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof(value));
    if constexpr (std::endian::native == std::endian::big) {
        value = static_cast<uint16_t>((value >> 8) | (value << 8));
    }
    return value;
}

// `count` little-endian 16-bit values into `pTarget`.
void CopyLittle16(uint16_t* pTarget, const uint8_t* pSource, uint32_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(pTarget, pSource, size_t{count} * 2);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            pTarget[i] = GeometryLittle16(pSource + size_t{i} * 2);
        }
    }
}

// The largest of `count` (at least one) indices. With SSE2 eight at a
// time: the unsigned values are moved into the signed range (x ^ 0x8000
// keeps their order) for the signed 16-bit maximum.
uint32_t LargestIndex(const uint16_t* pIndices, uint32_t count)
{
    uint32_t i = 0;
    uint16_t largest = pIndices[0];
#if defined(__SSE2__)
    if (count >= 8) {
        const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        __m128i wide = _mm_set1_epi16(static_cast<int16_t>(0x8000)); // 0 biased
        for (; i + 8 <= count; i += 8) {
            const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIndices + i));
            wide = _mm_max_epi16(wide, _mm_xor_si128(values, bias));
        }
        wide = _mm_max_epi16(wide, _mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 0, 3, 2)));
        wide = _mm_max_epi16(wide, _mm_shuffle_epi32(wide, _MM_SHUFFLE(2, 3, 0, 1)));
        wide = _mm_max_epi16(wide, _mm_shufflelo_epi16(wide, _MM_SHUFFLE(2, 3, 0, 1)));
        largest = std::max(largest, static_cast<uint16_t>(_mm_cvtsi128_si32(wide) ^ 0x8000));
    }
#endif
    for (; i < count; ++i) {
        largest = std::max(largest, pIndices[i]);
    }
    return largest;
}

// Where the parts of one section lie, read from its counts. Every part up
// to the vertex data is known to be present; the vertex data is present
// when `verticesPresent`.
struct GeometrySectionLayout {
    uint32_t faceCount = 0;
    const uint8_t* pColours = nullptr;
    const uint8_t* pAlphas = nullptr;
    const uint8_t* pLabels = nullptr;
    uint32_t lodCount = 0;
    std::array<uint32_t, GeometryBatch::MAX_LOD_LEVELS> indexCounts{};
    std::array<const uint8_t*, GeometryBatch::MAX_LOD_LEVELS> pIndices{};
    uint32_t vertexCount = 0;
    const uint8_t* pVertices = nullptr;
    bool verticesPresent = false;
    // Bytes from the section's start to its end (with its vertex data).
    uint64_t size = 0;
};

uint64_t GeometryBytesPerVertex(uint8_t flags)
{
    return 6 + 3 + 4 + 4 + ((flags & GeometryBatch::FLAG_BONE_IDS) != 0 ? 2 : 0);
}

// The checks of the section's counts, in the order Decode reports them:
// all but the index range and the vertex data's presence, which the caller
// checks next, in that order.
GeometryBatch::DecodeStatus ReadGeometryLayout(const uint8_t* pData, uint64_t size, uint8_t flags,
                                               GeometrySectionLayout& layout)
{
    using Status = GeometryBatch::DecodeStatus;
    uint64_t pos = 0;
    const auto has = [&](uint64_t bytes) { return bytes <= size - pos; };

    if (!has(2)) {
        return Status::TRUNCATED;
    }
    layout.faceCount = GeometryLittle16(pData);
    pos = 2;
    const uint64_t faces = layout.faceCount;
    const bool hasColours = (flags & GeometryBatch::FLAG_FACE_COLOURS) != 0;
    const bool hasAlphas = (flags & GeometryBatch::FLAG_FACE_ALPHAS) != 0;
    const bool hasLabels = (flags & GeometryBatch::FLAG_FACE_LABELS) != 0;
    const uint64_t faceBytes = faces * ((hasColours ? 2 : 0) + (hasAlphas ? 1 : 0) + (hasLabels ? 2 : 0));
    // The face data, the LOD count, LOD 0's count and three indices per
    // face, and the vertex count.
    if (!has(faceBytes + 1 + 2 + faces * 6 + 2)) {
        return Status::TRUNCATED;
    }
    if (hasColours) {
        layout.pColours = pData + pos;
        pos += faces * 2;
    }
    if (hasAlphas) {
        layout.pAlphas = pData + pos;
        pos += faces;
    }
    if (hasLabels) {
        layout.pLabels = pData + pos;
        pos += faces * 2;
    }

    layout.lodCount = pData[pos++];
    if (layout.lodCount == 0 || layout.lodCount > GeometryBatch::MAX_LOD_LEVELS) {
        return Status::BAD_LOD_COUNT;
    }
    for (uint32_t lod = 0; lod < layout.lodCount; ++lod) {
        if (!has(2)) {
            return Status::TRUNCATED;
        }
        const uint32_t indexCount = GeometryLittle16(pData + pos);
        pos += 2;
        if (indexCount == 0) {
            return Status::EMPTY_LOD;
        }
        if (indexCount % 3 != 0) {
            return Status::NOT_TRIANGLES;
        }
        if (lod == 0 && indexCount != layout.faceCount * 3) {
            return Status::FACE_COUNT_MISMATCH;
        }
        if (!has(uint64_t{indexCount} * 2)) {
            return Status::TRUNCATED;
        }
        layout.indexCounts[lod] = indexCount;
        layout.pIndices[lod] = pData + pos;
        pos += uint64_t{indexCount} * 2;
    }

    if (!has(2)) {
        return Status::TRUNCATED;
    }
    layout.vertexCount = GeometryLittle16(pData + pos);
    pos += 2;
    if (layout.vertexCount > GeometryBatch::MAX_VERTICES) {
        return Status::TOO_MANY_VERTICES;
    }
    const uint64_t vertexBytes = uint64_t{layout.vertexCount} * GeometryBytesPerVertex(flags);
    layout.pVertices = pData + pos;
    layout.verticesPresent = has(vertexBytes);
    layout.size = pos + vertexBytes;
    return Status::OK;
}

// Id -> local index lookups for one section: a direct-mapped cache in front
// of the batch's sorted map, since most vertices and faces repeat an id
// seen just before. An entry holds the id it answers for; the initial
// entries answer only for NO_ID, which is local 0.
struct GeometryIdCache {
    struct Entry {
        uint16_t id;
        uint16_t local;
    };
    std::array<Entry, 256> entries;

    GeometryIdCache() { entries.fill(Entry{GeometryBatch::NO_ID, 0}); }
};

} // namespace

const char* GeometryBatch::DecodeStatusName(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::OK:
        return "ok";
    case DecodeStatus::TRUNCATED:
        return "section shorter than its counts";
    case DecodeStatus::BAD_LOD_COUNT:
        return "LOD count not 1 to 5";
    case DecodeStatus::EMPTY_LOD:
        return "LOD without indices";
    case DecodeStatus::NOT_TRIANGLES:
        return "index count not a multiple of 3";
    case DecodeStatus::FACE_COUNT_MISMATCH:
        return "LOD 0 index count not three per face";
    case DecodeStatus::INDEX_OUT_OF_RANGE:
        return "index at or above the vertex count";
    case DecodeStatus::TOO_MANY_VERTICES:
        return "too many vertices";
    case DecodeStatus::TOO_MANY_BONES:
        return "more than 55 bones";
    case DecodeStatus::TOO_MANY_LABELS:
        return "more than 31 labels";
    }
    return "unknown";
}

bool GeometryBatch::MeasureSection(const uint8_t* pData, uint64_t size, uint8_t flags, uint64_t& sectionBytes,
                                   uint64_t& arenaBytes)
{
    GeometrySectionLayout layout;
    if (ReadGeometryLayout(pData, size, flags, layout) != DecodeStatus::OK || !layout.verticesPresent) {
        return false;
    }
    const auto array = [](uint64_t bytes) { return ModelArena::RoundUp(bytes); };
    const uint64_t faces = layout.faceCount;
    const uint64_t vertices = layout.vertexCount;
    uint64_t bytes = array(faces * sizeof(uint16_t)) + array(faces * sizeof(uint8_t));
    for (uint32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        bytes += array(uint64_t{layout.indexCounts[std::min(lod, layout.lodCount - 1)]} * sizeof(uint16_t));
    }
    bytes += array(vertices * sizeof(VertexRecord)) + array(vertices * sizeof(PositionRecord));
    if ((flags & FLAG_BONE_IDS) != 0) {
        // At most one list per local bone in use, each rounded up.
        const uint64_t lists = std::min<uint64_t>(vertices, SECTION_MAX_BONE_IDS + 1);
        bytes += array(std::min<uint64_t>(vertices, SECTION_MAX_BONE_IDS) * sizeof(IdMapEntry));
        bytes += array(lists * sizeof(BoneVertexList));
        bytes += vertices * sizeof(uint16_t) + lists * ModelArena::ALIGNMENT;
    }
    if ((flags & FLAG_FACE_LABELS) != 0) {
        bytes += array(std::min<uint64_t>(faces, SECTION_MAX_LABEL_IDS) * sizeof(IdMapEntry));
    }
    sectionBytes = layout.size;
    arenaBytes = bytes;
    return true;
}

GeometryBatch::DecodeStatus GeometryBatch::Decode(CheckedPacket& packet, uint8_t flags,
                                                  const vmk::shared_ptr<ModelArena>& arena)
{
    Clear();
    // Every array starts again with the arena's allocator (or the heap's),
    // dropping what an earlier decode left; then the old arena may go.
    const ModelArenaAllocator<uint8_t> allocator(arena.get());
    for (auto& list : m_vertexIndexBuffers) {
        list = ModelArray<uint16_t>(allocator);
    }
    m_faceColours = ModelArray<uint16_t>(allocator);
    m_faceAlphas = ModelArray<uint8_t>(allocator);
    m_vertexDataBuffer = ModelArray<VertexRecord>(allocator);
    m_vertexDataBufferPos = ModelArray<PositionRecord>(allocator);
    m_boneIDMap = ModelArray<IdMapEntry>(allocator);
    m_labelIDMap = ModelArray<IdMapEntry>(allocator);
    m_boneVertexLists = ModelArray<BoneVertexList>(allocator);
    m_arena = arena;

    if (packet.HasFailed()) {
        return DecodeStatus::TRUNCATED;
    }
    const auto fail = [this](DecodeStatus status) {
        Clear();
        return status;
    };

    GeometrySectionLayout layout;
    const DecodeStatus layoutStatus =
        ReadGeometryLayout(packet.GetData() + packet.GetPos(), packet.GetRemaining(), flags, layout);
    if (layoutStatus != DecodeStatus::OK) {
        return fail(layoutStatus);
    }
    const uint32_t faceCount = layout.faceCount;
    const uint32_t vertexCount = layout.vertexCount;

    // The index lists, padded to five LODs by repeating the last one (read
    // again from the section: one memcpy, where a vector with this allocator
    // copies element by element). Every array from here on is made without
    // zeroing (MakeForOverwrite) and written whole right after; zeroing the
    // arrays first was a tenth of the decode.
    uint32_t largestIndex = 0;
    for (uint32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        const uint32_t source = std::min(lod, layout.lodCount - 1);
        auto& list = m_vertexIndexBuffers[lod];
        list = MakeForOverwrite<uint16_t>(layout.indexCounts[source], allocator);
        CopyLittle16(list.data(), layout.pIndices[source], layout.indexCounts[source]);
        if (lod == source) {
            largestIndex = std::max(largestIndex, LargestIndex(list.data(), layout.indexCounts[lod]));
        }
    }
    m_numLods = MAX_LOD_LEVELS;
    // Every list holds at least one index, so this also refuses V = 0.
    if (largestIndex >= vertexCount) {
        return fail(DecodeStatus::INDEX_OUT_OF_RANGE);
    }
    if (!layout.verticesPresent) {
        return fail(DecodeStatus::TRUNCATED);
    }

    m_faceColours = MakeForOverwrite<uint16_t>(faceCount, allocator);
    if (layout.pColours != nullptr) {
        CopyLittle16(m_faceColours.data(), layout.pColours, faceCount);
    } else {
        std::fill_n(m_faceColours.data(), faceCount, NO_COLOUR);
    }
    m_faceAlphas = MakeForOverwrite<uint8_t>(faceCount, allocator);
    if (layout.pAlphas != nullptr) {
        std::memcpy(m_faceAlphas.data(), layout.pAlphas, faceCount);
    } else {
        std::memset(m_faceAlphas.data(), 255, faceCount);
    }

    // The records are written in place from registers, whole. Records
    // assembled field by field in a local and appended stall on every
    // vertex: the append's wide loads cannot take the narrow stores that
    // just built the local (store forwarding), which cost half the decode.
    const uint8_t* pPositions = layout.pVertices;
    const uint8_t* pNormals = pPositions + size_t{vertexCount} * 6;
    const uint8_t* pTangents = pNormals + size_t{vertexCount} * 3;
    const uint8_t* pUVs = pTangents + size_t{vertexCount} * 4;
    const uint8_t* pBones = pUVs + size_t{vertexCount} * 4;
    const bool hasBones = (flags & FLAG_BONE_IDS) != 0;
    m_vertexDataBufferPos = MakeForOverwrite<PositionRecord>(vertexCount, allocator);
    PositionRecord* const pPositionOut = m_vertexDataBufferPos.data();
    PositionRecord* const pPositionEnd = pPositionOut + vertexCount;

    // Local bones in order of first use, taken in the position pass (the
    // record is stored once, with its bone), and each one's vertex count.
    std::optional<GeometryIdCache> boneCache;
    if (hasBones) {
        m_boneIDMap.reserve(std::min<uint32_t>(vertexCount, SECTION_MAX_BONE_IDS));
        boneCache.emplace();
    }
    std::array<uint32_t, SECTION_MAX_BONE_IDS + 1> boneCounts{};
    // A vertex's local bone (0 for none), or -1 past the batch's limit.
    const auto localBone = [&](const uint8_t* pId) -> int32_t {
        const uint16_t id = GeometryLittle16(pId);
        GeometryIdCache::Entry& entry = boneCache->entries[id & 0xFF];
        if (entry.id != id) {
            const int32_t bone = LocalBone(id);
            if (bone < 0) {
                return -1;
            }
            entry = GeometryIdCache::Entry{id, static_cast<uint16_t>(bone)};
        }
        ++boneCounts[entry.local];
        return entry.local;
    };
    // The bounds are taken on the 16-bit values: their conversion to float
    // is exact and keeps their order, so the box is the same. False when a
    // bone is past the limit.
    int32_t lowest[3] = {INT16_MAX, INT16_MAX, INT16_MAX};
    int32_t highest[3] = {INT16_MIN, INT16_MIN, INT16_MIN};
    const auto decodePositions = [&](auto withBones) -> bool {
        const uint8_t* pPosition = pPositions;
        const uint8_t* pBone = pBones;
#if defined(__SSE2__)
        static_assert(sizeof(PositionRecord) == 16 && offsetof(PositionRecord, bone) == 12 &&
                      offsetof(PositionRecord, label) == 13);
        // One 8-byte load per vertex takes x, y, z and two bytes after them:
        // the next vertex's x, or for the last vertex the first normal (the
        // normals follow the positions and are present). The fourth lane is
        // cleared, then takes the bone in its low byte: the record is stored
        // whole, label and padding 0.
        const __m128 xyzOnly = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        __m128i low = _mm_set1_epi16(INT16_MAX);
        __m128i high = _mm_set1_epi16(INT16_MIN);
        for (PositionRecord* pOut = pPositionOut; pOut != pPositionEnd; ++pOut, pPosition += 6) {
            const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pPosition));
            low = _mm_min_epi16(low, raw);
            high = _mm_max_epi16(high, raw);
            const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
            __m128i record = _mm_castps_si128(_mm_and_ps(_mm_cvtepi32_ps(widened), xyzOnly));
            if constexpr (decltype(withBones)::value) {
                const int32_t bone = localBone(pBone);
                pBone += 2;
                if (bone < 0) {
                    return false;
                }
                record = _mm_insert_epi16(record, bone, 6);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), record);
        }
        alignas(16) int16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), low);
        lowest[0] = lanes[0];
        lowest[1] = lanes[1];
        lowest[2] = lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), high);
        highest[0] = lanes[0];
        highest[1] = lanes[1];
        highest[2] = lanes[2];
#else
        for (PositionRecord* pOut = pPositionOut; pOut != pPositionEnd; ++pOut, pPosition += 6) {
            const int32_t x = static_cast<int16_t>(GeometryLittle16(pPosition));
            const int32_t y = static_cast<int16_t>(GeometryLittle16(pPosition + 2));
            const int32_t z = static_cast<int16_t>(GeometryLittle16(pPosition + 4));
            lowest[0] = std::min(lowest[0], x);
            lowest[1] = std::min(lowest[1], y);
            lowest[2] = std::min(lowest[2], z);
            highest[0] = std::max(highest[0], x);
            highest[1] = std::max(highest[1], y);
            highest[2] = std::max(highest[2], z);
            // x, y, z, bone, label 0 and the padding, every byte written.
            const float xyz[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
            uint8_t tail[sizeof(PositionRecord) - sizeof(xyz)] = {};
            if constexpr (decltype(withBones)::value) {
                const int32_t bone = localBone(pBone);
                pBone += 2;
                if (bone < 0) {
                    return false;
                }
                tail[offsetof(PositionRecord, bone) - sizeof(xyz)] = static_cast<uint8_t>(bone);
            }
            std::memcpy(pOut, xyz, sizeof(xyz));
            std::memcpy(reinterpret_cast<uint8_t*>(pOut) + sizeof(xyz), tail, sizeof(tail));
        }
#endif
        return true;
    };
    if (!(hasBones ? decodePositions(std::true_type{}) : decodePositions(std::false_type{}))) {
        return fail(DecodeStatus::TOO_MANY_BONES);
    }
    if (vertexCount != 0) {
        m_aabb.AddPoint(Vector3(static_cast<float>(lowest[0]), static_cast<float>(lowest[1]),
                                static_cast<float>(lowest[2])));
        m_aabb.AddPoint(Vector3(static_cast<float>(highest[0]), static_cast<float>(highest[1]),
                                static_cast<float>(highest[2])));
    }

    m_vertexDataBuffer = MakeForOverwrite<VertexRecord>(vertexCount, allocator);
    VertexRecord* pVertexOut = m_vertexDataBuffer.data();
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian machine a record's first 12 bytes are the
        // wire's texture coordinates (u, v), normal, a zero flag byte and
        // tangent, byte for byte; the other 12 are zero.
        static_assert(offsetof(VertexRecord, u) == 0 && offsetof(VertexRecord, v) == 2 &&
                      offsetof(VertexRecord, normal) == 4 && offsetof(VertexRecord, batchFlags) == 7 &&
                      offsetof(VertexRecord, tangent) == 8 && offsetof(VertexRecord, colour) == 12);
        uint32_t v = 0;
#if defined(__SSE2__)
        // Four records (96 bytes) at a time. A 16-byte load of the normals
        // takes four 3-byte normals and the next four bytes: the following
        // normals, or for the last four vertices the first tangent (the
        // tangents follow the normals and are present). The normals are
        // spread to 4-byte lanes by byte shifts and their fourth byte (the
        // flag) cleared; each record's first 16 bytes are then (u, v),
        // normal, 0, tangent and 4 zero bytes. Records 1 and 3 are shifted
        // by 8 bytes into the stores beside them, which supply the zero
        // bytes 16-23 of each record: six stores.
        static_assert(sizeof(VertexRecord) == 24);
        const __m128i normalBytes = _mm_set1_epi32(0x00FFFFFF);
        const __m128i zero = _mm_setzero_si128();
        for (; v + 4 <= vertexCount; v += 4) {
            const __m128i uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUVs + size_t{v} * 4));
            const __m128i tangent = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pTangents + size_t{v} * 4));
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pNormals + size_t{v} * 3));
            const __m128i normals01 = _mm_unpacklo_epi32(raw, _mm_srli_si128(raw, 3));
            const __m128i normals23 = _mm_unpacklo_epi32(_mm_srli_si128(raw, 6), _mm_srli_si128(raw, 9));
            const __m128i normal = _mm_and_si128(_mm_unpacklo_epi64(normals01, normals23), normalBytes);
            const __m128i head01 = _mm_unpacklo_epi32(uv, normal);
            const __m128i head23 = _mm_unpackhi_epi32(uv, normal);
            const __m128i tail01 = _mm_unpacklo_epi32(tangent, zero);
            const __m128i tail23 = _mm_unpackhi_epi32(tangent, zero);
            const __m128i record1 = _mm_unpackhi_epi64(head01, tail01);
            const __m128i record3 = _mm_unpackhi_epi64(head23, tail23);
            auto* pRecord = reinterpret_cast<__m128i*>(pVertexOut + v);
            _mm_storeu_si128(pRecord, _mm_unpacklo_epi64(head01, tail01));
            _mm_storeu_si128(pRecord + 1, _mm_slli_si128(record1, 8));
            _mm_storeu_si128(pRecord + 2, _mm_srli_si128(record1, 8));
            _mm_storeu_si128(pRecord + 3, _mm_unpacklo_epi64(head23, tail23));
            _mm_storeu_si128(pRecord + 4, _mm_slli_si128(record3, 8));
            _mm_storeu_si128(pRecord + 5, _mm_srli_si128(record3, 8));
        }
#endif
        for (; v < vertexCount; ++v) {
            const uint8_t* pNormal = pNormals + size_t{v} * 3;
            uint32_t uv;
            uint32_t tangent;
            std::memcpy(&uv, pUVs + size_t{v} * 4, 4);
            std::memcpy(&tangent, pTangents + size_t{v} * 4, 4);
            const uint64_t normal = uint64_t{pNormal[0]} | (uint64_t{pNormal[1]} << 8) | (uint64_t{pNormal[2]} << 16);
            const uint64_t head = uint64_t{uv} | (normal << 32);
            auto* pRecord = reinterpret_cast<uint8_t*>(pVertexOut + v);
            std::memcpy(pRecord, &head, 8);
            std::memcpy(pRecord + 8, &tangent, 4);
            std::memset(pRecord + 12, 0, sizeof(VertexRecord) - 12);
        }
    } else {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            VertexRecord& vertex = pVertexOut[v];
            vertex = VertexRecord{};
            std::memcpy(vertex.normal, pNormals + size_t{v} * 3, 3);
            std::memcpy(vertex.tangent, pTangents + size_t{v} * 4, 4);
            vertex.u = GeometryLittle16(pUVs + size_t{v} * 4);
            vertex.v = GeometryLittle16(pUVs + size_t{v} * 4 + 2);
        }
    }

    if (hasBones) {
        // One list per bone in use, sized by its count, in local bone order.
        std::array<uint16_t*, SECTION_MAX_BONE_IDS + 1> fill{};
        m_boneVertexLists.reserve(static_cast<size_t>(
            std::count_if(boneCounts.begin(), boneCounts.end(), [](uint32_t n) { return n != 0; })));
        for (uint32_t bone = 0; bone < boneCounts.size(); ++bone) {
            if (boneCounts[bone] == 0) {
                continue;
            }
            BoneVertexList& list = m_boneVertexLists.emplace_back();
            list.bone = static_cast<uint16_t>(bone);
            list.vertices = MakeForOverwrite<uint16_t>(boneCounts[bone], allocator);
            fill[bone] = list.vertices.data();
        }
        uint16_t vertex = 0;
        for (const PositionRecord* pPosition = pPositionOut; pPosition != pPositionEnd; ++pPosition) {
            *fill[pPosition->bone]++ = vertex++;
        }
    }
    if (layout.pLabels != nullptr) {
        m_labelIDMap.reserve(std::min<uint32_t>(faceCount, SECTION_MAX_LABEL_IDS));
        GeometryIdCache cache;
        const uint16_t* pFace = m_vertexIndexBuffers[0].data();
        const uint8_t* const pLabelsEnd = layout.pLabels + size_t{faceCount} * 2;
        for (const uint8_t* pLabel = layout.pLabels; pLabel != pLabelsEnd; pLabel += 2, pFace += 3) {
            const uint16_t id = GeometryLittle16(pLabel);
            if (id == NO_ID) {
                continue;
            }
            GeometryIdCache::Entry& entry = cache.entries[id & 0xFF];
            if (entry.id != id) {
                const int32_t label = LocalLabel(id);
                if (label < 0) {
                    return fail(DecodeStatus::TOO_MANY_LABELS);
                }
                entry = GeometryIdCache::Entry{id, static_cast<uint16_t>(label)};
            }
            const auto label = static_cast<uint8_t>(entry.local);
            pPositionOut[pFace[0]].label = label;
            pPositionOut[pFace[1]].label = label;
            pPositionOut[pFace[2]].label = label;
        }
    }

    packet.Skip(layout.size);
    if (packet.HasFailed()) {
        return fail(DecodeStatus::TRUNCATED);
    }
    m_hasFaceColours = layout.pColours != nullptr ? 1 : 0;
    m_hasFaceAlphas = layout.pAlphas != nullptr ? 1 : 0;
    m_hidden = (flags & FLAG_HIDDEN) != 0 ? 1 : 0;
    m_dirty = 0;
    return DecodeStatus::OK;
}

} // namespace zun::graphics
