#pragma once
// What the client's entities area asks of the rest of the client: the scene
// and entity seams, the interface overlays that entities hold, the client
// cycle, the level shown and the build area's origin, and the end of the
// connection when an NPC message cannot be followed. The client implements
// it (ClientEntitiesHost); a test may give its own.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class EntityOverlays;
class EntityService;
class NPC;
class SceneService;

class EntitiesHost {
public:
    virtual ~EntitiesHost() = default;
    // The seams, looked up at each call, since a test or a later subsystem
    // may replace them.
    virtual SceneService& GetScene() = 0;
    virtual EntityService& GetEntityService() = 0;
    // The overlay slots scripts attach to entities.
    virtual EntityOverlays& GetEntityOverlays() = 0;
    // The client cycle (one per tick of the running game).
    virtual int32_t GetCycle() const = 0;
    // The level the client shows (0-3).
    virtual int32_t GetCurrentLevel() const = 0;
    // The absolute tile of the build area's south-west corner.
    virtual int32_t GetMapBaseX() const = 0;
    virtual int32_t GetMapBaseZ() const = 0;
    // The entity tables are out of step with the server: the connection
    // ends, so that the client reconnects.
    virtual void DropConnection() = 0;
    // A new NPC joined the table: the highlights give it its style.
    virtual void OnNpcAdded(const vmk::shared_ptr<NPC>& pNpc) { (void)pNpc; }
};

} // namespace zun
