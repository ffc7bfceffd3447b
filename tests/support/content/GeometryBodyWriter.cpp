// Geometry-batch bodies from tables, with the broken variants the decoder
// refuses.

#include "tests/support/content/GeometryBodyWriter.h"

#include <algorithm>

namespace zun::testcontent {

namespace {

void PutGeometryByte(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutGeometryLittle16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

} // namespace

uint8_t GeometryBodyFlags(const GeometryBodyDesc& desc)
{
    uint8_t flags = 0;
    flags |= desc.faceColours.empty() ? 0 : 1;
    flags |= desc.faceAlphas.empty() ? 0 : 2;
    flags |= desc.faceLabels.empty() ? 0 : 4;
    flags |= desc.boneIds ? 8 : 0;
    flags |= desc.hidden ? 16 : 0;
    return flags;
}

Bytes WriteGeometryBody(const GeometryBodyDesc& desc)
{
    Bytes out;
    const size_t faces = desc.lods.empty() ? 0 : desc.lods[0].size() / 3;
    PutGeometryLittle16(out, desc.faceCountField.value_or(static_cast<uint16_t>(faces)));
    for (const uint16_t colour : desc.faceColours) {
        PutGeometryLittle16(out, colour);
    }
    for (const uint8_t alpha : desc.faceAlphas) {
        PutGeometryByte(out, alpha);
    }
    for (const uint16_t label : desc.faceLabels) {
        PutGeometryLittle16(out, label);
    }
    PutGeometryByte(out, desc.lodCountField.value_or(static_cast<uint8_t>(desc.lods.size())));
    for (const auto& lod : desc.lods) {
        PutGeometryLittle16(out, static_cast<uint32_t>(lod.size()));
        for (const uint16_t index : lod) {
            PutGeometryLittle16(out, index);
        }
    }
    PutGeometryLittle16(out, desc.vertexCountField.value_or(static_cast<uint16_t>(desc.vertices.size())));
    for (const GeometryVertexDesc& vertex : desc.vertices) {
        for (const int16_t c : vertex.position) {
            PutGeometryLittle16(out, static_cast<uint16_t>(c));
        }
    }
    for (const GeometryVertexDesc& vertex : desc.vertices) {
        for (const int8_t c : vertex.normal) {
            PutGeometryByte(out, static_cast<uint8_t>(c));
        }
    }
    for (const GeometryVertexDesc& vertex : desc.vertices) {
        for (const int8_t c : vertex.tangent) {
            PutGeometryByte(out, static_cast<uint8_t>(c));
        }
    }
    for (const GeometryVertexDesc& vertex : desc.vertices) {
        PutGeometryLittle16(out, vertex.uv[0]);
        PutGeometryLittle16(out, vertex.uv[1]);
    }
    if (desc.boneIds) {
        for (const GeometryVertexDesc& vertex : desc.vertices) {
            PutGeometryLittle16(out, vertex.boneId);
        }
    }
    return out;
}

GeometryBodyDesc StripGeometryBody(uint32_t faceCount, std::array<int16_t, 3> origin)
{
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
    for (uint32_t f = 0; f < faceCount; ++f) {
        // Alternate the winding so every triangle faces the same way.
        const bool odd = (f % 2) != 0;
        desc.lods[0].push_back(static_cast<uint16_t>(f));
        desc.lods[0].push_back(static_cast<uint16_t>(odd ? f + 2 : f + 1));
        desc.lods[0].push_back(static_cast<uint16_t>(odd ? f + 1 : f + 2));
    }
    const uint32_t vertexCount = faceCount + 2;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        GeometryVertexDesc vertex;
        vertex.position = {static_cast<int16_t>(origin[0] + static_cast<int32_t>(v % 3000) * 10),
                           static_cast<int16_t>(origin[1] + static_cast<int32_t>(v % 2) * 10), origin[2]};
        vertex.uv = {static_cast<uint16_t>(v), static_cast<uint16_t>(v * 3)};
        desc.vertices.push_back(vertex);
    }
    return desc;
}

void AddStripLod(GeometryBodyDesc& desc, uint32_t faceCount)
{
    const auto& first = desc.lods.at(0);
    desc.lods.emplace_back(first.begin(), first.begin() + std::min<size_t>(first.size(), faceCount * 3));
}

const char* GeometryBodyFaultName(GeometryBodyFault fault)
{
    switch (fault) {
    case GeometryBodyFault::NO_LODS:
        return "NoLods";
    case GeometryBodyFault::SIX_LODS:
        return "SixLods";
    case GeometryBodyFault::EMPTY_LOD:
        return "EmptyLod";
    case GeometryBodyFault::INDEX_COUNT_NOT_TRIANGLES:
        return "IndexCountNotTriangles";
    case GeometryBodyFault::LOD0_NOT_THREE_PER_FACE:
        return "Lod0NotThreePerFace";
    case GeometryBodyFault::INDEX_AT_VERTEX_COUNT:
        return "IndexAtVertexCount";
    case GeometryBodyFault::FIFTY_SIX_BONES:
        return "FiftySixBones";
    case GeometryBodyFault::THIRTY_TWO_LABELS:
        return "ThirtyTwoLabels";
    case GeometryBodyFault::VERTEX_COUNT_ABOVE_BYTES:
        return "VertexCountAboveBytes";
    case GeometryBodyFault::FACE_COUNT_ABOVE_BYTES:
        return "FaceCountAboveBytes";
    case GeometryBodyFault::TOO_MANY_VERTICES:
        return "TooManyVertices";
    }
    return "Unknown";
}

GeometryBodyDesc BrokenGeometryBody(GeometryBodyFault fault)
{
    GeometryBodyDesc desc = StripGeometryBody(60);
    switch (fault) {
    case GeometryBodyFault::NO_LODS:
        desc.lods.clear();
        desc.faceCountField = 60;
        break;
    case GeometryBodyFault::SIX_LODS:
        for (int i = 0; i < 5; ++i) {
            AddStripLod(desc, 10);
        }
        break;
    case GeometryBodyFault::EMPTY_LOD:
        desc.lods.emplace_back();
        break;
    case GeometryBodyFault::INDEX_COUNT_NOT_TRIANGLES:
        AddStripLod(desc, 10);
        desc.lods[1].pop_back();
        break;
    case GeometryBodyFault::LOD0_NOT_THREE_PER_FACE:
        desc.faceCountField = 59;
        break;
    case GeometryBodyFault::INDEX_AT_VERTEX_COUNT:
        desc.lods[0][7] = static_cast<uint16_t>(desc.vertices.size());
        break;
    case GeometryBodyFault::FIFTY_SIX_BONES:
        desc.boneIds = true;
        for (size_t v = 0; v < desc.vertices.size(); ++v) {
            desc.vertices[v].boneId = static_cast<uint16_t>(100 + v % 56);
        }
        break;
    case GeometryBodyFault::THIRTY_TWO_LABELS:
        for (uint16_t f = 0; f < 60; ++f) {
            desc.faceLabels.push_back(static_cast<uint16_t>(200 + f % 32));
        }
        break;
    case GeometryBodyFault::VERTEX_COUNT_ABOVE_BYTES:
        desc.vertexCountField = static_cast<uint16_t>(desc.vertices.size() + 1);
        break;
    case GeometryBodyFault::FACE_COUNT_ABOVE_BYTES:
        desc.faceCountField = 60000;
        desc.faceColours.assign(60, 0x1234);
        break;
    case GeometryBodyFault::TOO_MANY_VERTICES:
        desc.vertexCountField = 0xFFFF;
        break;
    }
    return desc;
}

} // namespace zun::testcontent
