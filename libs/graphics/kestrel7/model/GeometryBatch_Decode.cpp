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
#include <cstring>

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

// The largest of `count` (at least one) indices; four running maxima keep
// the loop's steps independent.
uint32_t LargestIndex(const uint16_t* pIndices, uint32_t count)
{
    uint16_t largest[4] = {pIndices[0], 0, 0, 0};
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        largest[0] = std::max(largest[0], pIndices[i]);
        largest[1] = std::max(largest[1], pIndices[i + 1]);
        largest[2] = std::max(largest[2], pIndices[i + 2]);
        largest[3] = std::max(largest[3], pIndices[i + 3]);
    }
    for (; i < count; ++i) {
        largest[0] = std::max(largest[0], pIndices[i]);
    }
    return std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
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

    // The index lists, padded to five LODs by repeating the last one.
    uint32_t largestIndex = 0;
    for (uint32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        auto& list = m_vertexIndexBuffers[lod];
        if (lod >= layout.lodCount) {
            list = m_vertexIndexBuffers[layout.lodCount - 1];
            continue;
        }
        list.resize(layout.indexCounts[lod]);
        CopyLittle16(list.data(), layout.pIndices[lod], layout.indexCounts[lod]);
        largestIndex = std::max(largestIndex, LargestIndex(list.data(), layout.indexCounts[lod]));
    }
    m_numLods = MAX_LOD_LEVELS;
    // Every list holds at least one index, so this also refuses V = 0.
    if (largestIndex >= vertexCount) {
        return fail(DecodeStatus::INDEX_OUT_OF_RANGE);
    }
    if (!layout.verticesPresent) {
        return fail(DecodeStatus::TRUNCATED);
    }

    if (layout.pColours != nullptr) {
        m_faceColours.resize(faceCount);
        CopyLittle16(m_faceColours.data(), layout.pColours, faceCount);
    } else {
        m_faceColours.resize(faceCount, NO_COLOUR);
    }
    if (layout.pAlphas != nullptr) {
        m_faceAlphas.resize(faceCount);
        std::memcpy(m_faceAlphas.data(), layout.pAlphas, faceCount);
    } else {
        m_faceAlphas.resize(faceCount, 255);
    }

    // Each record is built whole and appended to its reserved array, which
    // writes it once (a resize would write every record twice).
    const uint8_t* pPositions = layout.pVertices;
    const uint8_t* pNormals = pPositions + size_t{vertexCount} * 6;
    const uint8_t* pTangents = pNormals + size_t{vertexCount} * 3;
    const uint8_t* pUVs = pTangents + size_t{vertexCount} * 4;
    const uint8_t* pBones = pUVs + size_t{vertexCount} * 4;
    m_vertexDataBufferPos.reserve(vertexCount);
    Vector3 minimum(FLT_MAX, FLT_MAX, FLT_MAX);
    Vector3 maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* pPosition = pPositions + size_t{v} * 6;
        PositionRecord position;
        position.x = static_cast<float>(static_cast<int16_t>(GeometryLittle16(pPosition)));
        position.y = static_cast<float>(static_cast<int16_t>(GeometryLittle16(pPosition + 2)));
        position.z = static_cast<float>(static_cast<int16_t>(GeometryLittle16(pPosition + 4)));
        minimum.x = std::min(minimum.x, position.x);
        minimum.y = std::min(minimum.y, position.y);
        minimum.z = std::min(minimum.z, position.z);
        maximum.x = std::max(maximum.x, position.x);
        maximum.y = std::max(maximum.y, position.y);
        maximum.z = std::max(maximum.z, position.z);
        m_vertexDataBufferPos.push_back(position);
    }
    m_aabb.AddPoint(minimum);
    m_aabb.AddPoint(maximum);
    m_vertexDataBuffer.reserve(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        VertexRecord vertex;
        std::memcpy(vertex.normal, pNormals + size_t{v} * 3, 3);
        std::memcpy(vertex.tangent, pTangents + size_t{v} * 4, 4);
        vertex.u = GeometryLittle16(pUVs + size_t{v} * 4);
        vertex.v = GeometryLittle16(pUVs + size_t{v} * 4 + 2);
        m_vertexDataBuffer.push_back(vertex);
    }
    PositionRecord* pPositionOut = m_vertexDataBufferPos.data();

    if ((flags & FLAG_BONE_IDS) != 0) {
        // Local bones in order of first use; then one list per bone in use,
        // sized by its count, in local bone order.
        m_boneIDMap.reserve(std::min<uint32_t>(vertexCount, SECTION_MAX_BONE_IDS));
        GeometryIdCache cache;
        std::array<uint32_t, SECTION_MAX_BONE_IDS + 1> counts{};
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const uint16_t id = GeometryLittle16(pBones + size_t{v} * 2);
            GeometryIdCache::Entry& entry = cache.entries[id & 0xFF];
            if (entry.id != id) {
                const int32_t bone = LocalBone(id);
                if (bone < 0) {
                    return fail(DecodeStatus::TOO_MANY_BONES);
                }
                entry = GeometryIdCache::Entry{id, static_cast<uint16_t>(bone)};
            }
            pPositionOut[v].bone = static_cast<uint8_t>(entry.local);
            ++counts[entry.local];
        }
        std::array<uint16_t*, SECTION_MAX_BONE_IDS + 1> fill{};
        m_boneVertexLists.reserve(static_cast<size_t>(std::count_if(counts.begin(), counts.end(),
                                                                    [](uint32_t n) { return n != 0; })));
        for (uint32_t bone = 0; bone < counts.size(); ++bone) {
            if (counts[bone] == 0) {
                continue;
            }
            BoneVertexList& list = m_boneVertexLists.emplace_back();
            list.bone = static_cast<uint16_t>(bone);
            list.vertices = ModelArray<uint16_t>(counts[bone], allocator);
            fill[bone] = list.vertices.data();
        }
        for (uint32_t v = 0; v < vertexCount; ++v) {
            *fill[pPositionOut[v].bone]++ = static_cast<uint16_t>(v);
        }
    }
    if (layout.pLabels != nullptr) {
        m_labelIDMap.reserve(std::min<uint32_t>(faceCount, SECTION_MAX_LABEL_IDS));
        GeometryIdCache cache;
        const uint16_t* pFaces = m_vertexIndexBuffers[0].data();
        for (uint32_t f = 0; f < faceCount; ++f) {
            const uint16_t id = GeometryLittle16(layout.pLabels + size_t{f} * 2);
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
            for (uint32_t corner = 0; corner < 3; ++corner) {
                pPositionOut[pFaces[size_t{f} * 3 + corner]].label = static_cast<uint8_t>(entry.local);
            }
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
