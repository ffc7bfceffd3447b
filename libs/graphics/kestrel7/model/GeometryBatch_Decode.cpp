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

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include <algorithm>

namespace zun::graphics {

namespace {

// Reads over bytes already known to be present.
class GeometrySectionCursor {
public:
    GeometrySectionCursor(const uint8_t* pData, uint64_t size) : m_pData(pData), m_size(size) {}

    bool Has(uint64_t bytes) const { return bytes <= m_size - m_pos; }
    uint64_t GetPos() const { return m_pos; }
    const uint8_t* Here() const { return m_pData + m_pos; }
    void Skip(uint64_t bytes) { m_pos += bytes; }
    uint8_t U8() { return m_pData[m_pos++]; }
    uint16_t U16()
    {
        const uint16_t value = static_cast<uint16_t>(m_pData[m_pos] | (m_pData[m_pos + 1] << 8));
        m_pos += 2;
        return value;
    }

private:
    const uint8_t* m_pData;
    uint64_t m_size;
    uint64_t m_pos = 0;
};

uint16_t GeometryLittle16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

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

GeometryBatch::DecodeStatus GeometryBatch::Decode(CheckedPacket& packet, uint8_t flags)
{
    Clear();
    if (packet.HasFailed()) {
        return DecodeStatus::TRUNCATED;
    }
    GeometrySectionCursor in(packet.GetData() + packet.GetPos(), packet.GetRemaining());
    const auto fail = [this](DecodeStatus status) {
        Clear();
        return status;
    };

    if (!in.Has(2)) {
        return fail(DecodeStatus::TRUNCATED);
    }
    const uint32_t faceCount = in.U16();
    const bool hasColours = (flags & FLAG_FACE_COLOURS) != 0;
    const bool hasAlphas = (flags & FLAG_FACE_ALPHAS) != 0;
    const bool hasLabels = (flags & FLAG_FACE_LABELS) != 0;
    const bool hasBones = (flags & FLAG_BONE_IDS) != 0;
    const uint64_t faceBytes = uint64_t{faceCount} * ((hasColours ? 2 : 0) + (hasAlphas ? 1 : 0) + (hasLabels ? 2 : 0));
    // The face arrays are sized only once the section is known to hold
    // them and, after the LOD count, LOD 0's three indices per face and the
    // vertex count.
    if (!in.Has(faceBytes + 1 + 2 + uint64_t{faceCount} * 6 + 2)) {
        return fail(DecodeStatus::TRUNCATED);
    }
    m_faceColours.resize(faceCount, NO_COLOUR);
    if (hasColours) {
        for (uint32_t f = 0; f < faceCount; ++f) {
            m_faceColours[f] = in.U16();
        }
    }
    m_faceAlphas.resize(faceCount, 255);
    if (hasAlphas) {
        std::copy_n(in.Here(), faceCount, m_faceAlphas.begin());
        in.Skip(faceCount);
    }
    // Face labels are applied once the vertices exist; they are read where
    // they lie.
    const uint8_t* pFaceLabels = hasLabels ? in.Here() : nullptr;
    if (hasLabels) {
        in.Skip(uint64_t{faceCount} * 2);
    }

    if (!in.Has(1)) {
        return fail(DecodeStatus::TRUNCATED);
    }
    const uint32_t lodCount = in.U8();
    if (lodCount == 0 || lodCount > MAX_LOD_LEVELS) {
        return fail(DecodeStatus::BAD_LOD_COUNT);
    }
    uint32_t largestIndex = 0;
    for (uint32_t lod = 0; lod < lodCount; ++lod) {
        if (!in.Has(2)) {
            return fail(DecodeStatus::TRUNCATED);
        }
        const uint32_t indexCount = in.U16();
        if (indexCount == 0) {
            return fail(DecodeStatus::EMPTY_LOD);
        }
        if (indexCount % 3 != 0) {
            return fail(DecodeStatus::NOT_TRIANGLES);
        }
        if (lod == 0 && indexCount != faceCount * 3) {
            return fail(DecodeStatus::FACE_COUNT_MISMATCH);
        }
        if (!in.Has(uint64_t{indexCount} * 2)) {
            return fail(DecodeStatus::TRUNCATED);
        }
        auto& list = m_vertexIndexBuffers[lod];
        list.resize(indexCount);
        for (uint32_t i = 0; i < indexCount; ++i) {
            list[i] = in.U16();
            largestIndex = std::max<uint32_t>(largestIndex, list[i]);
        }
    }
    for (uint32_t lod = lodCount; lod < MAX_LOD_LEVELS; ++lod) {
        m_vertexIndexBuffers[lod] = m_vertexIndexBuffers[lodCount - 1];
    }
    m_numLods = MAX_LOD_LEVELS;

    if (!in.Has(2)) {
        return fail(DecodeStatus::TRUNCATED);
    }
    const uint32_t vertexCount = in.U16();
    if (vertexCount > MAX_VERTICES) {
        return fail(DecodeStatus::TOO_MANY_VERTICES);
    }
    // Every list holds at least one index, so this also refuses V = 0.
    if (largestIndex >= vertexCount) {
        return fail(DecodeStatus::INDEX_OUT_OF_RANGE);
    }
    const uint64_t bytesPerVertex = 6 + 3 + 4 + 4 + (hasBones ? 2 : 0);
    if (!in.Has(uint64_t{vertexCount} * bytesPerVertex)) {
        return fail(DecodeStatus::TRUNCATED);
    }
    m_vertexDataBuffer.resize(vertexCount);
    m_vertexDataBufferPos.resize(vertexCount);
    const uint8_t* pPositions = in.Here();
    const uint8_t* pNormals = pPositions + vertexCount * 6;
    const uint8_t* pTangents = pNormals + vertexCount * 3;
    const uint8_t* pUVs = pTangents + vertexCount * 4;
    const uint8_t* pBones = pUVs + vertexCount * 4;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        PositionRecord& position = m_vertexDataBufferPos[v];
        position.x = static_cast<int16_t>(GeometryLittle16(pPositions + v * 6));
        position.y = static_cast<int16_t>(GeometryLittle16(pPositions + v * 6 + 2));
        position.z = static_cast<int16_t>(GeometryLittle16(pPositions + v * 6 + 4));
        VertexRecord& vertex = m_vertexDataBuffer[v];
        for (int c = 0; c < 3; ++c) {
            vertex.normal[c] = static_cast<int8_t>(pNormals[v * 3 + c]);
        }
        for (int c = 0; c < 4; ++c) {
            vertex.tangent[c] = static_cast<int8_t>(pTangents[v * 4 + c]);
        }
        vertex.u = GeometryLittle16(pUVs + v * 4);
        vertex.v = GeometryLittle16(pUVs + v * 4 + 2);
        m_aabb.AddPoint({position.x, position.y, position.z});
    }
    in.Skip(uint64_t{vertexCount} * bytesPerVertex);

