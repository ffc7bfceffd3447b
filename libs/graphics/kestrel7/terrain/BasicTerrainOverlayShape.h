#pragma once
// Basic overlay shapes (types 2 to 5 and 9 to 11): a fan of four triangles
// around an inner point, each spanning one tile edge. Selector i of fan
// triangle i: 0 no triangle, 1 the second material, 2 the first.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

#include <array>

namespace zun::graphics {

class BasicTerrainOverlayShape final : public TerrainOverlayShape {
public:
    using Selectors = std::array<int32_t, 4>;

    // (innerA, innerB): the inner point's offset in half tiles at rotation 0.
    BasicTerrainOverlayShape(int32_t shapeType, const Selectors& selectors, float innerA, float innerB)
        : TerrainOverlayShape(shapeType, 12), m_selectors(selectors), m_innerA(innerA), m_innerB(innerB) {}

    void CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                      const TerrainOverlayMaterial* second, int32_t row, int32_t column, const TerrainPatch& patch,
                      TerrainTriangleSink& sink) override;
    const TerrainOverlayMaterial* GetCornerMaterial(const TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                    const TerrainOverlayMaterial* second, int32_t corner,
                                                    const TerrainPatch& patch) const override;

private:
    Selectors m_selectors;
    float m_innerA;
    float m_innerB;
};

} // namespace zun::graphics
