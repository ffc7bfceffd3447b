#pragma once
// The half-square overlay shape (type 6): the half of the tile on the side
// of corners `rotation` and `rotation` + 1 shows the first material, the
// other half the second.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

namespace zun::graphics {

class HalfSquareTerrainOverlayShape final : public TerrainOverlayShape {
public:
    explicit HalfSquareTerrainOverlayShape(int32_t shapeType) : TerrainOverlayShape(shapeType, 12) {}

    // Writes the tile's tile value and fog proportion into its two
    // material records.
    void CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                      const TerrainOverlayMaterial* second, int32_t row, int32_t column, const TerrainPatch& patch,
                      TerrainTriangleSink& sink) override;
    const TerrainOverlayMaterial* GetCornerMaterial(const TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                    const TerrainOverlayMaterial* second, int32_t corner,
                                                    const TerrainPatch& patch) const override;
};

// The tile's tile value and fog proportion copied into its material records.
void CopyTileValuesIntoMaterials(TerrainTileRecord& tile);

} // namespace zun::graphics