    if (hasBones) {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const int32_t bone = LocalBone(GeometryLittle16(pBones + v * 2));
            if (bone < 0) {
                return fail(DecodeStatus::TOO_MANY_BONES);
            }
            m_vertexDataBufferPos[v].bone = static_cast<uint8_t>(bone);
            AddToBoneList(static_cast<uint8_t>(bone), static_cast<uint16_t>(v));
        }
    }
    if (hasLabels) {
        const auto& faces = m_vertexIndexBuffers[0];
        for (uint32_t f = 0; f < faceCount; ++f) {
            const uint16_t id = GeometryLittle16(pFaceLabels + f * 2);
            if (id == NO_ID) {
                continue;
            }
            const int32_t label = LocalLabel(id);
            if (label < 0) {
                return fail(DecodeStatus::TOO_MANY_LABELS);
            }
            for (uint32_t corner = 0; corner < 3; ++corner) {
                m_vertexDataBufferPos[faces[f * 3 + corner]].label = static_cast<uint8_t>(label);
            }
        }
    }

    packet.Skip(in.GetPos());
    if (packet.HasFailed()) {
        return fail(DecodeStatus::TRUNCATED);
    }
    m_hasFaceColours = hasColours ? 1 : 0;
    m_hasFaceAlphas = hasAlphas ? 1 : 0;
    m_hidden = (flags & FLAG_HIDDEN) != 0 ? 1 : 0;
    m_dirty = 0;
    return DecodeStatus::OK;
}

} // namespace zun::graphics
