#pragma once
// The scene entity of one 64 x 64-tile map square. It owns what the scene
// holds for the square (its terrains, water containers, environment loaders,
// the entities placed on it and its point lights), and its node is the parent
// of theirs. It answers the grid's tile-flag and height-offset requests from
// its terrain slots. Main thread only.
//
// Two terrain slots: the first answers height-offset requests; tile-flag
// requests take the first usable one (set, with equal update counters).

#include "libs/game/kestrel5/scene/entities/MapSquarePointLights.h"
#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/game/kestrel5/scene/entities/Terrain.h"
#include "libs/game/kestrel5/scene/entities/Water.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <memory>

namespace zun::game {

// What a map square's environment loader holds is its own business; the
// square only owns it.
class EnvironmentLoader {
public:
    static constexpr int POOL_CAPACITY = 48;
    virtual ~EnvironmentLoader() = default;
    static vmk::unique_ptr<EnvironmentLoader> Create();
};

// The square's ambient lighting passing from the current coefficients to
// the next ones between two times of the engine's frame clock
// (milliseconds). A new transition has ended: it gives the next ones, the
// default sky.
struct EnvironmentTransition {
    int64_t m_startMs = 0;
    int64_t m_endMs = 0;
    graphics::IrradianceSHCoefs m_current;
    graphics::IrradianceSHCoefs m_next;

    // The current coefficients before the start, the next ones from the end
    // on, and between them the mix by the time passed.
    graphics::IrradianceSHCoefs At(int64_t nowMs) const;
};

class MapSquare final : public SceneEntity {
public:
    static constexpr int POOL_CAPACITY = 32;

    // From the square pool (the heap once it is full).
    static vmk::shared_ptr<MapSquare> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                             int32_t squareX, int32_t squareZ);
    MapSquare(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t squareX, int32_t squareZ);
    ~MapSquare() override;

    bool HasGeometry() const override { return false; }
    // Releases the square's content; the square stays and can be filled
    // again.
    void Unload() override;
    // How many times the square was unloaded: work started for one filling
    // of the square (a build job in flight, which holds the square only
    // weakly) compares it to tell that its filling has gone.
    uint32_t GetUnloadCount() const { return m_unloadCount; }

    // Tile coordinates 0..63 within the square: the flag byte, -1 when the
    // terrain has no such tile, 0 when no terrain slot is usable.
    int32_t GetTileFlags(int32_t level, int32_t tileX, int32_t tileZ) const
    {
        if (m_terrain != nullptr && m_terrain->IsUpToDate()) {
            return m_terrain->GetTileFlags(level, tileX, tileZ);
        }
        if (m_nextTerrain != nullptr && m_nextTerrain->IsUpToDate()) {
            return m_nextTerrain->GetTileFlags(level, tileX, tileZ);
        }
        return 0;
    }
    void AddHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                          int32_t offsetGroundDecor, int32_t offsetModel);
    void RemoveHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                             int32_t offsetGroundDecor, int32_t offsetModel);

    // Filling the square: each setter attaches the child's node under the
    // square's node.
    void SetTerrain(vmk::unique_ptr<Terrain> terrain);
    void SetNextTerrain(vmk::unique_ptr<Terrain> terrain);
    void SetWaterContainer(vmk::unique_ptr<WaterContainer> water);
    void SetNextWaterContainer(vmk::unique_ptr<WaterContainer> water);
    void AddEntity(size_t list, std::unique_ptr<SceneEntity> entity);

    int32_t GetSquareX() const { return m_squareX; }
    int32_t GetSquareZ() const { return m_squareZ; }
    Terrain* GetTerrain() const { return m_terrain.get(); }
    Terrain* GetNextTerrain() const { return m_nextTerrain.get(); }
    WaterContainer* GetWaterContainer() const { return m_waterContainer.get(); }
    const vmk::vector<vmk::vector<std::unique_ptr<SceneEntity>>>& GetEntityLists() const { return m_entityLists; }
    bool GetTerrainFlag() const { return m_terrainFlag; }
    void SetTerrainFlag(bool set) { m_terrainFlag = set; }

    MapSquarePointLights m_pointLights;
    // The lighting the square's locations take for their models.
    EnvironmentTransition m_environment;
    vmk::unique_ptr<EnvironmentLoader> m_environmentLoader;
    vmk::unique_ptr<EnvironmentLoader> m_nextEnvironmentLoader;
    vmk::vector<vmk::shared_ptr<SceneEntity>> m_sharedContent;
    vmk::vector<vmk::shared_ptr<SceneEntity>> m_retainedContent;

private:
    template <class Pointer>
    void Adopt(Pointer& slot, Pointer child);
    template <class Pointer>
    void UnloadSlot(Pointer& slot);

    int32_t m_squareX;
    int32_t m_squareZ;
    vmk::unique_ptr<Terrain> m_terrain;
    vmk::unique_ptr<WaterContainer> m_waterContainer;
    vmk::vector<vmk::vector<std::unique_ptr<SceneEntity>>> m_entityLists;
    vmk::unique_ptr<Terrain> m_nextTerrain;
    vmk::unique_ptr<WaterContainer> m_nextWaterContainer;
    bool m_terrainFlag = false;
    uint32_t m_unloadCount = 0;
};

} // namespace zun::game
