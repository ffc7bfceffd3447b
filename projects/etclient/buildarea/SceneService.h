#pragma once
// The build area's seam to the scene: the region rebuild, the zone and world
// messages, the location changes, the camera messages and the session
// messages call it. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/GroundObject.h"

#include <cstdint>

namespace zun {

class Client;
class CollisionMap;
class Projectile;
class SpotAnimEntity;
namespace tidemark {
class LocType;
class ModelLit;
} // namespace tidemark

// What stands on a tile's layer: the location id (-1 none), its rotation
// and shape.
struct LocSlot {
    int32_t m_id = -1;
    int32_t m_rotation = 0;
    int32_t m_shape = 0;
};

// A location placed in the scene: where it stands and its type.
struct LocInfo {
    int32_t m_level = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_layer = 0;
    vmk::shared_ptr<tidemark::LocType> m_pType;
};

// The scene side of the build area: the World, the highlights, the
// minimenu, the minimap icons, the camera and the scripts, which other parts
// of the client own. The region rebuild, the ground-object stacks and the
// location changes reach them through these operations; without a scene
// every layer is empty and every model loaded.
class SceneService {
public:
    virtual ~SceneService() = default;
    // A region is being rebuilt: the open top-level interface, when loaded,
    // runs its component hooks of event kind 26.
    virtual void RunRegionRebuiltHooks(Client& client) { (void)client; }
    // The ground height at a fine position of a level (bridges count).
    virtual int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level)
    {
        (void)fineX;
        (void)fineZ;
        (void)level;
        return 0;
    }
    // Places or replaces the World's ground-object stack of a tile; second,
    // third and the highlight may be empty.
    virtual void SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t height,
                                   const vmk::shared_ptr<GroundObject>& top, uint64_t typecode,
                                   const vmk::shared_ptr<GroundObject>& second,
                                   const vmk::shared_ptr<GroundObject>& third, const GroundObjHighlight* pHighlight)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)height;
        (void)top;
        (void)typecode;
        (void)second;
        (void)third;
        (void)pHighlight;
    }
    virtual void RemoveGroundObjStack(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
    }
    // Makes the absolute tile the scripts' active tile and runs the
    // ground-object-stack trigger (45) for it.
    virtual void RunStackChangedTrigger(int32_t level, int32_t absoluteX, int32_t absoluteZ)
    {
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
    }

    // ---- Zone messages and world effects (ClientZoneMessages.cpp,
    // ClientWorldMessages.cpp) ----
    // The location on a build-area tile's layer (0 wall, 1 wall decoration,
    // 2 scenery, 3 ground decoration): false, leaving `slot` alone, when the
    // layer is empty.
    virtual bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
        (void)slot;
        return false;
    }
    // Replaces part `part` (0 first, 1 second) of the scene entity on the
    // tile's layer with a new location entity of (locId, shape, rotation)
    // playing sequence `seqId` from its first frame; nothing when the layer
    // has no such part.
    virtual void AnimateLoc(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t part, int32_t locId,
                            int32_t shape, int32_t rotation, int32_t seqId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
        (void)part;
        (void)locId;
        (void)shape;
        (void)rotation;
        (void)seqId;
    }
    // The height map's value at a tile corner (0-104) of a level.
    virtual int32_t GetTileHeight(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
        return 0;
    }
    // A location's lit model placed at (fineX, height, fineZ) (a scenery
    // piece of shape 11 uses its shape 10 model); null when the location has
    // none for the shape or its model files have not arrived.
    virtual vmk::shared_ptr<tidemark::ModelLit> GetLocModel(int32_t locId, int32_t shape, int32_t rotation,
                                                            int32_t level, int32_t fineX, int32_t height,
                                                            int32_t fineZ);
    // The sequence of an effect animation, -1 when it has none.
    virtual int32_t GetEffectAnimSeqId(int32_t effectId);
    // Makes the object at the absolute tile the scripts' active object, then
    // runs the ground-object trigger (39 added, 40 removed, 46 count changed)
    // for its id and category within `budget` instructions.
    virtual void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                                     const vmk::shared_ptr<GroundObject>& object, int32_t category, int32_t budget)
    {
        (void)trigger;
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
        (void)object;
        (void)category;
        (void)budget;
    }
    // Makes the absolute tile the scripts' active tile.
    virtual void SetActiveTile(int32_t level, int32_t absoluteX, int32_t absoluteZ)
    {
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
    }
    // This frame's scene gets a started spot animation (a dynamic entity of
    // size 60 at its position) or a flying projectile.
    virtual void AddSpotAnimToScene(const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) { (void)pSpotAnim; }
    virtual void AddProjectileToScene(const vmk::shared_ptr<Projectile>& pProjectile) { (void)pProjectile; }

    // ---- Location changes (ClientLocChanges.cpp) ----
    // Whether a location's models for a model shape (walls 0-4, scenery 10,
    // ground decorations 22, ...) are loaded, asking for them when not.
    virtual bool AreLocModelsReady(int32_t locId, int32_t shape)
    {
        (void)locId;
        (void)shape;
        return true;
    }
    // The scene's flags of a build-area tile (2 on level 1: a bridge).
    virtual int32_t GetTileFlags(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
        return 0;
    }
    // Takes the location on the tile's layer out of the scene; the client
    // has freed what it blocked in the collision map.
    virtual void RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
    }
    // The map build's placement of one location: into the scene on
    // `renderLevel`, its blocking into `collision` (the level's map) and,
    // when animated, into the animated locations. True with `placed` filled
    // when it was placed.
    virtual bool PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                          int32_t shape, CollisionMap& collision, LocInfo& placed)
    {
        (void)level;
        (void)renderLevel;
        (void)x;
        (void)z;
        (void)locId;
        (void)rotation;
        (void)shape;
        (void)collision;
        (void)placed;
        return false;
    }
    // Makes the location the scripts' active location, then runs the trigger
    // (37 placed, 38 removed) for its type's id and category within
    // `budget` instructions.
    virtual void RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget)
    {
        (void)trigger;
        (void)loc;
        (void)budget;
    }
    // The level's minimap icons: adds the map element's icon at the tile
    // (nothing for -1, an element not shown on the minimap or a full list);
    // removes the first icon of that element at the tile.
    virtual void AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)elementId;
    }
    virtual void RemoveMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)elementId;
    }
};

} // namespace zun
