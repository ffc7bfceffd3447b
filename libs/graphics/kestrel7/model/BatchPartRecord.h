#pragma once
// One draw part of a geometry or billboard batch instance: which model and
// material a slice of the batch's indices and vertices belongs to. Geometry
// parts keep a slice of each of the five LOD index lists; billboard parts use
// only the first range and keep their second material id.

#include <array>
#include <cstdint>

namespace zun::graphics {

struct BatchPartRecord {
    static constexpr int32_t NUM_LODS = 5;

    struct IndexRange {
        int32_t m_start = 0;
        int32_t m_end = 0;
    };

    // Id of the source model; 0 or more marks a hideable part.
    int32_t m_modelID = 0;
    // Sort group; only the low byte is used.
    int32_t m_partTag = 0;
    // -1: none.
    int32_t m_materialID = -1;
    // Billboard parts only; -1: none.
    int32_t m_secondMaterialID = -1;
    // Lightness argument of the colour pass.
    uint16_t m_lightness = 64;
    std::array<IndexRange, NUM_LODS> m_lodRanges{};
    int32_t m_firstVertex = 0;
    int32_t m_vertexEnd = 0;

    int32_t GetIndexStart() const { return m_lodRanges[0].m_start; }
    int32_t GetIndexEnd() const { return m_lodRanges[0].m_end; }
    int32_t GetIndexCount() const { return m_lodRanges[0].m_end - m_lodRanges[0].m_start; }
    int32_t GetVertexCount() const { return m_vertexEnd - m_firstVertex; }
};

} // namespace zun::graphics
