#pragma once
// The geometry-batch body of an engine model packet, written from a table
// for tests, benchmarks and fuzz seeds, apart from the engine's decoder.
// Every multi-byte field is little-endian. The flag byte the model packet
// carries beside the body follows from the table (GeometryBodyFlags).
//
// Layout: u16 face count; face colours (u16 each), alphas (bytes) and label
// ids (u16 each) when present; u8 LOD count; per LOD a u16 index count and
// the u16 indices; u16 vertex count; positions (3 x i16), normals (3 x i8),
// tangents (4 x i8), texture coordinates (2 x u16) per vertex, in that
// order as whole arrays; bone ids (u16) when present.

#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

struct GeometryVertexDesc {
    std::array<int16_t, 3> position{};
    std::array<int8_t, 3> normal{0, 127, 0};
    std::array<int8_t, 4> tangent{127, 0, 0, 127};
    std::array<uint16_t, 2> uv{};
    uint16_t boneId = 0xFFFF;
};

struct GeometryBodyDesc {
    // Written (and flagged) when not empty; one entry per face.
    std::vector<uint16_t> faceColours;
    std::vector<uint8_t> faceAlphas;
    std::vector<uint16_t> faceLabels;
    // Index lists per LOD; LOD 0 holds three indices per face.
    std::vector<std::vector<uint16_t>> lods;
    std::vector<GeometryVertexDesc> vertices;
    bool boneIds = false;
    bool hidden = false;
    // Written instead of the true values when set (lying counts).
    std::optional<uint16_t> faceCountField;
    std::optional<uint8_t> lodCountField;
    std::optional<uint16_t> vertexCountField;
};

// Bit 0 face colours, 1 face alphas, 2 face labels, 3 bone ids, 4 hidden.
uint8_t GeometryBodyFlags(const GeometryBodyDesc& desc);
Bytes WriteGeometryBody(const GeometryBodyDesc& desc);

// A strip of `faceCount` triangles over faceCount + 2 vertices, vertex i at
// (10 i, 10 (i % 2), 0) plus `origin`; LOD 0 only, no face data.
GeometryBodyDesc StripGeometryBody(uint32_t faceCount, std::array<int16_t, 3> origin = {});
// The first `faceCount` triangles of LOD 0 appended as another LOD.
void AddStripLod(GeometryBodyDesc& desc, uint32_t faceCount);

// Bodies the decoder must refuse, each built from a valid strip.
enum class GeometryBodyFault : uint8_t {
    NO_LODS,
    SIX_LODS,
    EMPTY_LOD,
    INDEX_COUNT_NOT_TRIANGLES,
    LOD0_NOT_THREE_PER_FACE,
    INDEX_AT_VERTEX_COUNT,
    FIFTY_SIX_BONES,
    THIRTY_TWO_LABELS,
    VERTEX_COUNT_ABOVE_BYTES,
    FACE_COUNT_ABOVE_BYTES,
    TOO_MANY_VERTICES,
};
inline constexpr GeometryBodyFault ALL_GEOMETRY_BODY_FAULTS[] = {
    GeometryBodyFault::NO_LODS,
    GeometryBodyFault::SIX_LODS,
    GeometryBodyFault::EMPTY_LOD,
    GeometryBodyFault::INDEX_COUNT_NOT_TRIANGLES,
    GeometryBodyFault::LOD0_NOT_THREE_PER_FACE,
    GeometryBodyFault::INDEX_AT_VERTEX_COUNT,
    GeometryBodyFault::FIFTY_SIX_BONES,
    GeometryBodyFault::THIRTY_TWO_LABELS,
    GeometryBodyFault::VERTEX_COUNT_ABOVE_BYTES,
    GeometryBodyFault::FACE_COUNT_ABOVE_BYTES,
    GeometryBodyFault::TOO_MANY_VERTICES,
};
const char* GeometryBodyFaultName(GeometryBodyFault fault);
// The table of a body with that fault (write it with WriteGeometryBody).
GeometryBodyDesc BrokenGeometryBody(GeometryBodyFault fault);

} // namespace zun::testcontent
