#include "libs/graphics/kestrel7/terrain/HalfSquareTerrainOverlayShape.h"

#include "libs/vmk/Assert.h"

namespace zun::graphics {

void CopyTileValuesIntoMaterials(TerrainTileRecord& tile) {
    tile.firstMaterial.tileValue = tile.baseMaterial.tileValue;
    tile.firstMaterial.fogProportion = tile.baseMaterial.fogProportion;
    tile.secondMaterial.tileValue = tile.baseMaterial.tileValue;
    tile.secondMaterial.fogProportion = tile.baseMaterial.fogProportion;
}

void HalfSquareTerrainOverlayShape::CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                 const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                                                 const TerrainPatch& patch, TerrainTriangleSink& sink) {
    CopyTileValuesIntoMaterials(tile);
    const int32_t k0 = TerrainWrap(tile.rotation);
    const TerrainOverlayMaterial blend = GetBlendMaterial(first, second);

    auto emit = [&](const TerrainOverlayMaterial& material, auto a, auto b, auto c) {
        sink.AddTriangle(a(material), b(material), c(material));
    };
    auto e1 = [&, point = ComputeEdgePoint(row, column, k0 + 1, patch)](const TerrainOverlayMaterial& m) {
        return TerrainInnerVertex(point, m.blend != 0 ? blend : m);
    };
    auto e2 = [&, point = ComputeEdgePoint(row, column, k0 - 1, patch)](const TerrainOverlayMaterial& m) {
        return TerrainInnerVertex(point, m.blend != 0 ? blend : m);
    };
    auto corner = [&](int32_t k) {
        return [&, k](const TerrainOverlayMaterial& m) { return TerrainTileCorner(row, column, k, m); };
    };

    if (IsMaterialPresent(first)) {
        emit(*first, e1, corner(k0 + 1), corner(k0));
        emit(*first, e1, corner(k0), e2);
    }
    if (IsMaterialPresent(second)) {
        emit(*second, e1, e2, corner(k0 - 1));
        emit(*second, e1, corner(k0 - 1), corner(k0 + 2));
    }
}

const TerrainOverlayMaterial* HalfSquareTerrainOverlayShape::GetCornerMaterial(const TerrainTileRecord& tile,
                                                                               const TerrainOverlayMaterial* first,
                                                                               const TerrainOverlayMaterial* second,
                                                                               int32_t corner,
                                                                               const TerrainPatch& /*patch*/) const {
    const int32_t k = corner - TERRAIN_CORNER_FIRST;
    if (k < 0 || k > 3)
        ZUN_FAIL("TerrainOverlayShape: Unknown corner: %i", static_cast<int>(corner));
    const int32_t turned = TerrainWrap(k - TerrainWrap(tile.rotation));
    return turned == 0 || turned == 1 ? first : second;
}

} // namespace zun::graphics
