#pragma once
// The scene service over the client's World: the ground-object stacks, the
// location lookups and animations, the tile heights and the frame's effects
// (spot animations and projectiles) and the location changes act on the one
// World the client holds; the triggers run on the script machine. The rest
// of the scene (highlights, minimenu) keeps SceneService's answers until
// those parts arrive. Logic thread only.

#include "projects/etclient/script/ScriptedSceneService.h"

#include <cstdint>
#include <functional>

namespace zun {

namespace tidemark {
class ModelSource;
class World;
} // namespace tidemark

class ClientBuildHost;
class MinimapIcons;

class WorldScene : public ScriptedSceneService {
public:
    // Size of the effects' moving entries (fine units either side).
    static constexpr int32_t EFFECT_MARGIN = 60;

    // Makes the animated entity of a location part (locId, shape, rotation)
    // playing sequence seqId, placed on the tile; null when it has none.
    using LocEntityFactory = std::function<vmk::shared_ptr<tidemark::ModelSource>(
        int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x, int32_t z, int32_t seqId)>;

    // Triggers (ground objects, stacks, locations) run on `runner`.
    WorldScene(tidemark::World& world, ScriptRunnerImpl& runner) : ScriptedSceneService(runner), m_world(world) {}

    // Without a factory, location animations leave the scene as it is.
    void SetLocEntityFactory(LocEntityFactory factory) { m_locEntities = std::move(factory); }
    // The location changes place through the map build's placement with
    // `pHost`, and keep `pIcons` in step; without them nothing is placed and
    // no icon is kept.
    void SetLocChangeTargets(ClientBuildHost* pHost, MinimapIcons* pIcons)
    {
        m_pBuildHost = pHost;
        m_pIcons = pIcons;
    }

    void SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<GroundObject>& top,
                           uint64_t typecode, const vmk::shared_ptr<GroundObject>& second,
                           const vmk::shared_ptr<GroundObject>& third, const GroundObjHighlight* pHighlight) override;
    void RemoveGroundObjStack(int32_t level, int32_t x, int32_t z) override;
    bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot) override;
    void AnimateLoc(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t part, int32_t locId, int32_t shape,
                    int32_t rotation, int32_t seqId) override;
    int32_t GetTileHeight(int32_t level, int32_t x, int32_t z) override;
    // The corner heights of the tile under the point, weighed by where the
    // point lies in it; a bridge tile (flag 2 on level 1) takes the level
    // above. 0 outside the build area.
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level) override;
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) override;
    void AddSpotAnimToScene(const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) override;
    void AddProjectileToScene(const vmk::shared_ptr<Projectile>& pProjectile) override;
    bool AreLocModelsReady(int32_t locId, int32_t shape) override;
    void RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer) override;
    bool PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                  int32_t shape, CollisionMap& collision, LocInfo& placed) override;
    void AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId) override;
    void RemoveMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId) override;

private:
    tidemark::World& m_world;
    LocEntityFactory m_locEntities;
    ClientBuildHost* m_pBuildHost = nullptr;
    MinimapIcons* m_pIcons = nullptr;
};

} // namespace zun
