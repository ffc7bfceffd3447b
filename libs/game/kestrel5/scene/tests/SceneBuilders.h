#pragma once
// Scenes, squares and terrains for the scene tests, filled the way the
// scene's owner would: a grid over a few squares and terrains whose tile
// flags the test writes.

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/game/kestrel5/scene/entities/Terrain.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"

#include <memory>

namespace zun::game::testing_scene {

inline graphics::GraphNode* NewNode(uint32_t children = 8)
{
    return new graphics::GraphNode(children);
}

// A terrain whose levels all have a zeroed flag grid.
inline vmk::unique_ptr<Terrain> MakeTerrain(const vmk::shared_ptr<MapScene>& scene)
{
    auto terrain = Terrain::Create(NewNode(0), scene);
    for (int32_t level = 0; level < Terrain::LEVELS; ++level) {
        auto grid = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                            vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
        terrain->SetTileFlagGrid(level, grid);
    }
    terrain->SetUpdateCounters(0, 0);
    return terrain;
}

// Writes a tile's flags into a terrain made by MakeTerrain (x, z from -1).
inline void SetTileFlags(const vmk::shared_ptr<Terrain::TileFlagGrid>& grid, int32_t x, int32_t z, uint8_t flags)
{
    (*grid)[size_t(x + 1)][size_t(z + 1)] = flags;
}

// A scene whose grid spans the given squares; Tear breaks the scene's
// cycle (squares hold the scene) before the test ends.
struct SceneHolder {
    vmk::shared_ptr<MapScene> m_scene = vmk::make_shared<MapScene>();
    SceneView m_view;

    SceneHolder(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ)
    {
        m_scene->m_pView = &m_view;
        m_scene->m_grid.Reset(minX, minZ, maxX, maxZ);
    }
    ~SceneHolder() { m_scene->m_grid.Reset(0, 0, -1, -1); }

    // A loaded square with one up-to-date terrain; returns it.
    MapSquare& AddSquare(int32_t squareX, int32_t squareZ, bool withTerrain = true)
    {
        auto square = MapSquare::Create(NewNode(), m_scene, squareX, squareZ);
        if (withTerrain) {
            square->SetTerrain(MakeTerrain(m_scene));
        }
        MapSquare& result = *square;
        m_scene->m_grid.SetSquare(squareX, squareZ, square);
        return result;
    }
};

} // namespace zun::game::testing_scene
