#include "libs/graphics/kestrel7/terrain/BasicTerrainOverlayShape.h"

#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

// Fan point i as (row, column) offsets; point 4 is point 0.
constexpr int32_t kFanPoints[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

} // namespace

void BasicTerrainOverlayShape::CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                            const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                                            const TerrainPatch& patch, TerrainTriangleSink& sink) {
    const int32_t rotation = TerrainWrap(tile.rotation);

    float a = m_innerA;
    float b = m_innerB;
    switch (rotation) {
    case 1: a = m_innerB; b = -m_innerA; break;
    case 2: a = -m_innerA; b = -m_innerB; break;
    case 3: a = -m_innerB; b = m_innerA; break;
    default: break;
    }
    const TerrainOverlayMaterial blend = GetBlendMaterial(first, second);
    const InnerPoint inner = ComputeInnerPoint(row, column, a, b, patch);

    for (int32_t i = 0; i < 4; ++i) {
        const int32_t selector = m_selectors[static_cast<size_t>(TerrainWrap(i + rotation))];
        const TerrainOverlayMaterial* chosen = selector == 2 ? first : selector == 1 ? second : nullptr;
        if (chosen == nullptr)
            continue;
        TerrainOverlayMaterial material = *chosen;
        material.tileValue = tile.baseMaterial.tileValue;
        material.fogProportion = tile.baseMaterial.fogProportion;
        if ((material.vertexColour & 0xFFu) == 0)
            continue;
        sink.AddTriangle(TerrainInnerVertex(inner, material.blend != 0 ? blend : material),
                         {&material, nullptr, row + kFanPoints[i][0], column + kFanPoints[i][1]},
                         {&material, nullptr, row + kFanPoints[i + 1][0], column + kFanPoints[i + 1][1]});
    }
}

const TerrainOverlayMaterial* BasicTerrainOverlayShape::GetCornerMaterial(const TerrainTileRecord& tile,
                                                                          const TerrainOverlayMaterial* first,
                                                                          const TerrainOverlayMaterial* second,
                                                                          int32_t corner,
                                                                          const TerrainPatch& /*patch*/) const {
    // The two fan triangles that share each corner point, in asking order.
    static constexpr int32_t kCornerTriangles[4][2] = {{0, 3}, {2, 3}, {2, 1}, {0, 1}};
    const int32_t k = corner - TERRAIN_CORNER_FIRST;
    if (k < 0 || k > 3)
        ZUN_FAIL("BasicTerrainOverlayShape: Unknown corner: %i", static_cast<int>(corner));

    auto materialOf = [&](int32_t triangle) {
        const int32_t selector = m_selectors[static_cast<size_t>(TerrainWrap(triangle + TerrainWrap(tile.rotation)))];
        return selector == 2 ? first : second;
    };
    const TerrainOverlayMaterial* answer = materialOf(kCornerTriangles[k][0]);
    const TerrainOverlayMaterial* other = materialOf(kCornerTriangles[k][1]);
    if (IsMaterialPresent(other) && (answer == nullptr || (IsMaterialBlendable(other) && other->priority > answer->priority)))
        answer = other;
    return answer;
}

} // namespace zun::graphics
