#include "libs/graphics/kestrel7/terrain/CornerTriTerrainOverlayShape.h"

#include "libs/graphics/kestrel7/terrain/HalfSquareTerrainOverlayShape.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void CornerTriTerrainOverlayShape::CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                                                const TerrainPatch& patch, TerrainTriangleSink& sink) {
    CopyTileValuesIntoMaterials(tile);
    const int32_t k0 = TerrainWrap(tile.rotation);
    const TerrainOverlayMaterial blend = GetBlendMaterial(first, second);
    const TerrainOverlayMaterial* cornerMaterial = m_cornerIsFirst ? first : second;
    const TerrainOverlayMaterial* restMaterial = m_cornerIsFirst ? second : first;

    auto emit = [&](const TerrainOverlayMaterial& material, auto a, auto b, auto c) {
        sink.AddTriangle(a(material), b(material), c(material));
    };
    auto e1 = [&, point = ComputeEdgePoint(row, column, k0, patch)](const TerrainOverlayMaterial& m) {
        return TerrainInnerVertex(point, m.blend != 0 ? blend : m);
    };
    auto e2 = [&, point = ComputeEdgePoint(row, column, k0 - 1, patch)](const TerrainOverlayMaterial& m) {
        return TerrainInnerVertex(point, m.blend != 0 ? blend : m);
    };
    auto corner = [&](int32_t k) {
        return [&, k](const TerrainOverlayMaterial& m) { return TerrainTileCorner(row, column, k, m); };
    };

    if (IsMaterialPresent(cornerMaterial))
        emit(*cornerMaterial, e1, corner(k0), e2);
    if (IsMaterialPresent(restMaterial)) {
        emit(*restMaterial, e1, corner(k0 + 2), corner(k0 + 1));
        emit(*restMaterial, e1, e2, corner(k0 + 2));
        emit(*restMaterial, e2, corner(k0 + 3), corner(k0 + 2));
    }
}

const TerrainOverlayMaterial* CornerTriTerrainOverlayShape::GetCornerMaterial(const TerrainTileRecord& tile,
                                                                              const TerrainOverlayMaterial* first,
                                                                              const TerrainOverlayMaterial* second,
                                                                              int32_t corner,
                                                                              const TerrainPatch& /*patch*/) const {
    const int32_t k = corner - TERRAIN_CORNER_FIRST;
    if (k < 0 || k > 3)
        ZUN_FAIL("CornerTriTerrainOverlayShape: Unknown corner: %i", static_cast<int>(corner));
    const bool atCorner = k == TerrainWrap(tile.rotation);
    return atCorner == m_cornerIsFirst ? first : second;
}

} // namespace zun::graphics
