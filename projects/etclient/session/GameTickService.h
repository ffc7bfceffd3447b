#pragma once
// The in-game tick's seam to the steps other parts of the client own: the
// hovered tile, the friends chat marks, the world map, the component drag
// and the walk click, which the tick calls in its fixed order, and the
// input of the world view's overlay components, which the world view's
// input step calls for each overlay. Each forwards to the client's own
// step named beside it; a test may put a recording tick in their place.
// Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class Client;
namespace tidemark {
class IfType;
}

class GameTickService {
public:
    virtual ~GameTickService() = default;
    // Trigger 48 when the tile under the pointer changed.
    // (Client::UpdateHoveredTile.)
    virtual void UpdateHoveredTile(Client& client);
    // The friends chat re-sorts and the players' membership marks are
    // forgotten, while the friends chat changed.
    // (Client::RefreshFriendsChatMarks.)
    virtual void RefreshFriendsChatMarks(Client& client);
    // The input of one component list (an overlay's, from the world view)
    // with its parent, clip rectangle and offset
    // (Client::UpdateComponentInput).
    virtual void UpdateComponentListInput(Client& client,
                                          const vmk::vector<vmk::shared_ptr<tidemark::IfType>>& list,
                                          int32_t parentId, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                                          int32_t clipBottom, int32_t offsetX, int32_t offsetY);
    // The world map follows the local player and loads its area
    // (Client::UpdateWorldMap).
    virtual void UpdateWorldMap(Client& client);
    // A pressed or dragged component, a touch-scrolled layer
    // (Client::UpdateTouchInteraction).
    virtual void UpdateComponentDrag(Client& client);
    // The walk click on the scene (client message 95; Client::UpdateWorldClick).
    virtual void UpdateWorldClick(Client& client);
};

} // namespace zun
