#pragma once
// The in-game tick's seam to the steps other parts of the client own: the
// hovered tile, the entity steps, the interface input, the minimenu and the
// camera. Each does nothing until its part replaces it; the tick calls them
// in its fixed order. Logic thread only.

#include <cstdint>

namespace zun {

class Client;

class GameTickService {
public:
    virtual ~GameTickService() = default;
    // Trigger 48 when the tile under the pointer changed.
    virtual void UpdateHoveredTile(Client& client) { (void)client; }
    // The friends chat re-sorts and the players' membership marks are
    // forgotten, while the friends chat changed.
    virtual void RefreshFriendsChatMarks(Client& client) { (void)client; }
    // The movement and animation steps of the players, then of the NPCs.
    virtual void UpdatePlayers(Client& client) { (void)client; }
    virtual void UpdateNpcs(Client& client) { (void)client; }
    // The root interface's input, its hooks and the minimenu's update.
    virtual void UpdateComponentInput(Client& client) { (void)client; }
    // A pressed or dragged component, a touch-scrolled layer.
    virtual void UpdateComponentDrag(Client& client) { (void)client; }
    // The walk click on the scene (client message 95).
    virtual void UpdateWorldClick(Client& client) { (void)client; }
    // The camera, then the server camera or its glide back.
    virtual void UpdateCamera(Client& client) { (void)client; }
};

} // namespace zun
