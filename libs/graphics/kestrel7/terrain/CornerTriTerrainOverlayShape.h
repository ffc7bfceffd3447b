#pragma once
// Corner overlay shapes (types 7 and 8): a triangle cut off corner
// `rotation` shows the corner material (the first for type 7, the second
// for type 8), the rest of the tile the other one.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

namespace zun::graphics {

class CornerTriTerrainOverlayShape final : public TerrainOverlayShape {
public:
    CornerTriTerrainOverlayShape(int32_t shapeType, bool cornerIsFirst)
        : TerrainOverlayShape(shapeType, 12), m_cornerIsFirst(cornerIsFirst) {}

    // Writes the tile's tile value and fog proportion into its two
    // material records.
    void CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                      const TerrainOverlayMaterial* second, int32_t row, int32_t column, const TerrainPatch& patch,
                      TerrainTriangleSink& sink) override;
    const TerrainOverlayMaterial* GetCornerMaterial(const TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                    const TerrainOverlayMaterial* second, int32_t corner,
                                                    const TerrainPatch& patch) const override;

private:
    bool m_cornerIsFirst;
};

} // namespace zun::graphics
