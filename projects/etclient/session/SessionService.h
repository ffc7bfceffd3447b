#pragma once
// The session's seam to what a login, a reconnect and a logout reset beyond
// the client's own areas: the login sequence and the logout call it. Logic
// thread only.

#include <string_view>

namespace zun {

class Client;

// What a login, a reconnect and a logout reset in the parts of the client
// beyond its core (chat, minimenu, interfaces, inventories, world, options).
class SessionService {
public:
    virtual ~SessionService() = default;
    // A login completed (the client has reset its minimenu): the chat
    // timestamp mode, the NPCs, the interfaces, the inventories, the local
    // appearance, the friends-chat and stock-market records start afresh;
    // the account's highlights are loaded.
    virtual void OnLoginCompleted(Client& client) { (void)client; }
    // A reconnect completed (the client has cleared its minimenu): the
    // inventories are cleared.
    virtual void OnReconnectCompleted(Client& client) { (void)client; }
    // Logout, after the connection ended. The client itself saves the
    // highlights and resets the world, the collision maps, the tile
    // overlays, the ambient sounds, the minimap icons and the pending
    // location changes; this tells the parts beyond its core.
    virtual void OnLogout(Client& client) { (void)client; }
};

} // namespace zun
