// The pending location changes: the in-game tick's step that applies and
// ends them, the replacement of the location on a tile's layer with what it
// keeps in step (collision maps, overlays, minimap icons, triggers), and what
// the map build does with them.
//
// The scene (its locations, their models and placement, the minimap icons
// and the scripts) is reached through the scene seam; without a scene every
// layer is empty, so a change replaces nothing and places nothing, and the
// records still run their course.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/EntityOverlays.h"

namespace zun {

namespace {

// (Names here are the file's own: the library builds in unity batches.)
constexpr int32_t LOC_CHANGE_LAYER_WALL = 0;
constexpr int32_t LOC_CHANGE_LAYER_SCENERY = 2;
constexpr int32_t LOC_CHANGE_LAYER_GROUND_DECOR = 3;
// The tile flag of level 1 that marks a bridge: what stands under it is
// drawn a level higher.
constexpr int32_t LOC_CHANGE_BRIDGE_FLAG = 2;

// Changes apply only away from the build area's edge.
bool LocChangeTileInside(int32_t x, int32_t z)
{
    return x >= 1 && x <= Client::BUILD_AREA_SIZE - 2 && z >= 1 && z <= Client::BUILD_AREA_SIZE - 2;
}

// The shape whose models stand for a location's: the scenery diagonal as the
// straight piece, the wall decorations as the plain one.
int32_t LocChangeModelShape(int32_t shape)
{
    if (shape == 11) {
        return 10;
    }
    if (shape >= 5 && shape <= 8) {
        return 4;
    }
    return shape;
}

} // namespace

void Client::UpdateLocChanges()
{
    SceneService& scene = *m_services.m_pScene;
    const auto modelsReady = [&scene](int32_t id, int32_t shape) {
        return scene.AreLocModelsReady(id, LocChangeModelShape(shape));
    };
    m_buildArea.GetLocChanges().Advance([&](size_t position) {
        LocChange& change = m_buildArea.GetLocChanges().At(position);
        if (change.m_duration > 0) {
            --change.m_duration;
        }
        if (change.m_duration == 0) {
            // The previous location comes back, once its models are there.
            if (change.m_previousId != -1 && !modelsReady(change.m_previousId, change.m_previousShape)) {
                return false;
            }
            const LocChange ended = change;
            ApplyLocChange(ended.m_level, ended.m_layer, ended.m_x, ended.m_z, ended.m_previousId,
                           ended.m_previousRotation, ended.m_previousShape);
            return true;
        }
        if (change.m_startDelay > 0) {
            --change.m_startDelay;
        }
        // Still waiting, or applied already (-1).
        if (change.m_startDelay != 0 || !LocChangeTileInside(change.m_x, change.m_z)) {
            return false;
        }
        if (change.m_newId != -1 && !modelsReady(change.m_newId, change.m_newShape)) {
            return false;
        }
        const LocChange started = change;
        ApplyLocChange(started.m_level, started.m_layer, started.m_x, started.m_z, started.m_newId,
                       started.m_newRotation, started.m_newShape);
        // The apply runs scripts: the record is taken again by its position.
        LocChange& applied = m_buildArea.GetLocChanges().At(position);
        applied.m_startDelay = -1;
        // A change that puts back what was there has nothing left to undo.
        return applied.m_newId == applied.m_previousId &&
               (applied.m_newId == -1 ||
                (applied.m_newRotation == applied.m_previousRotation && applied.m_newShape == applied.m_previousShape));
    });
}

void Client::ApplyLocChange(int32_t level, int32_t layer, int32_t x, int32_t z, int32_t newId, int32_t rotation,
                            int32_t shape)
{
    if (!LocChangeTileInside(x, z) || !LocChangeList::IsSlot(level, x, z, layer) ||
        (m_config.IsLowMemory() && level != GetCurrentLevel())) {
        return;
    }
    SceneService& scene = *m_services.m_pScene;
    CollisionMap& collision = *m_buildArea.GetCollisionMap(level);
    LocSlot current;
    if (scene.GetLocAt(level, x, z, layer, current)) {
        const vmk::shared_ptr<tidemark::LocType> pType = tidemark::LocType::Get(current.m_id);
        const tidemark::LocType& type = *pType;
        if (type.interactive != 0) {
            scene.RunLocTrigger(LOC_REMOVED_TRIGGER, LocInfo{level, x, z, layer, pType}, EntityService::TRIGGER_BUDGET);
        }
        if (type.mapElement != -1) {
            scene.RemoveMinimapIcon(level, x, z, type.mapElement);
        }
        m_drawing.GetEntityOverlays()->RemoveMap(game::Coord{level, x, z}, layer);
        scene.RemoveLoc(level, x, z, layer);
        // What the location blocked is free again.
        if (layer == LOC_CHANGE_LAYER_SCENERY) {
            if (type.blockWalk != 0 && x + type.sizeX < BUILD_AREA_SIZE && z + type.sizeZ < BUILD_AREA_SIZE) {
                collision.RemoveLoc(x, z, type.sizeX, type.sizeZ, current.m_rotation, type.blockRange);
            }
        } else if (layer == LOC_CHANGE_LAYER_GROUND_DECOR) {
            if (type.blockWalk == 1) {
                collision.RemoveFloorDecor(x, z);
            }
        } else if (layer == LOC_CHANGE_LAYER_WALL) {
            if (type.blockWalk != 0) {
                collision.RemoveWall(x, z, current.m_shape, current.m_rotation, type.blockRange);
            }
        }
    }
    if (newId == -1) {
        return;
    }
    int32_t renderLevel = level;
    if (level <= 2 && (scene.GetTileFlags(1, x, z) & LOC_CHANGE_BRIDGE_FLAG) != 0) {
        renderLevel = level + 1;
    }
    LocInfo placed;
    if (scene.PlaceLoc(level, renderLevel, x, z, newId, rotation, shape, collision, placed)) {
        OnLocAdded(placed);
    }
}

void Client::OnLocAdded(const LocInfo& loc)
{
    if (loc.m_pType == nullptr) {
        return;
    }
    SceneService& scene = *m_services.m_pScene;
    if (loc.m_pType->interactive != 0) {
        scene.RunLocTrigger(LOC_ADDED_TRIGGER, loc, EntityService::TRIGGER_BUDGET);
    }
    scene.AddMinimapIcon(loc.m_level, loc.m_x, loc.m_z, loc.m_pType->mapElement);
}

LocSlot Client::GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer)
{
    LocSlot slot;
    if (!m_services.m_pScene->GetLocAt(level, x, z, layer, slot)) {
        slot = LocSlot{};
    }
    return slot;
}

void Client::ReadLocChangeOldLoc(LocChange& change)
{
    const LocSlot previous = GetLocAt(change.m_level, change.m_x, change.m_z, change.m_layer);
    change.m_previousId = previous.m_id;
    change.m_previousRotation = previous.m_rotation;
    change.m_previousShape = previous.m_shape;
}

void Client::RenewLocChanges()
{
    // What a change with an end undid is gone with the old scene; a
    // permanent one is put back into the new scene by the next step.
    m_buildArea.GetLocChanges().RemoveIf([](const LocChange& change) { return change.m_duration != -1; });
    for (size_t i = 0; i < m_buildArea.GetLocChanges().size(); ++i) {
        LocChange& change = m_buildArea.GetLocChanges().At(i);
        change.m_startDelay = 0;
        ReadLocChangeOldLoc(change);
    }
}

} // namespace zun
